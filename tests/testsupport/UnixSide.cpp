// The Unix side of a test program under Wine; see UnixSide.h.
#include "UnixSide.h"

#include <windows.h>

#include <string>
#include <utility>

namespace testsupport {

// Reaches the Unix side from a Windows process through functions that Wine adds to the system
// libraries and through CreateProcessW. RunUnixShell ties the rest together: it names a marker
// file in the temporary folder, has UnixNameOf translate that name, starts /bin/sh through
// StartUnixProgram with a touch of the marker after the script, and polls for the marker from the
// Windows side. UnixChange runs one such script when it is made and another when it ends.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::wstring Wide(const std::string& text) {
    std::wstring wide(
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

// kernel32's wine_get_unix_file_name hands back a string of the process
// heap, which is the caller's to free.
std::string UnixNameOf(const std::string& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!UnderWine() || !unixName)
        return {};
    char* const name = unixName(Wide(path).c_str());
    if (!name)
        return {};
    // Copied before the buffer is freed, since the returned text has to outlive it.
    std::string text = name;
    HeapFree(GetProcessHeap(), 0, name);
    return text;
}

// CreateProcessW may write into its command line, so the command is taken by value and its own
// buffer is passed on.
bool StartUnixProgram(std::wstring command) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

bool RunUnixShell(const std::string& script) {
    wchar_t folder[MAX_PATH];
    if (!UnderWine() || GetTempPathW(MAX_PATH, folder) == 0)
        return false;
    static int made = 0;
    const std::wstring marker = std::wstring(folder) + L"snipwood-unix-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++made) + L".done";
    int length = WideCharToMultiByte(CP_UTF8, 0, marker.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length asked for with -1 counts the final null, which the string's size leaves out; the
    // second call then writes that null over the string's own terminator.
    std::string markerText(static_cast<size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, marker.c_str(), -1, markerText.data(), length, nullptr,
                        nullptr);
    const std::string unixMarker = UnixNameOf(markerText);
    if (unixMarker.empty())
        return false;
    // With && a failing script leaves no marker, so its failure shows only when the loop below
    // runs out of tries.
    if (!StartUnixProgram(L"/bin/sh -c \"" + Wide(script) + L" && touch '" + Wide(unixMarker) +
                          L"'\""))
        return false;
    for (int tries = 0; tries < 1000; ++tries) {
        if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
            DeleteFileW(marker.c_str());
            return true;
        }
        Sleep(10);
    }
    return false;
}

UnixChange::UnixChange(const std::string& make, std::string undo)
    : FUndo(std::move(undo)), FMade(RunUnixShell(make)) {}

UnixChange::~UnixChange() {
    // Runs even when FMade is false, as a script that did not end in time may still have changed
    // something.
    RunUnixShell(FUndo);
}

} // namespace testsupport
