// TTreeScanner: a non-visual component that walks a folder tree depth-first
// and reports, through events, each folder, its matching files in sorted
// order, each subfolder walked the same way, and the folder as finished; and
// a folder that the system would not list. It changes nothing on disk itself;
// a handler may act on the file or folder of its event through the scanner's
// held folders (LookAtFoundFile, DeleteFoundFile, RemoveDoneDirectory), never
// by a path that could have come to lead elsewhere.
//
// The walk is its own: a stack of levels, one per folder from the start
// down to the one being walked, and no recursion, so that any depth works;
// each level holds its folder's name, identity and the subfolders still to
// walk, and a bounded number of levels hold their folder open.
#pragma once

#include "FileIdentity.h"
#include "vcl/Classes.h"
#include "win32.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TTreeScanner : public vcl::TComponent {
  public:
    explicit TTreeScanner(vcl::TComponent* AOwner);
    ~TTreeScanner() override;

    vcl::TNotifyEvent OnDirectoryFound;
    vcl::TNotifyEvent OnDirectoryDone;
    vcl::TNotifyEvent OnSearchDone;
    vcl::TNotifyEvent OnFileFound;
    // A folder could not be opened or listed (it is missing, is no folder,
    // is a link or a mount point now, or is another folder than the one
    // listed, all of which give ERROR_PATH_NOT_FOUND below the start; or it
    // may not be read): fires once for that folder, after its
    // OnDirectoryFound and before its files, with FileFound holding the
    // folder and ErrorCode the system's error code.
    // The walk goes on with whatever could be listed.
    vcl::TNotifyEvent OnDirectoryError;

    const std::string& DirectoryFound() const { return FDirectoryFound; }
    const std::string& FileFound() const { return FFileFound; }
    // What the listing gave of the file just found: the low 32 bits of its
    // size, read as signed; its attributes (FILE_ATTRIBUTE_READONLY...); its
    // last-write time (UTC), zero at every other event, the file may have
    // been written since. Where the listing gives a name and kind alone (on
    // Linux), the first of these read during the event looks at the file
    // through its held folder, and that look gives all three; zeros when
    // the file is gone.
    int32_t FileSize() const {
        TakeDueLook();
        return FFileSize;
    }
    uint32_t FileAttributes() const {
        TakeDueLook();
        return FFileAttributes;
    }
    const FILETIME& FileLastWriteTime() const {
        TakeDueLook();
        return FFileLastWrite;
    }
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
    // (a hard link too) is kept; FoundFileIsKept tells a handler so. None
    // when empty. Assignments are ignored while a search is in progress.
    const std::optional<TFileIdentity>& KeptFile() const { return FKeptFile; }
    void SetKeptFile(const std::optional<TFileIdentity>& file);

    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool on) { FRecursive = on; }
    bool FindHiddenFiles() const { return FFindHiddenFiles; }
    void SetFindHiddenFiles(bool on) { FFindHiddenFiles = on; }
    bool FindHiddenFolders() const { return FFindHiddenFolders; }
    void SetFindHiddenFolders(bool on) { FFindHiddenFolders = on; }

    // One whole search; every event of it fires from inside this call.
    void Search();

    // During OnFileFound: reads the found file's last-write time afresh,
    // through its held folder, into `lastWrite`, for a decision on it. Where
    // the listing gave no time, the look that the event's first property
    // read made stands for the first of these (it was made for the decision
    // a moment before); the file then costs one status read in all. 0, or the system's
    // code (the file is gone, is no file any more...); ERROR_INVALID_FUNCTION
    // outside OnFileFound.
    DWORD LookAtFoundFile(FILETIME& lastWrite);
    // During OnFileFound, after a look (LookAtFoundFile, or on Linux the
    // first property read): whether the look found the kept file
    // (KeptFile); false without a look, and at every other event.
    bool FoundFileIsKept() const;
    // During OnFileFound, after LookAtFoundFile: deletes the file that look
    // saw, through its held folder, and nothing else (FolderWalk.h:
    // DeleteLookedFile). The look is used up; without one,
    // ERROR_INVALID_PARAMETER. The kept file is refused
    // (ERROR_ACCESS_DENIED) and stays.
    DWORD DeleteFoundFile();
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
    bool HoldLevel(std::size_t depth);
    void GiveBackAbove(std::size_t depth);
    // The look that the first property read makes where the listing gave
    // none: 0 when none was due or it was made, else why it could not be.
    DWORD TakeDueLook() const;
    // The found file looked at now, through its held folder.
    DWORD LookNow() const;
    void Fire(const vcl::TNotifyEvent& event) {
        if (event)
            event(this);
    }

    // The walk under way (TreeScan.cpp), only during Search.
    std::unique_ptr<TWalk> FWalk;
    // During a walk both hold the path of the folder being walked, or one of
    // its ancestors, as a prefix: they grow and shrink by one name at a time,
    // so that a path is never put together anew.
    std::string FFileFound;
    // Mutable: filled by the look that the first read of a property makes
    // where the listing gave none (TakeDueLook).
    mutable int32_t FFileSize = 0;
    mutable uint32_t FFileAttributes = 0;
    mutable FILETIME FFileLastWrite{};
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
};

// Whether a mask can only ever name entries of the folder it is applied to:
// no folder delimiter, and not "." or "..".
bool IsFolderLocalMask(const std::string& mask);

// Start-up work of the module: the class becomes known to form descriptions.
void TreeScanStartUp();
void TreeScanShutDown();
