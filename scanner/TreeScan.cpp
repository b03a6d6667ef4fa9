// The tree scanner; see TreeScan.h.
//
// Each folder is listed completely, and every search handle closed, before
// the first event of that folder fires, so no handle is open while a handler
// runs and at most one is open at any time. Lists are collected first and
// then sorted in one go, which costs O(n log n) for a folder of n entries.
// A folder's lists hold names only, each followed by its sort key in one
// block, with a 32-byte record per entry (the key's head, the place of the
// name, attributes, size, listed time): about 75 bytes per listed entry at
// the peak of the sort, with the sort's buffer of half the records
// (measured: 55 MB at the peak for the 667,000 matching files of a folder of
// a million, 6 MB of it the program's own), where a path string and a list
// item per file cost several times that.
#include "TreeScan.h"

#include "FindHandle.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include <algorithm>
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

// The entries one folder's listings found: their names in one block and a
// small record each, in the order of a sorted string list that ignores case
// but tells names apart by their exact bytes where the file system does.
//
// Each name is followed in the block by its sort key, and a record carries
// the key's first eight bytes as a number. Most comparisons of a sort are
// settled by those numbers alone, without touching the block; the rest by
// the keys; only names whose keys are equal (the same name in another case,
// or twice) need the list comparison itself. A comparison of two names by
// the system costs some hundred instructions, and a sort of n names makes
// n log n of them, where the keys cost one call per name.
class TEntryList {
  public:
    void Add(const char* name, std::size_t length, uint32_t attributes, uint32_t sizeLow,
             const FILETIME& lastWrite) {
        const std::size_t offset = FNames.size();
        FNames.append(name, length);
        const std::size_t keyLength = vcl::AppendListSortKey(FNames, name, length);
        FRecords.push_back({Head(offset + length, keyLength), Place(offset, length, keyLength),
                            attributes, sizeLow, lastWrite});
    }
    // Adds `name` with a final `delimiter`: folders sort as their paths do.
    void AddFolder(const char* name, std::size_t length, char delimiter) {
        char path[MAX_PATH + 1];
        std::memcpy(path, name, length);
        path[length] = delimiter;
        Add(path, length + 1, 0, 0, FILETIME{});
    }

    // Sorts the entries; of byte-identical names (a file two masks match)
    // one stays, with what the last listing said of it.
    void Sort() {
        // Stable, so the last one found is the last of its run; and a merge
        // sort stays within its range whatever the locale's comparison says.
        std::stable_sort(FRecords.begin(), FRecords.end(),
                         [this](const Record& a, const Record& b) { return Compare(a, b) < 0; });
        std::size_t kept = 0;
        for (std::size_t index = 0; index < FRecords.size(); ++index) {
            if (kept > 0 && Compare(FRecords[kept - 1], FRecords[index]) == 0) {
                FRecords[kept - 1] = FRecords[index]; // the same bytes: the later listing's word
            } else {
                FRecords[kept++] = FRecords[index];
            }
        }
        FRecords.resize(kept);
    }

    std::size_t Count() const { return FRecords.size(); }
    std::string_view Name(std::size_t index) const {
        const Record& record = FRecords[index];
        return std::string_view(FNames.data() + record.Offset(), record.NameLength());
    }
    uint32_t Attributes(std::size_t index) const { return FRecords[index].attributes; }
    uint32_t SizeLow(std::size_t index) const { return FRecords[index].sizeLow; }
    const FILETIME& LastWrite(std::size_t index) const { return FRecords[index].lastWrite; }

  private:
    // Names are shorter than MAX_PATH, with room to spare in 12 bits; a key
    // longer than 12 bits allow is kept only in part, and names whose kept
    // parts are equal go to the list comparison. 40 bits of offset hold a
    // block of a terabyte.
    static constexpr unsigned LengthBits = 12;
    static constexpr std::size_t LengthMask = (std::size_t{1} << LengthBits) - 1;
    static constexpr std::size_t HeadBytes = 8;
    struct Record {
        uint64_t head;  // the first bytes of the key, the first one highest
        uint64_t place; // offset in the block, the name's length, the key's length
        uint32_t attributes;
        uint32_t sizeLow;
        FILETIME lastWrite;
        std::size_t Offset() const { return static_cast<std::size_t>(place >> (2 * LengthBits)); }
        std::size_t NameLength() const {
            return static_cast<std::size_t>(place >> LengthBits) & LengthMask;
        }
        std::size_t KeyLength() const { return static_cast<std::size_t>(place) & LengthMask; }
    };
    // 64 bits wide also where std::size_t has 32.
    static uint64_t Place(std::size_t offset, std::size_t nameLength, std::size_t keyLength) {
        return static_cast<uint64_t>(offset) << (2 * LengthBits) |
               static_cast<uint64_t>(nameLength) << LengthBits | std::min(keyLength, LengthMask);
    }
    // The key's first bytes, zeros after a shorter key: heads that differ
    // order as the keys do.
    uint64_t Head(std::size_t keyOffset, std::size_t keyLength) const {
        const auto* key = reinterpret_cast<const unsigned char*>(FNames.data() + keyOffset);
        uint64_t head = 0;
        for (std::size_t index = 0; index < HeadBytes; ++index)
            head = head << 8 | (index < keyLength ? key[index] : 0u);
        return head;
    }

    // The list's order: by the keys, a shorter key first where one begins the
    // other, and names with equal keys by the list comparison.
    int Compare(const Record& a, const Record& b) const {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        const std::size_t aLength = a.KeyLength();
        const std::size_t bLength = b.KeyLength();
        const std::size_t common = std::min(aLength, bLength);
        if (common > HeadBytes) {
            const char* names = FNames.data();
            const int order =
                std::memcmp(names + a.Offset() + a.NameLength() + HeadBytes,
                            names + b.Offset() + b.NameLength() + HeadBytes, common - HeadBytes);
            if (order != 0)
                return order;
        }
        if (aLength != bLength)
            return aLength < bLength ? -1 : 1;
        return vcl::CompareListTexts(FNames.data() + a.Offset(), a.NameLength(),
                                     FNames.data() + b.Offset(), b.NameLength(), true);
    }

    std::string FNames;
    std::vector<Record> FRecords;
};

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

    TEntryList subfolders;
    WIN32_FIND_DATAA data;
    DWORD listingError = 0;
    auto noteError = [&listingError](DWORD error) {
        if (listingError == 0)
            listingError = error;
    };
    if (FRecursive) {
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
                subfolders.AddFolder(entry.cFileName, std::strlen(entry.cFileName),
                                     vcl::PathDelimiter);
            }));
        subfolders.Sort();
    }

    {
        TEntryList files;
        const bool hiddenToo = FFindHiddenFiles;
        auto takeFile = [&](const WIN32_FIND_DATAA& entry) {
            const DWORD attributes = entry.dwFileAttributes;
            if (attributes & (FILE_ATTRIBUTE_DIRECTORY | VolumeLabelAttribute))
                return;
            if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !hiddenToo)
                return;
            files.Add(entry.cFileName, std::strlen(entry.cFileName), attributes, entry.nFileSizeLow,
                      entry.ftLastWriteTime);
        };
        for (int index = 0; index < FMaskList->Count(); ++index) {
            const std::string& mask = FMaskList->Strings(index);
            if (mask.empty() || !IsFolderLocalMask(mask))
                continue;
            noteError(ListEntries(FindFirstFileA((folder + mask).c_str(), &data), data, takeFile));
        }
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
            ScanDirectory(subfolder);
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
