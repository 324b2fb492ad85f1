#include "base/privatetemp.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TStr gRoot;
bool gFolderMade = false;

bool isFolder(const TStr& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TStr envFolder(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? TStr(v) : TStr();
}

TStr withoutTrailingSlash(TStr path) {
    while (path.length() > 1 && path.c_str()[path.length() - 1] == '/')
        path = path.substring(0, path.length() - 1);
    return path;
}

TStr makeFolder() {
    const TStr root = isFolder(gRoot) ? gRoot : defaultTempRoot();
    const TStr fixed = root + TStr::format("/quarvel-%u", static_cast<unsigned>(::geteuid()));
    if ((::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) && claimPrivateFolder(fixed))
        return fixed;
    std::string unique = std::string(fixed.c_str()) + "-XXXXXX";
    if (::mkdtemp(unique.data())) return TStr(unique.c_str());
    return fixed; // nothing better exists; writing there fails with the file's message
}

} // namespace

TStr defaultTempRoot() {
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        const TStr dir = envFolder(name);
        if (!dir.isEmpty()) return withoutTrailingSlash(dir);
    }
    return TStr("/tmp");
}

void setTempRoot(const TStr& root) {
    if (!gFolderMade) gRoot = withoutTrailingSlash(root);
}

const TStr& privateTempFolder() {
    static TStr folder;
    // Made on first use, and again when a cleaner of temporary files removed it while
    // the program ran (through the same checks).
    if (!gFolderMade || !isFolder(folder)) folder = makeFolder();
    gFolderMade = true;
    return folder;
}

bool claimPrivateFolder(const TStr& path) {
    // Opened without following a link, then checked on the open folder itself, so
    // nothing can be swapped in between the check and the use.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}
