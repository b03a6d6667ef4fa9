// What a Windows test program under Wine can reach of the Unix side it runs
// on: whether Wine is there at all, the Unix path Wine gives a Windows one,
// and a Unix program started. Off Wine (on Windows) there is no Unix side,
// and the answers say so.
#pragma once

#ifdef _WIN32

#include <string>

namespace testsupport {

// Wine answers to wine_get_version in ntdll; Windows does not.
bool UnderWine();

// UTF-8 text in UTF-16, as the wide API takes it.
std::wstring Wide(const std::string& text);

// The Unix path, in UTF-8, that Wine gives the Windows `path` (UTF-8 too,
// the test programs' code page); "" off Wine, or where Wine gives none.
std::string UnixNameOf(const std::string& path);

// Starts the program of the command line `command` as Wine starts a Unix
// one for CreateProcess: on the Unix side, with the test's rights. False if
// it could not be started. Wine's handles of such a process do not wait for
// its end, so none is kept: the caller looks for what the program makes.
bool StartUnixProgram(std::wstring command);

} // namespace testsupport

#endif
