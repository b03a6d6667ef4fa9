// LoadLibraryA, GetProcAddress and FreeLibrary over the dynamic loader. Names
// are passed on as given, so a Windows library name is simply not found.
#include "errors.h"

#include <cstring>
#include <dlfcn.h>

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
    return static_cast<HMODULE>(library);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // Names below 0x10000 are ordinals on Windows; a shared object has none.
    if (module == nullptr || reinterpret_cast<uintptr_t>(name) < 0x10000) {
        SetLastError(module == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* entry = dlsym(module, name);
    if (entry == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC result;
    static_assert(sizeof(result) == sizeof(entry));
    std::memcpy(&result, &entry, sizeof(result));
    return result;
}

BOOL FreeLibrary(HMODULE module) {
    if (module == nullptr || dlclose(module) != 0)
        return posix::Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}
