// TTreeScanner: a non-visual component that walks a folder tree depth-first
// and reports, through events, each folder, its matching files in sorted
// order, each subfolder walked the same way, and the folder as finished; and
// a folder that the system would not list. Given the rules (SetSelection),
// it deletes the files they choose itself, ahead of the events, and each
// OnFileFound tells what it did; without them it changes nothing on disk
// itself, and a handler may act on the file of its event through the
// scanner's held folders (LookAtFoundFile, DeleteFoundFile). Either way a
// handler may remove a finished folder (RemoveDoneDirectory); nothing is
// ever reached by a path that could have come to lead elsewhere.
//
// The walk is its own: a stack of levels, one per folder from the start
// down to the one being walked, and no recursion, so that any depth works;
// each level holds its folder's name, identity and the subfolders still to
// walk, and a bounded number of levels hold their folder open.
#pragma once

#include "FileCandidate.h"
#include "FileIdentity.h"
#include "Selection.h"
#include "vcl/Classes.h"
#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace walk {
class FileLook;
}

class TTreeScanner;

// A look at the file of an OnFileFound, made for its deletion a moment
// before it (TTreeScanner::LookAtFoundFile): what it read, as values, and,
// where the system gives one, the handle through which the deletion reaches
// exactly the file looked at. A deletion consumes it (DeleteFoundFile), so
// that none can be written without a look. Move-only; an empty one holds
// no look.
class TFoundFileLook {
  public:
    TFoundFileLook();
    ~TFoundFileLook();
    TFoundFileLook(TFoundFileLook&& other) noexcept;
    TFoundFileLook& operator=(TFoundFileLook&& other) noexcept;
    TFoundFileLook(const TFoundFileLook&) = delete;
    TFoundFileLook& operator=(const TFoundFileLook&) = delete;

    // Whether it holds a look that a deletion can use.
    bool Taken() const;
    // What the look read; lookError tells why there is none.
    const TFileCandidate& Facts() const { return FFacts; }

  private:
    friend class TTreeScanner;
    std::unique_ptr<walk::FileLook> FLook;
    TFileCandidate FFacts;
    // The scanner and the file event it was made at (the scanner's count of
    // them): a look kept past its event deletes nothing at a later one.
    const TTreeScanner* FScanner = nullptr;
    uint64_t FEvent = 0;
};

// What the walk did with a matching file when it applies the rules itself
// (TTreeScanner::SetSelection), told at the file's OnFileFound, after it
// happened: a file's whole course is run ahead of its event, on the walk's
// calls in flight, and reported in the event's order.
enum class TFileStep : uint8_t {
    LookFailed,      // the first look failed: FoundFile().lookError
    Kept,            // the rules keep it on the first values: `verdict`
    FreshLookFailed, // chosen; the look just before its deletion failed: `error`
    KeptOnFreshLook, // chosen; the values of that look keep it: `freshVerdict`
    KeptAsLog,       // chosen; it is the kept file (KeptFile), which stays
    Chosen,          // chosen and passed the fresh look; a preview deletes nothing
    Deleted,         // deleted (or its deletion pending, FolderWalk.h)
    DeleteFailed,    // the deletion was refused: `error`
    Stopped,         // the walk was stopped (StopWalk) before it was dealt with
};

struct TFileResult {
    TFileStep step = TFileStep::Stopped;
    // The verdict on the first values (the listing's, or the look's).
    TVerdict verdict = TVerdict::KeepTimeUnread;
    // The verdict on the fresh look, for a file chosen on the first.
    TVerdict freshVerdict = TVerdict::KeepTimeUnread;
    // The system's code for FreshLookFailed and DeleteFailed; else 0.
    DWORD error = 0;
};

class TTreeScanner : public vcl::TComponent {
  public:
    explicit TTreeScanner(vcl::TComponent* AOwner);
    ~TTreeScanner() override;

    vcl::TNotifyEvent OnDirectoryFound;
    vcl::TNotifyEvent OnDirectoryDone;
    vcl::TNotifyEvent OnSearchDone;
    vcl::TNotifyEvent OnFileFound;
    // A folder could not be opened or listed: it is missing, is no folder
    // (ERROR_DIRECTORY: also a link or a mount point below the start), is
    // another folder than the one listed (ERROR_PATH_NOT_FOUND), could not
    // be entered although its parent still lists it as it was
    // (ERROR_CANT_ACCESS_FILE), or may not be read. Fires once for that
    // folder, after its OnDirectoryFound and before its files, with
    // FileFound holding the folder and ErrorCode the system's error code,
    // which Outcomes.h (ReadFolder, ReadStartFolder) tells the meaning of.
    // The walk goes on with whatever could be listed.
    vcl::TNotifyEvent OnDirectoryError;

    const std::string& DirectoryFound() const { return FDirectoryFound; }
    const std::string& FileFound() const { return FFileFound; }
    // During OnFileFound, what the walk read of the file just found, as
    // values that ask the system nothing: where the listing gives the
    // attributes, the size and the times (Windows), the listing's; where it
    // gives a name and kind alone (Linux), a look that the walk made through
    // the held folder just before the event (or, with LooksAtWholeFolders,
    // before the folder's first file event; with rules set, the look that
    // the file's task made, ahead of the event). A look that failed is told by
    // the candidate's lookError. Empty values at every other event.
    const TFileCandidate& FoundFile() const;
    // During OnFileFound, the matching files of the found file's folder in
    // the order they are reported, the found one at FoundFileIndex, where
    // the walk reads the whole folder before its first file event (a
    // detailed listing, or LooksAtWholeFolders); otherwise the found file
    // alone, at 0: a walk that reads each file at its own event keeps no
    // value per file of a folder. Empty at every other event.
    std::span<const TFileCandidate> FolderFiles() const;
    std::size_t FoundFileIndex() const;
    // During a folder's file events: its number, which no other folder of
    // the same search has; 0 at every other event.
    uint64_t FolderNumber() const;
    // The low 32 bits of the found file's size, read as signed (of
    // FoundFile); 0 at every other event.
    int32_t FileSize() const { return static_cast<int32_t>(FoundFile().size & 0xffffffffu); }
    // The error code of the last OnDirectoryError.
    uint32_t ErrorCode() const { return FErrorCode; }
    bool SearchInProgress() const { return FSearchInProgress; }

    const std::string& InitialDirectory() const { return FInitialDirectory; }
    void SetInitialDirectory(const std::string& folder) { FInitialDirectory = folder; }
    // The mask properties ignore assignments while a search is in progress.
    std::string FileMask() const;
    void SetFileMask(const std::string& mask);
    std::string FileMaskCommaText() const;
    void SetFileMaskCommaText(const std::string& text);
    // Name patterns, matched as the masks are, of the entries that the walk
    // leaves alone: a file whose name matches one is not reported, whatever
    // the masks say; a folder whose name matches one is not entered, so
    // nothing in it is reported and it is not reported itself. They are
    // tested against each entry's name within its folder, never against the
    // start folder's own. Assignments are ignored while a search is in
    // progress; a pattern that is empty or not local to a folder excludes
    // nothing.
    const std::vector<std::string>& Exclusions() const { return FExclusions; }
    void SetExclusions(const std::vector<std::string>& patterns);

    // The one file that the walk never deletes, whatever a handler asks:
    // the file that the run records itself in. Every name it is found under
    // (a hard link too) is kept; IsKeptFile tells a handler so. None
    // when empty. Assignments are ignored while a search is in progress.
    const std::optional<TFileIdentity>& KeptFile() const { return FKeptFile; }
    void SetKeptFile(const std::optional<TFileIdentity>& file);

    // A handler may change these three during a search, but for one with
    // rules set (SetSelection): a change counts from the next listing and
    // the next subfolder taken, and what was read ahead before it is read
    // again. With rules set the walk runs the courses of folders ahead of
    // their events, which a folder left out afterwards would leave
    // unreported: they keep their values for the search then.
    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool on) {
        if (!FixedForTheSearch())
            FRecursive = on;
    }
    bool FindHiddenFiles() const { return FFindHiddenFiles; }
    void SetFindHiddenFiles(bool on) {
        if (!FixedForTheSearch())
            FFindHiddenFiles = on;
    }
    bool FindHiddenFolders() const { return FFindHiddenFolders; }
    void SetFindHiddenFolders(bool on) {
        if (!FixedForTheSearch())
            FFindHiddenFolders = on;
    }
    // Whether every matching file of a folder is read before the folder's
    // first OnFileFound, for a handler that decides on a file by the others
    // of its folder (FolderFiles). Where the listing gives it all (Windows)
    // that costs nothing; else one look per file, and the look for a
    // deletion is then made anew at the file's event. Assignments are
    // ignored while a search is in progress.
    bool LooksAtWholeFolders() const { return FLooksAtWholeFolders; }
    void SetLooksAtWholeFolders(bool on);

    // One whole search; every event of it fires from inside this call.
    void Search();

    // The rules the walk applies itself, ahead of the events: with them set,
    // the walk looks at each matching file, decides, looks afresh at a file
    // chosen, decides again and deletes it (or, with DeletesChosen false,
    // only reports it chosen), and tells at each OnFileFound what it did
    // (FileResult); the handlers only report, and LookAtFoundFile and
    // DeleteFoundFile refuse (ERROR_INVALID_FUNCTION). Without them (empty,
    // after creation) the walk decides nothing and the handlers act as
    // those two calls allow. Assignments are ignored while a search is in
    // progress.
    const std::optional<TSelection>& Selection() const { return FSelection; }
    void SetSelection(const std::optional<TSelection>& selection);
    // Whether a file the rules choose is deleted (true, after creation) or
    // only reported as chosen (a preview). Ignored during a search.
    bool DeletesChosen() const { return FDeletesChosen; }
    void SetDeletesChosen(bool on);
    // How many calls to the system the walk may have in flight at once:
    // 1 (after creation) makes every call on the calling thread, one after
    // another; more lets the walk enter and list the next folders, and look
    // at and delete files, ahead of the events, that many calls at once (the
    // calling thread's among them), the events still in the same order.
    // Values are bounded to 1..MaxInFlight. Ignored during a search.
    static constexpr unsigned MaxInFlight = 256;
    unsigned InFlight() const { return FInFlight; }
    void SetInFlight(unsigned calls);
    // Stops the walk under way at once: no call is made after it (every one
    // is answered ERROR_OPERATION_ABORTED, as after a request to end), so
    // nothing more is deleted; what was done already is still reported, in
    // order. The window's close stops the walk so too. Safe from any
    // handler during a search; no effect outside one.
    void StopWalk();
    // During OnFileFound with a selection set: what the walk did with the
    // file (TFileResult). A default result at every other event.
    const TFileResult& FileResult() const;

    // During OnFileFound: a look at the found file made just now, through
    // its held folder, for a decision to delete it, into `look` (emptied
    // first). Where the walk looked at the file for this very event, that
    // look is handed over and the system is not asked again; else the file
    // is read afresh. 0, or the system's code (the file is gone, is no file
    // any more...; `look` empty, its Facts' lookError the code);
    // ERROR_INVALID_FUNCTION outside OnFileFound.
    DWORD LookAtFoundFile(TFoundFileLook& look);
    // Whether `look` saw the kept file (KeptFile); false for an empty look.
    bool IsKeptFile(const TFoundFileLook& look) const;
    // During OnFileFound: deletes the file that `look` saw, through its held
    // folder, and nothing else (FolderWalk.h: DeleteLookedFile); the look is
    // used up whatever the outcome. An empty look, or one made at another
    // event, is refused (ERROR_INVALID_PARAMETER); so is the kept file
    // (ERROR_ACCESS_DENIED), which stays. ERROR_INVALID_FUNCTION outside
    // OnFileFound.
    DWORD DeleteFoundFile(TFoundFileLook&& look);
    // During OnDirectoryDone: removes the finished folder when it is empty
    // and still the folder that was walked, through its parent's held
    // folder (FolderWalk.h: RemoveFolder, 0 only for a removal the system
    // carried out or holds pending; ERROR_DIR_NOT_EMPTY for a folder that
    // still holds something, whatever its mode; ERROR_FILE_READ_ONLY for an
    // empty read-only one, which the rules keep); the start folder, which
    // has none, by its path, with the same outcomes but the last: an empty
    // read-only start folder is refused as RemoveDirectory refuses it.
    DWORD RemoveDoneDirectory();
    // During OnDirectoryDone: whether the finished folder's OnDirectoryError
    // fired (it could not be entered or listed, wholly or in part); false at
    // every other event.
    bool DoneDirectoryUnread() const;

    bool SetProperty(const std::string& name, const vcl::TPropertyValue& value) override;
    vcl::TNotifyEvent* EventSlot(const std::string& name) override;

  private:
    struct TWalk;
    void Walk();
    void VisitFolder();
    DWORD EnterAndList();
    DWORD EnterLevel();
    DWORD ListLevel();
    void ReadAhead(std::string_view levelPath);
    void LookAtListedFiles();
    void ReportFiles();
    void ReportCourses();
    void DropFiles();
    template <class Deliver>
    void InOrder(void (*task)(void* context, std::size_t index), std::size_t count,
                 Deliver deliver);
    bool HoldLevel(std::size_t depth);
    void GiveBackAbove(std::size_t depth);
    // The seam's call before the look at the walk's file fileIndex of the
    // folder being visited, then the look.
    DWORD LookAtFileNow(walk::FileLook& look);
    bool FixedForTheSearch() const { return FSearchInProgress && FSelection.has_value(); }
    void Fire(const vcl::TNotifyEvent& event) {
        if (event)
            event(this);
    }

    // The walk under way (TreeScan.cpp), with every path buffer and every
    // look it holds; only during Search.
    std::unique_ptr<TWalk> FWalk;
    // The path of the file or folder of the current event (FileFound). During
    // a walk it holds the path of the folder being walked, or one of its
    // ancestors, as a prefix: it grows and shrinks by one name at a time, so
    // that a path is never put together anew; FDirectoryFound likewise.
    std::string FFileFound;
    uint32_t FErrorCode = 0;
    std::string FDirectoryFound;
    std::string FInitialDirectory;
    vcl::TStringList* FMaskList;
    std::vector<std::string> FExclusions;
    std::optional<TFileIdentity> FKeptFile;
    bool FSearchInProgress = false;
    bool FRecursive = true;
    bool FFindHiddenFiles = false;
    bool FFindHiddenFolders = false;
    bool FLooksAtWholeFolders = false;
    std::optional<TSelection> FSelection;
    bool FDeletesChosen = true;
    unsigned FInFlight = 1;
    // The file events of every search so far: the number of the current
    // one during OnFileFound (TFoundFileLook). Only rises.
    uint64_t FFileEvents = 0;
};

// Whether a mask can only ever name entries of the folder it is applied to:
// no folder delimiter, and not "." or "..".
bool IsFolderLocalMask(const std::string& mask);

// Start-up work of the module: the class becomes known to form descriptions.
void TreeScanStartUp();
void TreeScanShutDown();
