// How a failed POSIX call becomes the Win32 error code that GetLastError
// reports.
#pragma once

#include "../win32.h"

namespace posix {

// The Win32 code for `error` (an errno value), without regard to any path.
DWORD ErrorFromErrno(int error);

// The same for a call on `path`: a missing entry is ERROR_FILE_NOT_FOUND when
// its folder exists and ERROR_PATH_NOT_FOUND when the folder itself is missing.
DWORD ErrorFromErrno(int error, const char* path);

// The code for a folder that cannot be reached or opened as `error` says:
// missing, not a folder, a link or another mount where a walk may not go
// all read as ERROR_PATH_NOT_FOUND.
DWORD FolderErrorFromErrno(int error);

// SetLastError of the code above; always returns FALSE so that callers can
// write `return FailWithErrno(errno, path);`.
BOOL FailWithErrno(int error, const char* path = nullptr);

// SetLastError(code); returns FALSE.
BOOL Fail(DWORD code);

} // namespace posix
