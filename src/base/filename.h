// File names: a path split into folder, name and file type.
//
// Paths are split at the last "/" or "\" (names stored by the program on other systems
// carry backslashes) and after a drive prefix such as "C:"; they are joined with "/".
// A known extension becomes the type and leaves the name; its spelling is kept for the
// full path, because the file system tells upper from lower case.
//
// Thread: user-interface thread only.
#pragma once

#include "base/tlist.h"

class TInOut;

extern TParamStr msgCannotDeleteFile; // "Cannot delete file $1."

// File types, by extension. The numbers are stored in settings and used as dialog keys.
enum : int {
    kFileNone = 0,
    kFileEns = 1, // ensembles
    kFileIsm = 2, // instruments
    kFileMdl = 3, // macros
    kFileWav = 4,
    kFileAif = 5,
    kFileMap = 6, // sample maps
    kFileExe = 7, // programs (the external sample editor)
    kFileTypeCount = 8
};

// Dialog filters by number: 0 to 6 are those of the types 1 to 7; 7 is the structure
// files, 8 the audio files, 9 the sample files (maps and audio).
enum : int { kFilterStructure = 7, kFilterAudio = 8, kFilterSamples = 9, kFilterCount = 10 };

struct TFileFilter {
    const char* description; // "WAV Files (*.wav)"
    const char* pattern;     // "*.wav" or "*.ens;*.ism;*.mdl"
};

// The extension of a type without the dot ("wav"); "" for type 0 or an unknown type.
const char* fileTypeExtension(int type);
// The type whose extension equals ext (compared without regard to case), or 0.
int fileTypeOfExtension(const TStr& ext);
// What the first 15 bytes of the file say: kFileWav for "RIFF" at 0 and "WAVE" at 8,
// kFileAif for "FORM" and "AIFF", else 0 (also when 15 bytes cannot be read).
int fileTypeOfContents(const TStr& path);
// The (description, pattern) pairs of dialog filter n; count receives their number.
// An unknown n gives none.
const TFileFilter* fileDialogFilter(int n, int& count);

// The file dialogs belong to the user interface; it installs this handler at start-up.
// save: save dialog (else open). path: preset on entry, the chosen path on OK.
// Returns true on OK.
using TFileDialogHandler = bool (*)(bool save, const TStr& title, int filter, TStr& path);
void setFileDialogHandler(TFileDialogHandler handler);

class IFileName {
  public:
    virtual ~IFileName();

    // Splits a full path into folder, name and type (see the head of this file).
    virtual void setPath(const TStr& path) = 0;
    // A trailing "/" or "\" is removed.
    virtual void setFolder(const TStr& folder) = 0;
    virtual void setName(const TStr& name) = 0;
    virtual void setType(int type) = 0;
    virtual const TStr& folder() const = 0;
    virtual const TStr& name() const = 0;
    virtual int type() const = 0;

    // name + "." + extension when the type has one.
    virtual TStr nameWithExt() const = 0;
    // folder + "/" + name with extension; without the "/" when either is empty.
    virtual TStr fullPath() const = 0;
    // The type, or for type 0 what the contents say: kFileWav or kFileAif by the first
    // 15 bytes, else 0. The stored type does not change (an ".aiff" name stays whole).
    virtual int typeByContents() const = 0;
    // The path names something that exists (a file or a folder).
    virtual bool exists() const = 0;

    // Modal file dialogs through the installed handler; on OK the chosen path is taken
    // over and true returned. Without a handler they return false.
    virtual bool openDialog(const TStr& title, int filter) = 0;
    virtual bool saveDialog(const TStr& title, int filter) = 0;

    // Deletes the file; raises "Cannot delete file $1." on failure.
    virtual void deleteFile() = 0;
    // Becomes a new, unique, empty file in the temporary folder (created, so that no
    // one else can take the name). Raises "Cannot open file $1." on failure.
    virtual void makeTempName() = 0;
    // Starts the program this names with one argument, without a shell; does not wait.
    // Returns false when it cannot be started.
    virtual bool runWithArgument(const TStr& argument) const = 0;

    // Stream form: the full path as a text.
    virtual void writeTo(TInOut& out) const = 0;
    virtual void readFrom(TInOut& in) = 0;
};

class TFileName : public TBase, public IFileName {
  public:
    TFileName() = default;
    explicit TFileName(const TStr& path) { setPath(path); }
    TFileName(const TStr& folder, const TStr& name, int type);

    void setPath(const TStr& path) override;
    void setFolder(const TStr& folder) override;
    void setName(const TStr& name) override { m_name = name; }
    void setType(int type) override;
    const TStr& folder() const override { return m_folder; }
    const TStr& name() const override { return m_name; }
    int type() const override { return m_type; }

    TStr nameWithExt() const override;
    TStr fullPath() const override;
    int typeByContents() const override;
    bool exists() const override;

    bool openDialog(const TStr& title, int filter) override;
    bool saveDialog(const TStr& title, int filter) override;

    void deleteFile() override;
    void makeTempName() override;
    bool runWithArgument(const TStr& argument) const override;

    void writeTo(TInOut& out) const override;
    void readFrom(TInOut& in) override;

  private:
    bool dialog(bool save, const TStr& title, int filter);

    TStr m_folder;
    TStr m_name;
    int m_type = kFileNone;
    TStr m_ext; // the extension as spelled in the path it came from; "" for type 0
};
