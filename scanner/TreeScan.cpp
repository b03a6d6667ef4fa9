// The tree scanner; see TreeScan.h.
//
// Each folder is listed once, completely, and its search handle closed
// before the first event of that folder fires, so no handle is open while a
// handler runs and at most one is open at any time. The listing gives the
// subfolders, and the files whose long names match a mask: the scanner
// matches every name itself (platform/Wildcard.h), because the system's own
// search by a mask also matches the short 8.3 names it makes for long ones,
// so that "*.log" would take f.logx (F~1.LOG) and "*.htm" page.html.
//
// Lists are collected first and then sorted in one go, which costs
// O(n log n) for a folder of n entries (TEntryList, about 75 bytes per
// listed entry at the peak of the sort: measured 55 MB for the 667,000
// matching files of a folder of a million, 6 MB of it the program's own),
// where a path string and a list item per file cost several times that.
#include "TreeScan.h"

#include "EntryList.h"
#include "FindHandle.h"
#include "Wildcard.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The volume-label bit of old FAT directory entries.
constexpr DWORD VolumeLabelAttribute = 0x8;

bool IsDotEntry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Whether a failed search only means that there was nothing (more) to find.
bool FoundNothingMore(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES;
}

// Passes every entry of a search to `take`. Returns 0, or the error code
// when the system refused the listing or broke it off.
template <class Take> DWORD ListEntries(HANDLE first, WIN32_FIND_DATAA& data, Take take) {
    if (first == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return FoundNothingMore(error) ? 0 : error;
    }
    TFindHandle search(first);
    do {
        take(data);
    } while (FindNextFileA(search.Get(), &data));
    const DWORD error = GetLastError();
    return FoundNothingMore(error) ? 0 : error;
}

// A search of every entry of `folder` (one ending in a delimiter).
HANDLE ListFolder(const std::string& folder, WIN32_FIND_DATAA& data) {
    // The basic information level spares the system the short names, which
    // are never read. Systems that do not know it get the plain search.
    const std::string pattern = folder + "*";
    HANDLE handle = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)
        handle = FindFirstFileA(pattern.c_str(), &data);
    return handle;
}

// The process's current directory, however long; empty if it cannot be read.
// A buffer too small is answered with the size needed, and the directory may
// change between two calls, so ask until the answer fits.
std::string CurrentDirectory() {
    std::string buffer(MAX_PATH + 1, '\0');
    for (;;) {
        const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

} // namespace

bool IsFolderLocalMask(const std::string& mask) {
    if (mask == "." || mask == "..")
        return false;
#ifdef _WIN32
    return mask.find_first_of("\\/") == std::string::npos;
#else
    return mask.find('/') == std::string::npos;
#endif
}

TTreeScanner::TTreeScanner(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FMaskList(new vcl::TStringList) {
    FMaskList->SetSorted(true);
    FMaskList->SetDuplicates(vcl::TDuplicates::dupIgnore);
}

TTreeScanner::~TTreeScanner() {
    delete FMaskList;
}

std::string TTreeScanner::FileMask() const {
    return FMaskList->Count() == 0 ? std::string() : FMaskList->Strings(0);
}

void TTreeScanner::SetFileMask(const std::string& mask) {
    if (FSearchInProgress)
        return;
    FMaskList->Clear();
    FMaskList->Add(mask);
}

std::string TTreeScanner::FileMaskCommaText() const {
    return FMaskList->CommaText();
}

void TTreeScanner::SetFileMaskCommaText(const std::string& text) {
    if (FSearchInProgress)
        return;
    FMaskList->SetCommaText(text);
}

void TTreeScanner::Search() {
    FSearchInProgress = true;
    FFileFound.clear();
    FFileSize = 0;
    FFileAttributes = 0;
    FFileLastWrite = FILETIME{};
    FErrorCode = 0;
    if (FInitialDirectory.empty())
        FInitialDirectory = CurrentDirectory();
    // A current directory that cannot be read (removed, or too long for the
    // 8-bit API) leaves no start folder: normalised, the empty path would
    // name the root of the drive (of the file system on Linux).
    if (!FInitialDirectory.empty()) {
        FInitialDirectory = vcl::IncludeTrailingPathDelimiter(FInitialDirectory);
        const std::string start = FInitialDirectory;
        // The masks stay as they are while the search is in progress.
        std::vector<wildcard::NameMask> masks;
        for (int index = 0; index < FMaskList->Count(); ++index) {
            const std::string& mask = FMaskList->Strings(index);
            if (!mask.empty() && IsFolderLocalMask(mask))
                masks.emplace_back(mask);
        }
        ScanDirectory(start, masks);
    }
    FSearchInProgress = false;
    Fire(OnSearchDone);
}

void TTreeScanner::ScanDirectory(const std::string& folder,
                                 const std::vector<wildcard::NameMask>& masks) {
    if (vcl::Application != nullptr)
        vcl::Application->ProcessMessages();
    FDirectoryFound = folder;
    Fire(OnDirectoryFound);
    FFileSize = 0;
    FFileFound = folder;

    TEntryList subfolders;
    const bool subfoldersToo = FRecursive;
    // A folder with nothing to look for in it is not listed at all.
    if (subfoldersToo || !masks.empty()) {
        TEntryList files;
        const bool hiddenFiles = FFindHiddenFiles;
        const bool hiddenFolders = FFindHiddenFolders;
        auto take = [&](const WIN32_FIND_DATAA& entry) {
            const DWORD attributes = entry.dwFileAttributes;
            const char* name = entry.cFileName;
            if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!subfoldersToo || IsDotEntry(name))
                    return;
                if (attributes & (FILE_ATTRIBUTE_SYSTEM | VolumeLabelAttribute))
                    return;
                if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !hiddenFolders)
                    return;
                // A folder that is a link (a symbolic link or a junction)
                // leads out of the tree the user named: it is never entered.
                if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    return;
                subfolders.AddFolder(name, std::strlen(name), vcl::PathDelimiter);
                return;
            }
            if (attributes & VolumeLabelAttribute)
                return;
            if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !hiddenFiles)
                return;
            // The long name only (cFileName, never cAlternateFileName), and
            // once however many masks match it.
            const std::string_view longName(name);
            for (const wildcard::NameMask& mask : masks) {
                if (mask.Matches(longName)) {
                    files.Add(name, longName.size(), attributes, entry.nFileSizeLow,
                              entry.ftLastWriteTime);
                    return;
                }
            }
        };
        WIN32_FIND_DATAA data;
        const DWORD listingError = ListEntries(ListFolder(folder, data), data, take);
        subfolders.Sort();
        files.Sort();

        if (listingError != 0) {
            FFileFound = folder;
            FErrorCode = listingError;
            Fire(OnDirectoryError);
        }
        for (std::size_t index = 0; index < files.Count(); ++index) {
            FFileFound.assign(folder).append(files.Name(index));
            FFileSize = static_cast<int32_t>(files.SizeLow(index));
            FFileAttributes = files.Attributes(index);
            FFileLastWrite = files.LastWrite(index);
            Fire(OnFileFound);
        }
    }
    FFileSize = 0;
    FFileAttributes = 0;
    FFileLastWrite = FILETIME{};

    std::string subfolder;
    for (std::size_t index = 0; index < subfolders.Count(); ++index) {
        subfolder.assign(folder).append(subfolders.Name(index));
        if (FRecursive) {
            ScanDirectory(subfolder, masks);
        } else {
            FFileFound = subfolder;
            Fire(OnDirectoryFound);
        }
    }
    FFileFound = folder;
    Fire(OnDirectoryDone);
}

bool TTreeScanner::SetProperty(const std::string& name, const vcl::TPropertyValue& value) {
    using K = vcl::TPropertyValue::Kind;
    if (name == "InitialDirectory" && value.kind == K::String) {
        SetInitialDirectory(value.text);
    } else if (name == "FileMask" && value.kind == K::String) {
        SetFileMask(value.text);
    } else if (name == "FileMaskCommaText" && value.kind == K::String) {
        SetFileMaskCommaText(value.text);
    } else if (name == "Recursive" && value.kind == K::Boolean) {
        SetRecursive(value.boolean);
    } else if (name == "FindHiddenFiles" && value.kind == K::Boolean) {
        SetFindHiddenFiles(value.boolean);
    } else if (name == "FindHiddenFolders" && value.kind == K::Boolean) {
        SetFindHiddenFolders(value.boolean);
    } else {
        return vcl::TComponent::SetProperty(name, value);
    }
    return true;
}

vcl::TNotifyEvent* TTreeScanner::EventSlot(const std::string& name) {
    if (name == "OnDirectoryFound")
        return &OnDirectoryFound;
    if (name == "OnDirectoryDone")
        return &OnDirectoryDone;
    if (name == "OnSearchDone")
        return &OnSearchDone;
    if (name == "OnFileFound")
        return &OnFileFound;
    if (name == "OnDirectoryError")
        return &OnDirectoryError;
    return vcl::TComponent::EventSlot(name);
}

void TreeScanStartUp() {
    vcl::RegisterComponentClass<TTreeScanner>("TTreeScanner");
}

void TreeScanShutDown() {}
