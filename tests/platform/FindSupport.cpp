// Whole directory searches and deletions as values, for the platform tests.
#include "FindSupport.h"

#include <algorithm>

namespace platformtest {

// The high half is widened to 64 bits before the shift, since shifting a 32-bit DWORD by 32 is
// undefined. A high half of 1 and a low half of 2 give 4294967298.
uint64_t Ticks(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

namespace {

Found FromData(const WIN32_FIND_DATAA& data) {
    Found found;
    found.name = data.cFileName;
    found.attributes = data.dwFileAttributes;
    found.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    found.writeTicks = Ticks(data.ftLastWriteTime);
    found.accessTicks = Ticks(data.ftLastAccessTime);
    found.alternateName = data.cAlternateFileName;
    found.reparseTag = data.dwReserved0;
    return found;
}

// Takes a search already begun: FindFirstFile* has put the first entry in `data`, so the loop
// stores before it asks for the next.
Listing Collect(HANDLE search, WIN32_FIND_DATAA& data) {
    Listing listing;
    if (search == INVALID_HANDLE_VALUE) {
        listing.firstError = GetLastError();
        return listing;
    }
    listing.opened = true;
    do {
        listing.entries.push_back(FromData(data));
    } while (FindNextFileA(search, &data));
    // Read before FindClose, which may set an error of its own. A search that ran to its end
    // leaves ERROR_NO_MORE_FILES here.
    listing.endError = GetLastError();
    FindClose(search);
    return listing;
}

} // namespace

std::vector<std::string> Listing::SortedNames() const {
    std::vector<std::string> names;
    for (const Found& found : entries)
        names.push_back(found.name);
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer leads into `entries`, so it lasts no longer than this Listing stays alive and
// unchanged. Names compare exactly, case included.
const Found* Listing::Entry(const std::string& name) const {
    for (const Found& found : entries)
        if (found.name == name)
            return &found;
    return nullptr;
}

Listing FindAll(const std::string& pattern) {
    WIN32_FIND_DATAA data = {};
    SetLastError(0);
    return Collect(FindFirstFileA(pattern.c_str(), &data), data);
}

Listing FindAllEx(const std::string& pattern, FINDEX_INFO_LEVELS level, FINDEX_SEARCH_OPS op) {
    WIN32_FIND_DATAA data = {};
    SetLastError(0);
    return Collect(FindFirstFileExA(pattern.c_str(), level, &data, op, nullptr, 0), data);
}

Outcome Delete(const std::string& path) {
    SetLastError(0);
    const BOOL result = DeleteFileA(path.c_str());
    // The error is read on failure alone; a success reports 0 whatever the call left behind.
    return {result, result ? 0 : GetLastError()};
}

Outcome Remove(const std::string& path) {
    SetLastError(0);
    const BOOL result = RemoveDirectoryA(path.c_str());
    return {result, result ? 0 : GetLastError()};
}

} // namespace platformtest
