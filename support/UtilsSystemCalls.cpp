// The system calls of Utils, as the program makes them; a test program links
// its own definitions instead (tests/seams), which keeps this file alone.
#include "Utils.h"

DWORD SystemTickCount() {
    return GetTickCount();
}

BOOL SystemPeekMessage(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    return PeekMessageA(msg, window, first, last, remove);
}

HMODULE SystemLoadLibrary(LPCSTR name) {
    return LoadLibraryA(name);
}

FARPROC SystemGetProcAddress(HMODULE module, LPCSTR name) {
    return GetProcAddress(module, name);
}

BOOL SystemFreeLibrary(HMODULE module) {
    return FreeLibrary(module);
}
