/*
 * Splits paths into folder, name and file type for TFileName and joins them back, maps types to
 * extensions and dialog filters, and recognizes WAV and AIFF files by their header. setPath is the
 * one place where a path is parsed: the constructor from a path, the dialogs and readFrom all go
 * through it. fullPath rebuilds the path with the extension as it was spelled. The dialogs run
 * through a handler stored by setFileDialogHandler, while deleteFile, exists and runWithArgument
 * act on the rebuilt full path.
 */
#include "base/filename.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/file.h"
#include "base/inout.h"
#include "base/names.h"

extern char** environ;

TParamStr msgCannotDeleteFile("Cannot delete file $1.");

namespace {

// This is indexed by file type number, so the order must follow the enum; entry 0 belongs to type
// 0.
const char* const kExtensions[kFileTypeCount] = {"",    "ens", "ism", "mdl",
                                                 "wav", "aif", "map", "exe"};

const TFileFilter kAllFiles = {"All Files (*.*)", "*.*"};

const TFileFilter kFilterEns[] = {{"Ensembles (*.ens)", "*.ens"}, kAllFiles};
const TFileFilter kFilterIsm[] = {{"Instruments (*.ism)", "*.ism"}, kAllFiles};
const TFileFilter kFilterMdl[] = {{"Macros (*.mdl)", "*.mdl"}, kAllFiles};
const TFileFilter kFilterWav[] = {{"WAV Files (*.wav)", "*.wav"}, kAllFiles};
const TFileFilter kFilterAif[] = {{"AIFF Files (*.aif)", "*.aif"}, kAllFiles};
const TFileFilter kFilterMap[] = {{"Map Files (*.map)", "*.map"}, kAllFiles};
const TFileFilter kFilterExe[] = {{"Program Files (*.exe)", "*.exe"}, kAllFiles};
const TFileFilter kFilterStruct[] = {{"Ensembles (*.ens)", "*.ens"},
                                     {"Structure Files (*.ens)(*.ism)(*.mdl)", "*.ens;*.ism;*.mdl"},
                                     {"Instruments (*.ism)", "*.ism"},
                                     {"Macros (*.mdl)", "*.mdl"},
                                     kAllFiles};
const TFileFilter kFilterAudioFiles[] = {{"Audiofiles (*.wav)(*.aif)", "*.wav;*.aif"},
                                         {"WAV Files (*.wav)", "*.wav"},
                                         {"AIFF Files (*.aif)", "*.aif"},
                                         kAllFiles};
const TFileFilter kFilterSampleFiles[] = {
    {"Samplefiles (*.map)(*.wav)(*.aif)", "*.map;*.wav;*.aif"},
    {"Map Files (*.map)", "*.map"},
    {"WAV Files (*.wav)", "*.wav"},
    {"AIFF Files (*.aif)", "*.aif"},
    kAllFiles};

struct TFilterEntry {
    const TFileFilter* pairs;
    int count;
};

template <int N> constexpr TFilterEntry entry(const TFileFilter (&pairs)[N]) {
    return {pairs, N};
}

// This is indexed by filter number: types 1 to 7 first, then structure, audio and sample files.
// entry takes each count from the array's size, so adding a pair needs no count to be changed.
const TFilterEntry kFilters[kFilterCount] = {
    entry(kFilterEns),        entry(kFilterIsm),        entry(kFilterMdl), entry(kFilterWav),
    entry(kFilterAif),        entry(kFilterMap),        entry(kFilterExe), entry(kFilterStruct),
    entry(kFilterAudioFiles), entry(kFilterSampleFiles)};

// This stays null until the user interface installs a handler, and the dialogs then return false.
TFileDialogHandler gDialogHandler = nullptr;

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The index where the file part of a path begins: after the last "/" or "\", or after
// a drive prefix such as "C:". A colon elsewhere is part of the name (Linux allows it).
int fileStart(const TStr& path) {
    // Examples: "C:\x\a.wav" gives 5 and "a.wav" gives 0, while "C:a.wav" gives 2 by the drive
    // rule below.
    for (int i = path.length() - 1; i >= 0; --i)
        if (isSeparator(path.at(i))) return i + 1;
    const char d = path.at(0);
    if (path.at(1) == ':' && ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z'))) return 2;
    return 0;
}

} // namespace

const char* fileTypeExtension(int type) {
    return type > 0 && type < kFileTypeCount ? kExtensions[type] : "";
}

int fileTypeOfExtension(const TStr& ext) {
    // The comparison is done in lower case, so "WAV" and "Wav" both give type 4; the search starts
    // at type 1.
    TStr lower = ext;
    lower.toLower();
    for (int t = 1; t < kFileTypeCount; ++t)
        if (lower == kExtensions[t]) return t;
    return kFileNone;
}

const TFileFilter* fileDialogFilter(int n, int& count) {
    // An unknown filter number gives null and a count of 0, so a caller's loop over the pairs runs
    // no times.
    if (n < 0 || n >= kFilterCount) {
        count = 0;
        return nullptr;
    }
    count = kFilters[n].count;
    return kFilters[n].pairs;
}

int fileTypeOfContents(const TStr& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kFileNone;
    // Fifteen bytes must arrive even though only the first 12 are compared; a shorter file counts
    // as type 0.
    char head[15];
    size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        // An interrupted read is repeated, while an error or end of file ends the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    if (got < sizeof head) return kFileNone;
    // Bytes 4 to 7, the chunk size, are not compared.
    if (!std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4)) return kFileWav;
    if (!std::memcmp(head, "FORM", 4) && !std::memcmp(head + 8, "AIFF", 4)) return kFileAif;
    return kFileNone;
}

void setFileDialogHandler(TFileDialogHandler handler) {
    gDialogHandler = handler;
}

IFileName::~IFileName() = default;

TFileName::TFileName(const TStr& folder, const TStr& name, int type) {
    // setType fills the extension only when the type differs from the current one, which starts as
    // 0, so a nonzero type here gets the standard lower-case extension.
    setFolder(folder);
    m_name = name;
    setType(type);
}

void TFileName::setPath(const TStr& path) {
    const int start = fileStart(path);
    // A drive prefix stays with the folder ("C:"); a separator does not.
    int folderEnd = start > 0 && isSeparator(path.at(start - 1)) ? start - 1 : start;
    if (folderEnd == 0 && start > 0) folderEnd = start; // the root folder "/"
    setFolder(path.substring(0, folderEnd));
    const TStr file = path.substring(start);
    const int dot = file.findLast('.');
    // Only a known extension becomes the type. "Song.WAV" gives name "Song", type 4 and extension
    // "WAV", while "take.aiff" stays whole as the name with type 0.
    const int type = dot < 0 ? kFileNone : fileTypeOfExtension(file.substring(dot + 1));
    if (type != kFileNone) {
        m_name = file.substring(0, dot);
        m_type = type;
        m_ext = file.substring(dot + 1);
    } else {
        m_name = file;
        m_type = kFileNone;
        m_ext.clear();
    }
}

void TFileName::setFolder(const TStr& folder) {
    int end = folder.length();
    // "/" alone is the root and keeps its separator.
    while (end > 1 && isSeparator(folder.at(end - 1)))
        --end;
    m_folder = folder.substring(0, end);
}

void TFileName::setType(int type) {
    if (type < 0 || type >= kFileTypeCount) type = kFileNone;
    // An unchanged type keeps the spelling that setPath stored, a changed one takes the lower-case
    // standard extension, and type 0 gets none.
    if (type != m_type) m_ext = fileTypeExtension(type);
    m_type = type;
}

TStr TFileName::nameWithExt() const {
    if (m_type == kFileNone) return m_name;
    return m_name + "." + m_ext;
}

TStr TFileName::fullPath() const {
    const TStr file = nameWithExt();
    if (m_folder.isEmpty()) return file;
    if (file.isEmpty()) return m_folder;
    // A folder that ends in a separator, such as the root "/", gets no second one, so "/" and
    // "a.wav" give "/a.wav".
    if (isSeparator(m_folder.at(m_folder.length() - 1))) return m_folder + file;
    return m_folder + "/" + file;
}

int TFileName::typeByContents() const {
    return m_type != kFileNone ? m_type : fileTypeOfContents(fullPath());
}

bool TFileName::exists() const {
    struct stat st;
    const TStr path = fullPath();
    return !path.isEmpty() && stat(path.c_str(), &st) == 0;
}

bool TFileName::dialog(bool save, const TStr& title, int filter) {
    if (!gDialogHandler) return false;
    TStr path = fullPath();
    if (!gDialogHandler(save, title, filter, path)) return false;
    setPath(path);
    return true;
}

bool TFileName::openDialog(const TStr& title, int filter) {
    return dialog(false, title, filter);
}

bool TFileName::saveDialog(const TStr& title, int filter) {
    return dialog(true, title, filter);
}

void TFileName::deleteFile() {
    const TStr path = fullPath();
    if (path.isEmpty() || ::unlink(path.c_str()) != 0)
        raiseError(msgCannotDeleteFile.setParam(1, path));
}

void TFileName::makeTempName() {
    // mkstemp replaces the six X characters in its buffer and creates the file exclusively. The
    // file is closed at once but stays, so the name remains taken.
    const TStr pattern = tempFolder() + "/qvXXXXXX";
    std::string buf(pattern.c_str());
    const int fd = mkstemp(buf.data());
    if (fd < 0) raiseError(msgCannotOpenFile.setParam(1, pattern));
    ::close(fd);
    // The generated name has no known extension, so the result has type 0.
    setPath(TStr(buf.c_str()));
}

bool TFileName::runWithArgument(const TStr& argument) const {
    const TStr program = fullPath();
    if (program.isEmpty() || access(program.c_str(), X_OK) != 0) return false;
    std::string prog(program.c_str()), arg(argument.c_str());
    // argv[0] is the program's path and argv[1] the argument, and the caller's environment is
    // passed on.
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid;
    // A path, never a search of PATH and never a shell: the argument is a file name that
    // may hold any character.
    if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    // The program runs on its own; a detached waiter collects its exit status so that no
    // finished child is left behind as a zombie.
    std::thread([pid] {
        int status;
        // Only an interrupted wait is repeated, and the status itself is not used.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

void TFileName::writeTo(TInOut& out) const {
    out.writeStr(fullPath());
}

void TFileName::readFrom(TInOut& in) {
    // The path is split again, so a type 0 name such as "a.wav" set by setName comes back as name
    // "a" with type 4.
    setPath(in.readStr());
}
