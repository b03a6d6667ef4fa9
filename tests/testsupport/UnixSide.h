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

// Runs the shell command `script` (UTF-8, no double quote in it) on the Unix
// side with /bin/sh, and waits, up to ten seconds, until it has succeeded:
// after it the shell makes a marker file, which is looked for and removed.
// False off Wine, or when the script could not be started, failed, or did
// not end in time.
bool RunUnixShell(const std::string& script);

// The change of a Unix folder that the tree of a test needs for a while:
// `make` is run at once (RunUnixShell; Made() tells whether it worked) and
// `undo` when this ends, so that the tree can be removed whatever the test
// met. For `chattr +i` and `chmod 555` on a folder of a test's tree.
class UnixChange {
  public:
    UnixChange(const std::string& make, std::string undo);
    ~UnixChange();
    UnixChange(const UnixChange&) = delete;
    UnixChange& operator=(const UnixChange&) = delete;
    bool Made() const { return FMade; }

  private:
    std::string FUndo;
    bool FMade;
};

} // namespace testsupport

#endif
