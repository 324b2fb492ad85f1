// The program's private folder for its temporary files: the clipboard file, the undo
// snapshots (which serve as the crash-restore file after a crash) and copies handed
// to the sample editor.
//
// Those files have fixed names, so they must never sit in a folder that others can
// write: a planted symbolic link there would make the program write through it into
// another file, and two users would overwrite each other's files. The folder is
// "quarvel-<uid>" under the temporary root and is made with mode 0700. An existing
// one is used only when it is a real folder (not a link) owned by the user; looser
// permissions are tightened. When it cannot be used, a fresh private folder with a
// unique name is made instead (the temporary files stay private; only a crash
// restore from the run before is then not offered).
//
// The name is the same at every start, so crash restore finds its files again.
//
// Thread: user-interface thread only.
#pragma once

#include "base/tstr.h"

// Where the private folder goes unless TmpDir names another folder: $TMPDIR when set,
// else $XDG_RUNTIME_DIR when set, else "/tmp". Without a trailing "/".
TStr defaultTempRoot();

// The root from the TmpDir setting; an empty text, or one that names no existing
// folder, gives the default root. Only the first call before the folder is made
// counts.
void setTempRoot(const TStr& root);

// The private folder, made on first use and made again when it has gone. Without a
// trailing "/".
const TStr& privateTempFolder();

// The check applied to an existing folder, for tests: a real folder (no link) owned
// by the calling user; permissions for others are removed. False otherwise.
bool claimPrivateFolder(const TStr& path);
