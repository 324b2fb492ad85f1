// Files opened for reading, writing or update, and the safe way of replacing one.
//
// Every failing operation raises its message with the full path as $1 (below). The file
// keeps a 64 KiB buffer so that the many small reads and writes of the file formats do not
// each become a system call; position and seek account for it.
//
// Thread: user-interface thread only.
#pragma once

#include "base/inout.h"

// Messages raised by file operations; $1 = the full path.
extern TParamStr msgCannotOpenFile;  // "Cannot open file $1."
extern TParamStr msgCannotCloseFile; // "Cannot close file $1."
extern TParamStr msgFileAccessError; // "Error while accessing file $1."
extern TParamStr msgFileReadError;   // "Error while reading file $1."
extern TParamStr msgFileWriteError;  // "Error while writing file $1."

// The interface other subsystems hold (for example through EPtr<IFile>). It is a stream,
// so the typed reads and writes of TInOut apply directly.
class IFile : public TInOut {
  public:
    // Read access; the file must exist and be a regular file.
    virtual void openRead(const TStr& path) = 0;
    // Write access; always created anew (an existing file is replaced).
    virtual void createWrite(const TStr& path) = 0;
    // Read and write access; created when missing.
    virtual void openUpdate(const TStr& path) = 0;
    // Writes out what is buffered and closes. Closing a closed file does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The current offset from the start, in bytes.
    virtual int64_t position() = 0;
    // To an absolute offset; past the end is allowed (a write there extends the file).
    virtual void seek(int64_t offset) = 0;
    // The current length of the file in bytes.
    virtual int64_t size() = 0;
    // The path given at open, as used in messages.
    virtual const TStr& path() const = 0;
};

class TFile : public IFile {
  public:
    TFile();
    ~TFile() override; // closes; an error while closing is dropped here
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    void openRead(const TStr& path) override;
    void createWrite(const TStr& path) override;
    void openUpdate(const TStr& path) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    int64_t position() override;
    void seek(int64_t offset) override;
    int64_t size() override;
    const TStr& path() const override { return m_path; }

    size_t read(void* data, size_t bytes) override;
    void write(const void* data, size_t bytes) override;

  protected:
    [[noreturn]] void raiseReadError() override;
    // Closes any open file, then opens `openPath` with open(2) flags (mode 0666 before
    // the umask); later messages name `shownPath`. Returns false with errno set on failure.
    bool openWith(const TStr& openPath, const TStr& shownPath, int flags);
    // Raises "Cannot open file $1." with path.
    [[noreturn]] static void raiseOpenError(const TStr& path);
    // Writes out the buffered bytes (raises the write error) and drops any read-ahead.
    void flush();
    // Closes the descriptor without flushing; raises "Cannot close file $1." on failure.
    void closeDescriptor();
    // Closes the descriptor without flushing and without raising; false when the system
    // reports an error.
    bool releaseDescriptor();
    int descriptor() const { return m_fd; }

  private:
    void dropReadAhead();
    [[noreturn]] void raiseAccessError();

    int m_fd = -1;
    TStr m_path;
    uint8_t* m_buf = nullptr; // buffer of kBufSize bytes while open
    size_t m_bufPos = 0;      // read: next byte to take; write: bytes held
    size_t m_bufEnd = 0;      // read: end of the read-ahead
    bool m_writing = false;   // the buffer holds bytes not yet written
};

// Replaces a file safely: createWrite opens a new file beside the target; commit writes
// it out, forces it to the disk and renames it over the target, so that the old file
// stays intact until the new one is complete. Destroying the object without commit (an
// error while saving) removes the half-written file and leaves the target untouched.
// Messages name the target's path. The new file keeps the old file's permissions.
class TSafeFile : public TFile {
  public:
    TSafeFile();
    ~TSafeFile() override;

    void createWrite(const TStr& path) override;
    // Raises "Error while writing file $1." or "Cannot close file $1." on failure; the
    // target is then unchanged.
    void commit();

  private:
    void removeTemp();

    TStr m_tempPath; // empty when no temporary file exists
    TStr m_target;
};

// Creates `folder` and its missing parents with the given permissions (before the
// umask); true when it is a folder afterwards.
bool makeFolders(const TStr& folder, unsigned mode);
