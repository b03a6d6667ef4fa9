// CreateFileA and the calls on the file handle it gives, for a file that a
// run writes at its end, as a log is: reading, writing, the pointer, the
// size, cutting the file back, and the lock by which its writers take turns.
// A handle opened with FILE_APPEND_DATA alone writes every time at the end
// as it is at that moment (O_APPEND); one opened with GENERIC_WRITE writes at
// its pointer, as on Windows. A file handle is a number from the table of
// open files (handle_table.h). GetFileInformationByHandle tells which file
// a handle holds.
#include "errors.h"
#include "file_time.h"
#include "handle_table.h"
#include "mount_root.h"
#include "posix_host.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct OpenFile {
    int descriptor = -1;
    // The access asked for: FILE_APPEND_DATA, GENERIC_WRITE, or both
    // GENERIC_READ and GENERIC_WRITE.
    DWORD access = 0;
    ~OpenFile() {
        if (descriptor >= 0)
            close(descriptor);
    }
};

posix::HandleTable<HANDLE, OpenFile>& Files() {
    static posix::HandleTable<HANDLE, OpenFile> files(0x46000000);
    return files;
}

HANDLE FailToOpen(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// Whether `st` is a device that the subset opens: Windows opens a device by
// a path only by a name of its own (NUL, CON), so of Linux's device files the
// null device and a terminal are files to write to; a disk, memory or any
// other device is not.
bool IsWritableDevice(const struct stat& st, int descriptor) {
    if (S_ISBLK(st.st_mode))
        return false;
    if (!S_ISCHR(st.st_mode))
        return true;
    return (major(st.st_rdev) == 1 && minor(st.st_rdev) == 3) || isatty(descriptor) == 1;
}

// The opening's error for errno: a pipe that nobody reads says so.
HANDLE FailToOpenWithErrno(int error, const char* path) {
    if (error == ENXIO)
        return FailToOpen(ERROR_PIPE_NOT_CONNECTED);
    posix::FailWithErrno(error, path);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// CreateFileA for writing, as Windows answers it:
//   FILE_APPEND_DATA, GENERIC_WRITE, or GENERIC_READ | GENERIC_WRITE
//     OPEN_ALWAYS, a missing file       -> a new empty file; last error ERROR_SUCCESS
//     the same, the file exists         -> the file as it is; ERROR_ALREADY_EXISTS
//     OPEN_EXISTING, a missing file     -> INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND
//   a file in a missing folder          -> INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND
//   a folder                            -> INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED
//   a read-only file                    -> INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED
//                                          (also for root, as for an administrator)
//   GENERIC_READ, a file that may be written but not read
//                                       -> INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED
//                                          (root reads every file)
//   an empty path                       -> INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND
//   a symbolic link to nothing          -> here INVALID_HANDLE_VALUE,
//                                          ERROR_CANT_RESOLVE_FILENAME: the link's
//                                          target is not made (as root, in a folder
//                                          that others may write, a link placed
//                                          there would choose where it is made)
//   a pipe (FIFO) that nobody reads     -> INVALID_HANDLE_VALUE, ERROR_PIPE_NOT_CONNECTED;
//                                          one that is read opens for writing
//                                          alone, with GENERIC_READ too (reading
//                                          it would take what its reader waits for)
//   the null device, a terminal         -> the device, as NUL and CON
//   another device (a disk, /dev/zero)  -> here INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED
//   any other access (FILE_READ_ATTRIBUTES may come with each of those),
//   creation, flags, a security record or a template
//                                       -> here INVALID_HANDLE_VALUE,
//                                          ERROR_INVALID_PARAMETER: not in the subset
// Linux keeps no sharing locks: `share` is not looked at. A link to a file is
// followed. Nothing waits: the opening asks not to wait for a pipe's reader
// (O_NONBLOCK), and the handle is made to wait in its writes as usual after.
// A request to end the process does not stop the opening: what is left of a
// run still gets written.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile) {
    (void)share;
    int accessMode = 0;
    // Attributes can always be read: it takes no right of its own here.
    switch (access & ~DWORD{FILE_READ_ATTRIBUTES}) {
    case FILE_APPEND_DATA:
        accessMode = O_WRONLY | O_APPEND;
        break;
    case GENERIC_WRITE:
        accessMode = O_WRONLY;
        break;
    case GENERIC_READ | GENERIC_WRITE:
        accessMode = O_RDWR;
        break;
    default:
        return FailToOpen(ERROR_INVALID_PARAMETER);
    }
    if ((creation != OPEN_ALWAYS && creation != OPEN_EXISTING) ||
        (flags != 0 && flags != FILE_ATTRIBUTE_NORMAL) || security != nullptr ||
        templateFile != nullptr)
        return FailToOpen(ERROR_INVALID_PARAMETER);
    if (path == nullptr || path[0] == '\0')
        return FailToOpen(ERROR_PATH_NOT_FOUND);
    const int mode = accessMode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool existed = true;
    int descriptor = open(path, mode);
    if (descriptor < 0 && errno == ENOENT && creation == OPEN_ALWAYS) {
        descriptor = open(path, mode | O_CREAT | O_EXCL, 0666);
        if (descriptor >= 0) {
            existed = false;
        } else if (errno == EEXIST) {
            // Made by another process since the first try: then open that.
            // Missing again, the name is a link that leads nowhere. One answer
            // either way: no more tries.
            descriptor = open(path, mode);
            if (descriptor < 0 && errno == ENOENT)
                return FailToOpen(ERROR_CANT_RESOLVE_FILENAME);
        }
    }
    if (descriptor < 0)
        return FailToOpenWithErrno(errno, path);
    auto file = std::make_unique<OpenFile>();
    file->descriptor = descriptor;
    file->access = access;
    struct stat st;
    if (fstat(descriptor, &st) != 0)
        return FailToOpenWithErrno(errno, path);
    if (S_ISFIFO(st.st_mode) && accessMode == O_RDWR) {
        // Open for reading, a pipe is its own reader and is never refused:
        // opened for writing alone, it tells whether anyone reads it.
        close(file->descriptor);
        file->access = GENERIC_WRITE;
        file->descriptor = open(path, (mode & ~O_ACCMODE) | O_WRONLY);
        if (file->descriptor < 0)
            return FailToOpenWithErrno(errno, path);
        if (fstat(file->descriptor, &st) != 0)
            return FailToOpenWithErrno(errno, path);
    }
    if ((st.st_mode & S_IWUSR) == 0 || !IsWritableDevice(st, file->descriptor))
        return FailToOpen(ERROR_ACCESS_DENIED); // read-only, as the attribute reads
    const int status = fcntl(file->descriptor, F_GETFL);
    if (status < 0 || fcntl(file->descriptor, F_SETFL, status & ~O_NONBLOCK) != 0)
        return FailToOpenWithErrno(errno, path);
    const HANDLE handle = Files().Add(std::move(file));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// WriteFile, as Windows answers it:
//   an open file                        -> TRUE, all of `size` written at the
//                                          file's pointer, which moves past it
//                                          (FILE_APPEND_DATA alone: at the file's
//                                          end); *written = size
//   no room left                        -> FALSE, ERROR_DISK_FULL; *written =
//                                          what went
//   past the process's file-size limit (with SIGXFSZ ignored)
//                                       -> FALSE, ERROR_FILE_TOO_LARGE; *written
//                                          = what went
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   an overlapped record                -> here FALSE, ERROR_INVALID_PARAMETER
// Like the opening, a request to end the process does not stop it. The bytes
// go in one write call; only one that the system cuts short is followed by
// another for the rest.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void* overlapped) {
    if (written != nullptr)
        *written = 0;
    if (overlapped != nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < size) {
        const ssize_t put = write(open->descriptor, bytes + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            if (written != nullptr)
                *written = done;
            return posix::FailWithErrno(errno);
        }
        done += static_cast<DWORD>(put);
    }
    if (written != nullptr)
        *written = done;
    return TRUE;
}

// ReadFile, as Windows answers it:
//   a handle opened with GENERIC_READ   -> TRUE, up to `size` bytes from the
//                                          file's pointer, which moves past
//                                          them; *read = how many (0 at the end)
//   a handle opened without it          -> FALSE, ERROR_ACCESS_DENIED
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   an overlapped record                -> here FALSE, ERROR_INVALID_PARAMETER
BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped) {
    if (read != nullptr)
        *read = 0;
    if (overlapped != nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_READ) == 0)
        return posix::Fail(ERROR_ACCESS_DENIED);
    for (;;) {
        const ssize_t got = ::read(open->descriptor, buffer, size);
        if (got >= 0) {
            if (read != nullptr)
                *read = static_cast<DWORD>(got);
            return TRUE;
        }
        if (errno != EINTR)
            return posix::FailWithErrno(errno);
    }
}

// GetFileType, as Windows answers it:
//   a file on a disk                    -> FILE_TYPE_DISK
//   a device (the null device, a terminal) -> FILE_TYPE_CHAR
//   a pipe                              -> FILE_TYPE_PIPE
//   a handle not open (closed, made up) -> FILE_TYPE_UNKNOWN, ERROR_INVALID_HANDLE
// The last error is left alone where the kind is known.
DWORD GetFileType(HANDLE file) {
    OpenFile* open = Files().Find(file);
    struct stat st;
    if (open == nullptr || fstat(open->descriptor, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    if (S_ISREG(st.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return FILE_TYPE_PIPE;
    SetLastError(ERROR_SUCCESS);
    return FILE_TYPE_UNKNOWN;
}

// GetFileSizeEx, as Windows answers it:
//   a file on a disk                    -> TRUE, *size = its size in bytes
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   another kind (a pipe, a device)     -> here FALSE, ERROR_INVALID_FUNCTION:
//                                          not in the subset
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    struct stat st;
    if (fstat(open->descriptor, &st) != 0)
        return posix::FailWithErrno(errno);
    if (!S_ISREG(st.st_mode))
        return posix::Fail(ERROR_INVALID_FUNCTION);
    size->QuadPart = st.st_size;
    return TRUE;
}

// SetFilePointerEx, as Windows answers it for a file on a disk:
//   FILE_BEGIN, FILE_CURRENT or FILE_END and a distance from there
//                                       -> TRUE, the pointer there (also past
//                                          the end); *newPointer = it, when
//                                          asked for
//   a place before the file's start     -> FALSE, ERROR_NEGATIVE_SEEK; the
//                                          pointer stays
//   another method                      -> FALSE, ERROR_INVALID_PARAMETER
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   another kind (a pipe, a device)     -> here FALSE, ERROR_INVALID_FUNCTION:
//                                          not in the subset
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer,
                      DWORD method) {
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    int whence = SEEK_SET;
    if (method == FILE_CURRENT)
        whence = SEEK_CUR;
    else if (method == FILE_END)
        whence = SEEK_END;
    else if (method != FILE_BEGIN)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (fstat(open->descriptor, &st) != 0)
        return posix::FailWithErrno(errno);
    if (!S_ISREG(st.st_mode))
        return posix::Fail(ERROR_INVALID_FUNCTION);
    const off_t at = lseek(open->descriptor, static_cast<off_t>(distance.QuadPart), whence);
    if (at < 0)
        return errno == EINVAL ? posix::Fail(ERROR_NEGATIVE_SEEK) : posix::FailWithErrno(errno);
    if (newPointer != nullptr)
        newPointer->QuadPart = at;
    return TRUE;
}

// SetEndOfFile, as Windows answers it for a file on a disk:
//   a handle opened with GENERIC_WRITE  -> TRUE, the file ends at the pointer
//                                          (cut back, or grown with zero bytes)
//   a handle opened with FILE_APPEND_DATA alone
//                                       -> FALSE, ERROR_ACCESS_DENIED (Wine
//                                          sets the end for it)
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   another kind (a pipe, a device)     -> here FALSE, ERROR_INVALID_FUNCTION:
//                                          not in the subset
BOOL SetEndOfFile(HANDLE file) {
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    if ((open->access & GENERIC_WRITE) == 0)
        return posix::Fail(ERROR_ACCESS_DENIED);
    struct stat st;
    if (fstat(open->descriptor, &st) != 0)
        return posix::FailWithErrno(errno);
    if (!S_ISREG(st.st_mode))
        return posix::Fail(ERROR_INVALID_FUNCTION);
    const off_t at = lseek(open->descriptor, 0, SEEK_CUR);
    if (at < 0 || ftruncate(open->descriptor, at) != 0)
        return posix::FailWithErrno(errno);
    return TRUE;
}

namespace {

// The range of a LockFileEx or UnlockFileEx call as an open file
// description's lock (F_OFD_*), which, as a Windows lock, belongs to the
// handle: two handles of one file, also in one process, exclude each other.
// False where the range lies past what Linux can lock.
bool LockRange(const OVERLAPPED* overlapped, DWORD bytesLow, DWORD bytesHigh, short type,
               struct flock& lock) {
    const uint64_t start = (uint64_t{overlapped->OffsetHigh} << 32) | overlapped->Offset;
    const uint64_t length = (uint64_t{bytesHigh} << 32) | bytesLow;
    constexpr uint64_t Most = 0x7FFFFFFFFFFFFFFF;
    if (length == 0 || start > Most || length > Most - start + 1)
        return false;
    lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    return true;
}

// A wait for a lock first gives up its time slice between tries, as a
// writer holds the lock for one write; then it sleeps this long between them.
constexpr int LockYields = 100;
constexpr int LockRetryMs = 1;

} // namespace

// LockFileEx, as Windows answers it, for an exclusive lock:
//   a range no other handle holds       -> TRUE, the range locked for this handle
//   a range another handle holds        -> waits until it is free, then TRUE;
//     with LOCKFILE_FAIL_IMMEDIATELY    -> FALSE, ERROR_LOCK_VIOLATION
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   a shared lock, `reserved` not 0, no overlapped record
//                                       -> here FALSE, ERROR_INVALID_PARAMETER:
//                                          not in the subset
//   an empty range, or one past 2^63 - 1 bytes
//                                       -> here FALSE, ERROR_INVALID_PARAMETER
//   a file system that keeps no locks   -> FALSE, ERROR_NOT_SUPPORTED
// A request to end the process ends a wait: FALSE, ERROR_OPERATION_ABORTED;
// a range that is free is still locked after it. The lock does not keep
// others from reading or writing the range (Windows' does); a range locked
// twice through one handle is held once (Windows waits, or refuses).
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh,
                LPOVERLAPPED overlapped) {
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    struct flock lock;
    if ((flags & LOCKFILE_EXCLUSIVE_LOCK) == 0 ||
        (flags & ~(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) != 0 || reserved != 0 ||
        overlapped == nullptr || !LockRange(overlapped, bytesLow, bytesHigh, F_WRLCK, lock))
        return posix::Fail(ERROR_INVALID_PARAMETER);
    // Tries without waiting, and sleeps between them where the wake-up of a
    // stop request can reach it: a waiting lock call is not interrupted by
    // the request's signal, which restarts the calls it meets.
    for (int tries = 0;; ++tries) {
        if (fcntl(open->descriptor, F_OFD_SETLK, &lock) == 0)
            return TRUE;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
            return posix::Fail(ERROR_NOT_SUPPORTED);
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return posix::FailWithErrno(errno);
        if ((flags & LOCKFILE_FAIL_IMMEDIATELY) != 0)
            return posix::Fail(ERROR_LOCK_VIOLATION);
        if (posix::EndRequested())
            return posix::Fail(ERROR_OPERATION_ABORTED);
        if (tries < LockYields)
            sched_yield();
        else
            posix::WaitUnlessEndRequested(LockRetryMs);
    }
}

// UnlockFileEx, as Windows answers it:
//   a range this handle holds           -> TRUE, the range free for others
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   `reserved` not 0, no overlapped record, an empty range or one past
//   2^63 - 1 bytes                      -> here FALSE, ERROR_INVALID_PARAMETER
//   a range this handle does not hold   -> here TRUE (Windows: FALSE,
//                                          ERROR_NOT_LOCKED)
// Closing the handle frees what it holds.
BOOL UnlockFileEx(HANDLE file, DWORD reserved, DWORD bytesLow, DWORD bytesHigh,
                  LPOVERLAPPED overlapped) {
    OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    struct flock lock;
    if (reserved != 0 || overlapped == nullptr ||
        !LockRange(overlapped, bytesLow, bytesHigh, F_UNLCK, lock))
        return posix::Fail(ERROR_INVALID_PARAMETER);
    if (fcntl(open->descriptor, F_OFD_SETLK, &lock) != 0)
        return posix::FailWithErrno(errno);
    return TRUE;
}

// CloseHandle, as Windows answers it for a file handle:
//   an open file                        -> TRUE; the handle is not open any more
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
BOOL CloseHandle(HANDLE handle) {
    if (Files().Remove(handle) == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

namespace {

FILETIME FileTimeOf(const struct statx_timestamp& t) {
    return posix::FileTimeFromTicks(posix::TicksFromUnixTime(t.tv_sec, t.tv_nsec));
}

} // namespace

// GetFileInformationByHandle, as Windows answers it:
//   an open file                        -> TRUE, what the file is now
//   a handle not open (closed, made up) -> FALSE, ERROR_INVALID_HANDLE
//   no record                           -> here FALSE, ERROR_INVALID_PARAMETER
// The volume's serial number is the device number and the file index the
// inode, as the folder walk's looks give them (FolderWalk.h): the kernel
// keeps a device number in 32 bits, and the serial holds all of it. The
// attributes are FILE_ATTRIBUTE_READONLY without the owner's write
// permission, else FILE_ATTRIBUTE_NORMAL (a handle has no name to be hidden
// by); the creation time is the birth time where the file system keeps one,
// else the last write. Like the opening, a request to end does not stop it.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    if (information == nullptr)
        return posix::Fail(ERROR_INVALID_PARAMETER);
    const OpenFile* open = Files().Find(file);
    if (open == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    struct statx st;
    if (statx(open->descriptor, "", AT_EMPTY_PATH,
              STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_ATIME |
                  STATX_MTIME | STATX_BTIME,
              &st) != 0)
        return posix::FailWithErrno(errno);
    *information = BY_HANDLE_FILE_INFORMATION{};
    information->dwFileAttributes =
        (st.stx_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    information->ftLastWriteTime = FileTimeOf(st.stx_mtime);
    information->ftLastAccessTime = FileTimeOf(st.stx_atime);
    information->ftCreationTime =
        (st.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(st.stx_btime) : information->ftLastWriteTime;
    information->dwVolumeSerialNumber = static_cast<DWORD>(posix::DeviceOf(st));
    information->nFileSizeHigh = static_cast<DWORD>(st.stx_size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(st.stx_size & 0xffffffffu);
    information->nNumberOfLinks = st.stx_nlink;
    information->nFileIndexHigh = static_cast<DWORD>(st.stx_ino >> 32);
    information->nFileIndexLow = static_cast<DWORD>(st.stx_ino & 0xffffffffu);
    return TRUE;
}
