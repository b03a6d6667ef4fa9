// The tree scanner; see TreeScan.h.
//
// Each folder is listed completely, and every search handle closed, before
// the first event of that folder fires, so no handle is open while a handler
// runs and at most one is open at any time. Lists are collected first and
// then sorted in one go, which costs O(n log n) for a folder of n entries.
#include "TreeScan.h"

#include "FindHandle.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include <cstring>
#include <memory>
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

// Packs what a file's entry in a list carries: the low half of its size
// and, above it, its attributes.
int64_t FileValue(const WIN32_FIND_DATAA& entry) {
    return static_cast<int64_t>((static_cast<uint64_t>(entry.dwFileAttributes) << 32) |
                                entry.nFileSizeLow);
}

HANDLE FindFolders(const std::string& pattern, WIN32_FIND_DATAA& data) {
    // Asking for folders only lets the file system skip the files; it is a
    // hint, the attributes are still checked. Systems that do not know the
    // basic information level get the plain search.
    HANDLE handle = FindFirstFileExA(pattern.c_str(), FindExInfoBasic, &data,
                                     FindExSearchLimitToDirectories, nullptr, 0);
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

std::unique_ptr<vcl::TStringList> NewEntryList() {
    auto list = std::make_unique<vcl::TStringList>();
    list->SetSorted(true);
    list->SetDuplicates(vcl::TDuplicates::dupIgnore);
    // Names that differ only in letter case are different entries where the
    // file system says so; only exact repeats collapse.
    list->SetCaseTieBreak(true);
    return list;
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
    FErrorCode = 0;
    if (FInitialDirectory.empty())
        FInitialDirectory = CurrentDirectory();
    // A current directory that cannot be read (removed, or too long for the
    // 8-bit API) leaves no start folder: normalised, the empty path would
    // name the root of the drive (of the file system on Linux).
    if (!FInitialDirectory.empty()) {
        FInitialDirectory = vcl::IncludeTrailingPathDelimiter(FInitialDirectory);
        const std::string start = FInitialDirectory;
        ScanDirectory(start);
    }
    FSearchInProgress = false;
    Fire(OnSearchDone);
}

void TTreeScanner::ScanDirectory(const std::string& folder) {
    if (vcl::Application != nullptr)
        vcl::Application->ProcessMessages();
    FDirectoryFound = folder;
    Fire(OnDirectoryFound);
    FFileSize = 0;
    FFileFound = folder;

    auto subfolders = NewEntryList();
    WIN32_FIND_DATAA data;
    DWORD listingError = 0;
    auto noteError = [&listingError](DWORD error) {
        if (listingError == 0)
            listingError = error;
    };
    if (FRecursive) {
        std::vector<vcl::TStringList::Item> found;
        const bool hiddenToo = FFindHiddenFolders;
        noteError(ListEntries(
            FindFolders(folder + "*.*", data), data, [&](const WIN32_FIND_DATAA& entry) {
                const DWORD attributes = entry.dwFileAttributes;
                if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || IsDotEntry(entry.cFileName))
                    return;
                if (attributes & (FILE_ATTRIBUTE_SYSTEM | VolumeLabelAttribute))
                    return;
                if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !hiddenToo)
                    return;
                // A folder that is a link (a symbolic link or a junction) leads out
                // of the tree the user named: it is never entered.
                if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    return;
                found.push_back({folder + entry.cFileName + vcl::PathDelimiter, 0});
            }));
        subfolders->AddAll(std::move(found));
    }

    {
        auto files = NewEntryList();
        std::vector<vcl::TStringList::Item> found;
        const bool hiddenToo = FFindHiddenFiles;
        for (int index = 0; index < FMaskList->Count(); ++index) {
            const std::string& mask = FMaskList->Strings(index);
            if (mask.empty() || !IsFolderLocalMask(mask))
                continue;
            noteError(ListEntries(FindFirstFileA((folder + mask).c_str(), &data), data,
                                  [&](const WIN32_FIND_DATAA& entry) {
                                      const DWORD attributes = entry.dwFileAttributes;
                                      if (attributes &
                                          (FILE_ATTRIBUTE_DIRECTORY | VolumeLabelAttribute))
                                          return;
                                      if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !hiddenToo)
                                          return;
                                      found.push_back({folder + entry.cFileName, FileValue(entry)});
                                  }));
        }
        files->AddAll(std::move(found));

        if (listingError != 0) {
            FFileFound = folder;
            FErrorCode = listingError;
            Fire(OnDirectoryError);
        }
        for (const auto& item : files->Items()) {
            FFileFound = item.text;
            FFileSize = static_cast<int32_t>(item.value & 0xFFFFFFFF);
            FFileAttributes = static_cast<uint32_t>(static_cast<uint64_t>(item.value) >> 32);
            Fire(OnFileFound);
        }
    }
    FFileSize = 0;
    FFileAttributes = 0;

    for (const auto& item : subfolders->Items()) {
        if (FRecursive) {
            ScanDirectory(item.text);
        } else {
            FFileFound = item.text;
            Fire(OnDirectoryFound);
        }
    }
    subfolders.reset();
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
