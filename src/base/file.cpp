/*
 * Buffered file stream over a POSIX descriptor whose single 64 KiB buffer serves either reading or
 * writing, and m_writing says which. When reading, it holds read-ahead between m_bufPos and
 * m_bufEnd; when writing, it holds m_bufPos pending bytes. Before changing direction, seeking,
 * sizing or closing, flush writes the pending bytes or seeks back over unread read-ahead, so the
 * descriptor offset again equals the logical position. TSafeFile opens an exclusive temporary file
 * beside the target through openWith. Its commit flushes, syncs, closes and renames that file over
 * the target, and its destructor unlinks a temporary left uncommitted.
 */
#include "base/file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TParamStr msgCannotOpenFile("Cannot open file $1.");
TParamStr msgCannotCloseFile("Cannot close file $1.");
TParamStr msgFileAccessError("Error while accessing file $1.");
TParamStr msgFileReadError("Error while reading file $1.");
TParamStr msgFileWriteError("Error while writing file $1.");

namespace {

// This is also the size from which read and write skip the buffer and move the caller's block in
// one call.
constexpr size_t kBufSize = 64 * 1024;

// read(2) until `bytes` arrived or the end of the file; -1 on error.
ssize_t readFully(int fd, void* data, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(fd, static_cast<uint8_t*>(data) + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // Zero means end of file: the bytes that arrived are returned, so a count below `bytes`
        // tells the caller the file ended.
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool writeFully(int fd, const void* data, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd, static_cast<const uint8_t*>(data) + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that accepts no bytes makes no progress, so it counts as a failure instead of
        // being retried.
        if (n == 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

TFile::TFile() = default;

TFile::~TFile() {
    TDestructorGuard guard;
    try {
        close();
    } catch (const TError&) {
        // The file is closed either way; a destructor has no one to tell.
    }
}

void TFile::raiseOpenError(const TStr& path) {
    raiseError(msgCannotOpenFile.setParam(1, path));
}

void TFile::raiseReadError() {
    raiseError(msgFileReadError.setParam(1, m_path));
}

void TFile::raiseAccessError() {
    raiseError(msgFileAccessError.setParam(1, m_path));
}

bool TFile::openWith(const TStr& openPath, const TStr& shownPath, int flags) {
    close();
    // The buffer first: a file is never created that could then not be used.
    m_buf = static_cast<uint8_t*>(std::malloc(kBufSize));
    if (!m_buf) {
        errno = ENOMEM;
        return false;
    }
    const int fd = ::open(openPath.c_str(), flags | O_CLOEXEC, 0666);
    struct stat st;
    // Opening a directory read-only succeeds, so fstat is what rejects it. The error number is
    // saved first because ::close and free may change errno.
    if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = fd < 0 ? errno : EISDIR;
        if (fd >= 0) ::close(fd);
        std::free(m_buf);
        m_buf = nullptr;
        errno = error;
        return false;
    }
    m_fd = fd;
    m_path = shownPath;
    m_bufPos = m_bufEnd = 0;
    m_writing = false;
    return true;
}

void TFile::openRead(const TStr& path) {
    if (!openWith(path, path, O_RDONLY)) raiseOpenError(path);
}

void TFile::createWrite(const TStr& path) {
    if (!openWith(path, path, O_WRONLY | O_CREAT | O_TRUNC)) raiseOpenError(path);
}

void TFile::openUpdate(const TStr& path) {
    if (!openWith(path, path, O_RDWR | O_CREAT)) raiseOpenError(path);
}

void TFile::close() {
    if (m_fd < 0) return;
    // If flush raises, the descriptor and buffer are still released before the error travels on,
    // so the object ends up closed either way.
    try {
        flush();
    } catch (const TError&) {
        releaseDescriptor(); // the write error is the one to report
        throw;
    }
    closeDescriptor();
}

bool TFile::releaseDescriptor() {
    if (m_fd < 0) return true;
    const int fd = m_fd;
    // m_fd is cleared before ::close, so even a failing close leaves the object closed; an EINTR
    // result is not reported as a failure.
    m_fd = -1;
    m_bufPos = m_bufEnd = 0;
    m_writing = false;
    std::free(m_buf);
    m_buf = nullptr;
    return ::close(fd) == 0 || errno == EINTR;
}

void TFile::closeDescriptor() {
    if (!releaseDescriptor()) raiseError(msgCannotCloseFile.setParam(1, m_path));
}

void TFile::dropReadAhead() {
    if (m_writing || m_bufEnd == m_bufPos) {
        if (!m_writing) m_bufPos = m_bufEnd = 0;
        return;
    }
    // The descriptor stands ahead of the logical position by the unread bytes. Example: one fill
    // of 65536 bytes with 100 taken leaves 65436 unread, so the offset moves back 65436.
    const off_t back = off_t(m_bufEnd - m_bufPos);
    m_bufPos = m_bufEnd = 0;
    if (lseek(m_fd, -back, SEEK_CUR) < 0) raiseAccessError();
}

void TFile::flush() {
    if (m_fd < 0) return;
    if (!m_writing) {
        dropReadAhead();
        return;
    }
    // Position and mode are reset before the write, so after a failure, close and the destructor
    // find nothing pending and do not write the same bytes again.
    const size_t held = m_bufPos;
    m_bufPos = 0;
    m_writing = false;
    if (!writeFully(m_fd, m_buf, held)) raiseError(msgFileWriteError.setParam(1, m_path));
}

int64_t TFile::position() {
    if (m_fd < 0) raiseAccessError();
    const off_t at = lseek(m_fd, 0, SEEK_CUR);
    if (at < 0) raiseAccessError();
    // Write mode adds the bytes still held, and read mode subtracts the unread read-ahead.
    // Example: after one 65536-byte fill with 100 bytes taken, lseek says 65536 and the result is
    // 65536 - 65436 = 100.
    if (m_writing) return int64_t(at) + int64_t(m_bufPos);
    return int64_t(at) - int64_t(m_bufEnd - m_bufPos);
}

void TFile::seek(int64_t offset) {
    if (m_fd < 0 || offset < 0) raiseAccessError();
    flush();
    if (lseek(m_fd, off_t(offset), SEEK_SET) < 0) raiseAccessError();
}

int64_t TFile::size() {
    if (m_fd < 0) raiseAccessError();
    flush();
    struct stat st;
    if (fstat(m_fd, &st) != 0) raiseAccessError();
    return int64_t(st.st_size);
}

size_t TFile::read(void* data, size_t bytes) {
    if (m_fd < 0) raiseReadError();
    if (m_writing) flush();
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < bytes) {
        if (m_bufPos < m_bufEnd) {
            const size_t n = std::min(bytes - done, m_bufEnd - m_bufPos);
            std::memcpy(out + done, m_buf + m_bufPos, n);
            m_bufPos += n;
            done += n;
            continue;
        }
        m_bufPos = m_bufEnd = 0;
        // Once the buffer is empty and at least kBufSize bytes are still wanted, readFully fills
        // the caller's memory directly. It only returns short at end of file, so the loop ends
        // there.
        if (bytes - done >= kBufSize) {
            // Large blocks (sample data) go straight into the caller's memory.
            const ssize_t n = readFully(m_fd, out + done, bytes - done);
            if (n < 0) raiseReadError();
            done += size_t(n);
            break;
        }
        const ssize_t n = readFully(m_fd, m_buf, kBufSize);
        if (n < 0) raiseReadError();
        // At end of file, done stays below bytes, and that short count is how the caller learns of
        // it.
        if (n == 0) break;
        m_bufEnd = size_t(n);
    }
    return done;
}

void TFile::write(const void* data, size_t bytes) {
    if (m_fd < 0) raiseError(msgFileWriteError.setParam(1, m_path));
    if (!m_writing) {
        dropReadAhead();
        m_writing = true;
    }
    // Example: with 65000 bytes held, 600 more exceed the 536 left, so the held bytes are flushed
    // and the 600 start a fresh buffer.
    if (bytes <= kBufSize - m_bufPos) {
        std::memcpy(m_buf + m_bufPos, data, bytes);
        m_bufPos += bytes;
        return;
    }
    flush();
    if (bytes >= kBufSize) {
        if (!writeFully(m_fd, data, bytes)) raiseError(msgFileWriteError.setParam(1, m_path));
        return;
    }
    std::memcpy(m_buf, data, bytes);
    m_bufPos = bytes;
    // flush cleared m_writing, so it is set again for the bytes now held.
    m_writing = true;
}

// --- TSafeFile ---

namespace {

// The folder part of a path ("." when it has none) and the file part.
void splitLast(const TStr& path, TStr& folder, TStr& file) {
    const int slash = path.findLast('/');
    // Example: "a/b.ens" gives "a" and "b.ens", "/b.ens" gives "/" and "b.ens", and "b.ens" gives
    // "." and "b.ens".
    folder = slash < 0 ? TStr(".") : slash == 0 ? TStr("/") : path.substring(0, slash);
    file = path.substring(slash + 1);
}

} // namespace

TSafeFile::TSafeFile() = default;

TSafeFile::~TSafeFile() {
    // Without commit the half-written file goes; the target was never touched.
    releaseDescriptor();
    // Because releaseDescriptor dropped any pending bytes unwritten, TFile's destructor, which
    // runs later, finds the file closed and has nothing to flush.
    removeTemp();
}

void TSafeFile::removeTemp() {
    if (m_tempPath.isEmpty()) return;
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

void TSafeFile::createWrite(const TStr& path) {
    close();
    removeTemp();
    // Replacing a symbolic link would cut it; the file it points to is replaced instead.
    m_target = path;
    // realpath fails for a target that does not exist yet, and the path is then used as given.
    if (char* real = realpath(path.c_str(), nullptr)) {
        struct stat lst;
        if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) m_target = TStr(real);
        std::free(real);
    }
    TStr folder, file;
    splitLast(m_target, folder, file);
    // This counter is shared by every TSafeFile. With O_EXCL, a taken name fails with EEXIST and
    // the next number is tried, while any other error ends the attempts. The temporary stays in
    // the target's folder because rename does not cross file systems.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const TStr temp = TStr::format("%s/.%s.%d-%u.tmp", folder.c_str(), file.c_str(),
                                       int(getpid()), counter.fetch_add(1));
        if (openWith(temp, path, O_WRONLY | O_CREAT | O_EXCL)) {
            m_tempPath = temp;
            struct stat st;
            // The permission bits are copied only when a target exists; otherwise the new file
            // keeps 0666 less the umask.
            if (stat(m_target.c_str(), &st) == 0) fchmod(descriptor(), st.st_mode & 07777);
            return;
        }
        if (errno != EEXIST) break;
    }
    raiseOpenError(path);
}

void TSafeFile::commit() {
    if (!isOpen() || m_tempPath.isEmpty()) raiseError(msgFileWriteError.setParam(1, path()));
    flush();
    // The data reach the disk before the rename makes the target name point at them.
    if (fsync(descriptor()) != 0) raiseError(msgFileWriteError.setParam(1, path()));
    closeDescriptor();
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        raiseError(msgFileWriteError.setParam(1, path()));
    // This is cleared only after the rename succeeds, so any failure above leaves the temporary
    // for the destructor to unlink.
    m_tempPath.clear();
    // The rename itself lives in the folder; force it out too (best effort).
    TStr folder, file;
    splitLast(m_target, folder, file);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        ::close(dir);
    }
}

bool makeFolders(const TStr& folder, unsigned mode) {
    const std::string path(folder.c_str());
    // mkdir runs for each prefix ending before a "/" and for the whole path; starting at 1 skips
    // the empty prefix of an absolute path. Example: "/x/y" gives mkdir "/x" and then "/x/y".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (mkdir(path.substr(0, i).c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    // EEXIST was accepted above, so this checks that a folder rather than a file stands at the
    // path; an empty path fails here.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
