// Walks a folder (and, when asked, its subfolders) for files of one type.
//
// Each step yields the next file, or a subfolder being entered, or the end of a
// subfolder being left, so that a caller can build nested menus as it goes. Entries of
// one folder come in byte-wise name order; names beginning with "." are hidden and
// skipped. A folder that cannot be read, or that would lead back into one already being
// walked (through a link), is skipped.
//
// Thread: user-interface thread only.
#pragma once

#include "base/tlist.h"

class TFileName;

class IFileSearch {
  public:
    enum Step : int { kDone = 0, kFile = 1, kEnterFolder = 2, kLeaveFolder = 3 };

    virtual ~IFileSearch() = default;
    // kFile: entry is the file. kEnterFolder: entry is the subfolder (its folder and its
    // name, type 0); the steps that follow are inside it until the matching
    // kLeaveFolder, whose entry is that subfolder again. kDone: nothing left.
    virtual int next(TFileName& entry) = 0;
};

class TFileSearch : public TBase, public IFileSearch {
  public:
    // type: a file type (kFileMdl, ...) the files must have by extension (AIFF files by
    // ".aif" or ".aiff"); 0 takes every file. recursive: descend into subfolders.
    TFileSearch(const TStr& folder, int type, bool recursive);
    ~TFileSearch() override;
    TFileSearch(const TFileSearch&) = delete;
    TFileSearch& operator=(const TFileSearch&) = delete;

    int next(TFileName& entry) override;

  private:
    struct TState;
    TState* m_state;
};
