// LoadLibraryA, GetProcAddress, FreeLibrary and GetModuleFileNameA over the
// dynamic loader. Names are passed on as given, so a Windows library name is
// simply not found. A module handle is a number from the table of loaded
// modules, not the loader's own handle: a module freed as often as it was
// loaded is gone, and its handle fails as Windows fails it instead of
// reaching into a library the loader has let go of.
#include "errors.h"
#include "handle_table.h"
#include "command_line.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <string>

namespace {

struct Module {
    void* library = nullptr; // the loader's handle
    int loads = 0;           // LoadLibraryA calls not yet matched by FreeLibrary
};

posix::HandleTable<HMODULE, Module>& Modules() {
    static posix::HandleTable<HMODULE, Module> modules(0x4d000000);
    return modules;
}

// Copies `text` into `buffer` as GetModuleFileNameA does: cut to the buffer
// when it does not fit (still ended by a null), and the buffer's size
// returned then.
DWORD CopyFileName(const std::string& text, LPSTR buffer, DWORD size) {
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<DWORD>(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

} // namespace

// LoadLibraryA, as Windows answers it:
//   empty or null name            -> nullptr, ERROR_INVALID_PARAMETER
//   library not found             -> nullptr, ERROR_MOD_NOT_FOUND
//   library already loaded        -> the same handle again; it stays until
//                                    freed as often as it was loaded
HMODULE LoadLibraryA(LPCSTR fileName) {
    if (fileName == nullptr || fileName[0] == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const HMODULE loaded =
        Modules().FindIf([&](const Module& module) { return module.library == library; });
    if (loaded != nullptr) {
        ++Modules().Find(loaded)->loads; // the loader counts its dlopen as well
        return loaded;
    }
    return Modules().Add(std::make_unique<Module>(Module{library, 1}));
}

// GetProcAddress, as Windows answers it:
//   null module (the program)     -> nullptr, ERROR_PROC_NOT_FOUND: the
//                                    program exports nothing
//   module not loaded (freed, or never a module handle)
//                                 -> nullptr, ERROR_MOD_NOT_FOUND
//   ordinal (a name below 0x10000), or no such entry
//                                 -> nullptr, ERROR_PROC_NOT_FOUND
FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (module == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const Module* loaded = Modules().Find(module);
    if (loaded == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Names below 0x10000 are ordinals on Windows; a shared object has none.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* entry = dlsym(loaded->library, name);
    if (entry == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC result;
    static_assert(sizeof(result) == sizeof(entry));
    std::memcpy(&result, &entry, sizeof(result));
    return result;
}

// FreeLibrary, as Windows answers it:
//   null module                   -> FALSE, ERROR_INVALID_HANDLE
//   module not loaded (freed as often as loaded, or a made-up value)
//                                 -> FALSE, ERROR_MOD_NOT_FOUND
BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    Module* loaded = Modules().Find(module);
    if (loaded == nullptr)
        return posix::Fail(ERROR_MOD_NOT_FOUND);
    dlclose(loaded->library);
    if (--loaded->loads == 0)
        Modules().Remove(module);
    return TRUE;
}

// GetModuleFileNameA, as Windows answers it:
//   null module                   -> the program's full path, its length
//   a loaded module               -> the library's path as the loader found it
//   module not loaded             -> 0, ERROR_MOD_NOT_FOUND
//   buffer too small              -> the name cut to the buffer and ended by a
//                                    null, the buffer's size, and
//                                    ERROR_INSUFFICIENT_BUFFER (0 for an empty
//                                    buffer)
//   path unknown                  -> 0, with the cause (here: /proc not there)
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::string path;
    if (module == nullptr) {
        path = posix::ExecutablePath();
        if (path.empty())
            return posix::FailWithErrno(errno);
    } else {
        const Module* loaded = Modules().Find(module);
        const struct link_map* map = nullptr;
        if (loaded == nullptr || dlinfo(loaded->library, RTLD_DI_LINKMAP, &map) != 0 ||
            map == nullptr) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = map->l_name;
    }
    return CopyFileName(path, buffer, size);
}
