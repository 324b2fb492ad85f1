/*
 * Finds the program's own path, its install folder and read-only library folders, and the user's
 * home, temporary and per-user library folders. The install folder is found once by testing
 * candidate folders for a Library subfolder. The library paths are cached in function statics
 * built from it on first call. Home and the user library are recomputed from the environment on
 * every call.
 */
#include "base/names.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "base/filename.h"

// The installed data folder relative to the installed programs' folder, from the
// install layout CMake was configured with (GNUInstallDirs).
#ifndef QUARVEL_DATA_FROM_BIN
#define QUARVEL_DATA_FROM_BIN "../share/quarvel"
#endif

namespace {

TStr executablePath() {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so its returned length builds the string; a failure
    // gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? TStr(buf, int(n)) : TStr();
}

// The folder that holds `path`, without the trailing "/" ("/" for the root).
TStr parentOf(const TStr& path) {
    const int slash = path.findLast('/');
    // "prog" gives ".", "/prog" gives "/", and "/a/b" gives "/a".
    if (slash < 0) return TStr(".");
    return slash == 0 ? TStr("/") : path.substring(0, slash);
}

bool holdsLibrary(const TStr& folder) {
    struct stat st {};
    return stat((folder + "/Library").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path without "." and ".." parts, and without links when it exists.
TStr canonical(const TStr& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return TStr(buf);
    // realpath fails for a path that does not exist; then only the dots are removed lexically and
    // links stay.
    return TStr(std::filesystem::path(path.c_str()).lexically_normal().c_str());
}

} // namespace

TStr homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return TStr(home);
    const passwd* pw = getpwuid(getuid());
    // An unset or empty HOME falls back to the password entry, then to /tmp.
    return TStr(pw && pw->pw_dir ? pw->pw_dir : "/tmp");
}

const TStr& programPath() {
    static const TStr path = executablePath();
    return path;
}

TFileName programFile() {
    return TFileName(programPath());
}

const TStr& tempFolder() {
    static const TStr folder = [] {
        const char* dir = std::getenv("TMPDIR");
        TFileName name;
        name.setFolder(TStr(dir && *dir ? dir : "/tmp"));
        return name.folder();
    }();
    return folder;
}

const TStr& installFolder() {
    static const TStr folder = installFolderFor(parentOf(programPath()));
    return folder;
}

TStr installFolderFor(const TStr& programFolder) {
    const TStr installed = programFolder + "/" + QUARVEL_DATA_FROM_BIN;
    // Tried in order: the configured data folder, then the program folder's parent and
    // grandparent. The first that holds a Library folder wins; otherwise the configured folder is
    // used anyway.
    for (const TStr& candidate :
         {installed, parentOf(programFolder), parentOf(parentOf(programFolder))})
        if (holdsLibrary(candidate)) return canonical(candidate);
    return canonical(installed);
}

const TStr& libraryFolder() {
    static const TStr folder = installFolder() + "/Library";
    return folder;
}

const TStr& ensemblesFolder() {
    static const TStr folder = libraryFolder() + "/Ensembles";
    return folder;
}

const TStr& instrumentsFolder() {
    static const TStr folder = libraryFolder() + "/Instruments";
    return folder;
}

const TStr& macrosFolder() {
    static const TStr folder = libraryFolder() + "/Macros";
    return folder;
}

TStr userLibraryFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    const TStr data = xdg && xdg[0] == '/' ? TStr(xdg) : homeFolder() + "/.local/share";
    return data + "/quarvel/Library";
}
