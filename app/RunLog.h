// The run's log (--log FILE): each run appends one block of lines in UTF-8
// to the file, every line beginning with its UTC time, and writes them as
// the run goes, so that a run that is stopped still leaves what it did.
// Every line in the file is whole: a block starts on a line of its own, and
// a line that could not be written whole is cut off again. A line's text is
// written with the escapes of LineEscapes.h: no name can write a line of its
// own, and every byte is valid UTF-8.
#pragma once

#include "FileIdentity.h"
#include "win32.h"

#include <optional>
#include <string>
#include <vector>

class TRunLog {
  public:
    TRunLog() = default;
    ~TRunLog(); // the file is closed in all cases
    TRunLog(const TRunLog&) = delete;
    TRunLog& operator=(const TRunLog&) = delete;

    // Opens `path` for appending, creating it when it is missing (on Linux a
    // link to nothing is refused, not followed), reads which file it opened
    // (FileIdentity) and starts the clock of the run's elapsed time. False,
    // with the system's error code in `error`, when it cannot be opened, or
    // when it is a file on disk whose identity the system does not tell: a
    // run could not keep it then.
    bool Open(const std::string& path, DWORD& error);
    bool IsOpen() const { return FFile != INVALID_HANDLE_VALUE; }
    // The file the log writes to, as its handle told at Open: the file that
    // the run must not delete, whatever its name leads to since. Empty when
    // closed, and for a device that the system gives no identity (NUL on
    // Windows), which no folder holds.
    const std::optional<TFileIdentity>& FileIdentity() const { return FIdentity; }
    // Appends `text` (in the program's 8-bit code page) as one line, its UTC
    // time in front. The writers of a log take turns (a lock); in its turn
    // the line and its end go to the end of the file in one write, so that
    // two runs appending at once never interleave within a line, and a write
    // cut short (a full disk, the file-size limit) is cut off the file again.
    // False, with the system's error code in `error`, when the line could not
    // be written whole.
    bool Write(const std::string& text, DWORD& error);
    // Seconds since Open, to the millisecond.
    double ElapsedSeconds() const;
    void Close();

  private:
    // The line end first, where the file does not end on one: an earlier
    // run's torn end, or another writer's line without its end.
    std::string LineStart();

    HANDLE FFile = INVALID_HANDLE_VALUE;
    std::optional<TFileIdentity> FIdentity;
    DWORD FOpenedTick = 0;
    // A file on a disk, which has an end to find and to cut back to; a pipe
    // or a device (/dev/null, a terminal) is only written to.
    bool FOnDisk = false;
    // The handle may read the file's last byte; where it may not, a block
    // begins with a line end whenever the file is not empty.
    bool FReadable = false;
    // No line of the block has been written yet: the next one looks at the
    // file's end first.
    bool FBlockStarting = false;
};

// A UTC time as the log writes it, in ISO 8601: 2026-12-17T03:15:00Z.
std::string LogTime(const SYSTEMTIME& time);
// The program's 8-bit text as UTF-8: on Windows from the ANSI code page; on
// Linux the names are the file system's bytes, UTF-8 on current systems, and
// go as they are.
std::string Utf8Text(const std::string& text);
// The arguments as a command line carries them, blanks between them: an
// argument that is empty or holds a blank or a control character in double
// quotes (no argument can hold a quote).
std::string ArgumentsText(const std::vector<std::string>& arguments);
// Seconds with three decimals: 2.137.
std::string SecondsText(double seconds);
