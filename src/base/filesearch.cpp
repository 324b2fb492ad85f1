#include "base/filesearch.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/filename.h"

namespace {

struct TEntry {
    std::string name;
    bool isFolder;
};

// One folder being walked.
struct TLevel {
    TStr folder; // the full path
    TStr name;   // the last part of it
    std::vector<TEntry> entries;
    size_t next = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

} // namespace

struct TFileSearch::TState {
    int type;
    bool recursive;
    std::vector<TLevel> levels; // the innermost folder last
};

namespace {

TStr joinPath(const TStr& folder, const std::string& name) {
    const bool root = folder.length() > 0 && folder.at(folder.length() - 1) == '/';
    return folder + (root ? "" : "/") + name.c_str();
}

// Reads a folder's visible entries in byte-wise name order; false when it cannot be read.
bool readFolder(const TStr& folder, const std::string& name, TLevel& level) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    level.folder = folder;
    level.name = name.c_str();
    level.dev = st.st_dev;
    level.ino = st.st_ino;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const TStr path = joinPath(folder, e->d_name);
        struct stat es;
        if (stat(path.c_str(), &es) != 0) continue; // a dangling link
        if (S_ISDIR(es.st_mode))
            level.entries.push_back({e->d_name, true});
        else if (S_ISREG(es.st_mode))
            level.entries.push_back({e->d_name, false});
    }
    closedir(dir);
    std::sort(level.entries.begin(), level.entries.end(),
              [](const TEntry& a, const TEntry& b) { return a.name < b.name; });
    return true;
}

// Whether the file has the wanted type by its extension. AIFF files also go by the
// long extension ".aiff" that many programs (sox among them) write; such a name keeps
// its extension and so has no file type of its own.
bool wantedType(const TFileName& file, const TStr& name, int type) {
    if (type == kFileNone || file.type() == type) return true;
    if (type != kFileAif) return false;
    const int dot = name.findLast('.');
    if (dot < 0) return false;
    TStr ext = name.substring(dot + 1);
    ext.toLower();
    return ext == "aiff";
}

} // namespace

TFileSearch::TFileSearch(const TStr& folder, int type, bool recursive)
    : m_state(new TState{type, recursive, {}}) {
    TFileName top;
    top.setFolder(folder);
    TLevel level;
    if (readFolder(top.folder(), std::string(), level)) m_state->levels.push_back(std::move(level));
}

TFileSearch::~TFileSearch() {
    delete m_state;
}

int TFileSearch::next(TFileName& entry) {
    std::vector<TLevel>& levels = m_state->levels;
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.next == level.entries.size()) {
            const TStr name = level.name;
            levels.pop_back();
            if (levels.empty()) return kDone;
            entry.setFolder(levels.back().folder);
            entry.setName(name);
            entry.setType(kFileNone);
            return kLeaveFolder;
        }
        const TEntry e = level.entries[level.next++];
        const TStr path = joinPath(level.folder, e.name);
        if (!e.isFolder) {
            TFileName file(path);
            if (!wantedType(file, TStr(e.name.c_str()), m_state->type)) continue;
            entry = file;
            return kFile;
        }
        if (!m_state->recursive) continue;
        TLevel sub;
        if (!readFolder(path, e.name, sub)) continue;
        const bool cycle = std::any_of(levels.begin(), levels.end(), [&](const TLevel& l) {
            return l.dev == sub.dev && l.ino == sub.ino;
        });
        if (cycle) continue;
        entry.setFolder(level.folder);
        entry.setName(sub.name);
        entry.setType(kFileNone);
        levels.push_back(std::move(sub)); // `level` is not used after this
        return kEnterFolder;
    }
    return kDone;
}
