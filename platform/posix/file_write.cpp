// CreateFileA, WriteFile and CloseHandle for a file that is only appended
// to, as a log is: every write goes to the end of the file as it is at that
// moment (O_APPEND), so that writers of one file never overwrite each other
// and a line written by one call is never split by another process's; and
// GetFileInformationByHandle, which tells which file a handle holds.
// A file handle is a number from the table of open files (handle_table.h).
#include "errors.h"
#include "file_time.h"
#include "handle_table.h"
#include "mount_root.h"
#include "posix_host.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct OpenFile {
    int descriptor = -1;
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

} // namespace

// CreateFileA for appending, as Windows answers it:
//   FILE_APPEND_DATA, OPEN_ALWAYS, a missing file -> a new empty file; last
//                                                    error ERROR_SUCCESS
//   the same, the file exists           -> the file as it is; ERROR_ALREADY_EXISTS
//   OPEN_EXISTING, a missing file       -> INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND
//   a file in a missing folder          -> INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND
//   a folder                            -> INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED
//   a read-only file                    -> INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED
//                                          (also for root, as for an administrator)
//   an empty path                       -> INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND
//   any access but FILE_APPEND_DATA (with or without FILE_READ_ATTRIBUTES),
//   any other creation, flags, a security record or a template
//                                       -> here INVALID_HANDLE_VALUE,
//                                          ERROR_INVALID_PARAMETER: not in the subset
// Linux keeps no sharing locks: `share` is not looked at. A link is followed.
// A request to end the process does not stop the opening: what is left of a
// run still gets written.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD creation,
                   DWORD flags, HANDLE templateFile) {
    (void)share;
    if ((access & ~DWORD{FILE_READ_ATTRIBUTES}) != FILE_APPEND_DATA ||
        (creation != OPEN_ALWAYS && creation != OPEN_EXISTING) ||
        (flags != 0 && flags != FILE_ATTRIBUTE_NORMAL) || security != nullptr ||
        templateFile != nullptr)
        return FailToOpen(ERROR_INVALID_PARAMETER);
    if (path == nullptr || path[0] == '\0')
        return FailToOpen(ERROR_PATH_NOT_FOUND);
    constexpr int Mode = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    bool existed = true;
    int descriptor = -1;
    for (;;) {
        descriptor = open(path, Mode);
        if (descriptor >= 0 || errno != ENOENT || creation != OPEN_ALWAYS)
            break;
        // Made here, or by another process since the first try: then open that.
        descriptor = open(path, Mode | O_CREAT | O_EXCL, 0666);
        if (descriptor >= 0) {
            existed = false;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        posix::FailWithErrno(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_unique<OpenFile>();
    file->descriptor = descriptor;
    struct stat st;
    if (fstat(descriptor, &st) != 0) {
        posix::FailWithErrno(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    if ((st.st_mode & S_IWUSR) == 0)
        return FailToOpen(ERROR_ACCESS_DENIED); // read-only, as the attribute reads
    const HANDLE handle = Files().Add(std::move(file));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// WriteFile, as Windows answers it:
//   an open file                        -> TRUE, all of `size` written at the
//                                          file's end; *written = size
//   no room left                        -> FALSE, ERROR_DISK_FULL; *written =
//                                          what went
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
