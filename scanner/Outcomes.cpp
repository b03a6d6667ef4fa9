// The triage of the system's answers; see Outcomes.h.
#include "Outcomes.h"

namespace {

// The codes with which the system says that a name holds nothing (any
// more): a file gives the first, a path through a missing folder the second.
bool NamesNothing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

// Triage, by act:
//   any act, 0                                    -> Done
//   any act, ERROR_OPERATION_ABORTED              -> Stopped
//   LookAtFile, DeleteFile: a missing name        -> Gone
//                           anything else         -> Unreadable / Refused
//   ReadFolder: a missing name, or no folder any
//               more (ERROR_DIRECTORY: a file, a
//               link or a mount point now)        -> Gone
//               anything else                     -> Unreadable
//   ReadStartFolder: ERROR_DIRECTORY              -> NotAFolder
//                    a missing name               -> NoSuchFolder
//                    anything else                -> Unreadable
//   RemoveFolder: ERROR_DIR_NOT_EMPTY, ERROR_FILE_READ_ONLY,
//                 ERROR_BUSY (a mount point)      -> KeptByRules
//                 a missing name, ERROR_DIRECTORY -> Gone
//                 anything else                   -> Refused
TOutcome Triage(TAct act, DWORD error) {
    if (error == 0)
        return TOutcome::Done;
    if (error == ERROR_OPERATION_ABORTED)
        return TOutcome::Stopped;
    switch (act) {
    case TAct::LookAtFile:
        return NamesNothing(error) ? TOutcome::Gone : TOutcome::Unreadable;
    case TAct::DeleteFile:
        return NamesNothing(error) ? TOutcome::Gone : TOutcome::Refused;
    case TAct::ReadFolder:
        return NamesNothing(error) || error == ERROR_DIRECTORY ? TOutcome::Gone
                                                               : TOutcome::Unreadable;
    case TAct::ReadStartFolder:
        if (error == ERROR_DIRECTORY)
            return TOutcome::NotAFolder;
        return NamesNothing(error) ? TOutcome::NoSuchFolder : TOutcome::Unreadable;
    case TAct::RemoveFolder:
        if (error == ERROR_DIR_NOT_EMPTY || error == ERROR_FILE_READ_ONLY || error == ERROR_BUSY)
            return TOutcome::KeptByRules;
        return NamesNothing(error) || error == ERROR_DIRECTORY ? TOutcome::Gone : TOutcome::Refused;
    }
    return TOutcome::Refused;
}

bool IsReported(TOutcome outcome) {
    switch (outcome) {
    case TOutcome::Done:
    case TOutcome::Gone:
    case TOutcome::KeptByRules:
    case TOutcome::Stopped:
        return false;
    case TOutcome::Refused:
    case TOutcome::Unreadable:
    case TOutcome::NotAFolder:
    case TOutcome::NoSuchFolder:
        return true;
    }
    return true;
}

bool MeansNothingRan(TOutcome outcome) {
    return outcome == TOutcome::NotAFolder || outcome == TOutcome::NoSuchFolder;
}
