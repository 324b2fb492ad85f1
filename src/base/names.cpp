#include "base/names.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "base/filename.h"

namespace {

TStr executablePath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? TStr(buf, int(n)) : TStr();
}

// The folder that holds `path`, without the trailing "/" ("/" for the root).
TStr parentOf(const TStr& path) {
    const int slash = path.findLast('/');
    if (slash < 0) return TStr(".");
    return slash == 0 ? TStr("/") : path.substring(0, slash);
}

} // namespace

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
    static const TStr folder = parentOf(parentOf(programPath()));
    return folder;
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
