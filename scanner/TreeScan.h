// TTreeScanner: a non-visual component that walks a folder tree depth-first
// and reports, through events, each folder, its matching files in sorted
// order, each subfolder walked the same way, and the folder as finished; and
// a folder that the system would not list. It changes nothing on disk itself.
#pragma once

#include "vcl/Classes.h"
#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wildcard {
class NameMask;
}

class TTreeScanner : public vcl::TComponent {
  public:
    explicit TTreeScanner(vcl::TComponent* AOwner);
    ~TTreeScanner() override;

    vcl::TNotifyEvent OnDirectoryFound;
    vcl::TNotifyEvent OnDirectoryDone;
    vcl::TNotifyEvent OnSearchDone;
    vcl::TNotifyEvent OnFileFound;
    // A listing of a folder failed for another reason than finding nothing
    // (the folder is missing, is no folder, may not be read): fires once for
    // that folder, after its OnDirectoryFound and before its files, with
    // FileFound holding the folder and ErrorCode the system's error code.
    // The walk goes on with whatever could be listed.
    vcl::TNotifyEvent OnDirectoryError;

    const std::string& DirectoryFound() const { return FDirectoryFound; }
    const std::string& FileFound() const { return FFileFound; }
    // The low 32 bits of the size of the file just found, read as signed.
    int32_t FileSize() const { return FFileSize; }
    // The attributes of the file just found (FILE_ATTRIBUTE_READONLY...).
    uint32_t FileAttributes() const { return FFileAttributes; }
    // The last-write time (UTC) that the listing gave for the file just
    // found; zero at every other event. The file may have been written since.
    const FILETIME& FileLastWriteTime() const { return FFileLastWrite; }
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

    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool on) { FRecursive = on; }
    bool FindHiddenFiles() const { return FFindHiddenFiles; }
    void SetFindHiddenFiles(bool on) { FFindHiddenFiles = on; }
    bool FindHiddenFolders() const { return FFindHiddenFolders; }
    void SetFindHiddenFolders(bool on) { FFindHiddenFolders = on; }

    // One whole search; every event of it fires from inside this call.
    void Search();

    bool SetProperty(const std::string& name, const vcl::TPropertyValue& value) override;
    vcl::TNotifyEvent* EventSlot(const std::string& name) override;

  private:
    void ScanDirectory(const std::string& folder, const std::vector<wildcard::NameMask>& masks);
    void Fire(const vcl::TNotifyEvent& event) {
        if (event)
            event(this);
    }

    std::string FFileFound;
    int32_t FFileSize = 0;
    uint32_t FFileAttributes = 0;
    FILETIME FFileLastWrite{};
    uint32_t FErrorCode = 0;
    std::string FDirectoryFound;
    std::string FInitialDirectory;
    vcl::TStringList* FMaskList;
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
