// What the system's answer to a step of a run means for the run: the one
// place where an error code is read, the same on both systems, for files
// and folders alike. The window reports by the outcome alone; the walk asks
// it too, where it must tell a folder gone from one it failed to enter.
#pragma once

#include "win32.h"

#include <cstdint>

// What was asked of the system.
enum class TAct : uint8_t {
    LookAtFile,      // a matching file read afresh through its held folder
    DeleteFile,      // that file deleted
    ReadFolder,      // a folder below the start entered and listed
    ReadStartFolder, // the start folder opened and listed
    RemoveFolder,    // a finished folder removed (-EMPTY)
};

enum class TOutcome : uint8_t {
    Done,         // 0: it happened
    Gone,         // the entry is gone, or no file or folder any more, since
                  // its folder was listed: nothing to do, silently
    KeptByRules,  // the system keeps it where the rules keep it too (a
                  // folder that is not empty, read-only, or a mount point)
    Stopped,      // a stop was requested: the run ends as asked
    Refused,      // the system refused: an error line, exit code 1
    Unreadable,   // could not be looked at or read: an error line naming it
                  // and the reason, exit code 1
    NotAFolder,   // the start folder is a file or anything else but a folder:
                  // nothing could run, exit code 2
    NoSuchFolder, // the start folder is missing: nothing could run, exit code 2
};

TOutcome Triage(TAct act, DWORD error);

// Whether the outcome is told on an error line at all.
bool IsReported(TOutcome outcome);
// Whether it means that nothing could run (exit code 2) rather than a
// failure of a run (exit code 1); only for a reported outcome.
bool MeansNothingRan(TOutcome outcome);
