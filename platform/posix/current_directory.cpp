// GetCurrentDirectoryA with the Windows buffer contract.
#include "errors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

// GetCurrentDirectoryA, as Windows answers it:
//   the path fits                      -> its length, without the null
//   it does not fit, or no buffer      -> the size it needs, the null included;
//                                         the buffer is left alone
//   the folder is gone (Linux only)    -> 0, with the cause
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::vector<char> path(4096);
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) {
            posix::FailWithErrno(errno);
            return 0;
        }
        path.resize(path.size() * 2);
    }
    const size_t length = std::strlen(path.data());
    if (buffer == nullptr || size < length + 1)
        return static_cast<DWORD>(length + 1); // the size needed, NUL included
    std::memcpy(buffer, path.data(), length + 1);
    return static_cast<DWORD>(length);
}
