// Runs a whole directory search and keeps what it returned, so tests can
// compare listings and attributes as plain values; and the same for the
// outcome of a deletion.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platformtest {

struct Found {
    std::string name;
    DWORD attributes = 0;
    uint64_t size = 0;
    uint64_t writeTicks = 0;
    uint64_t accessTicks = 0;
    std::string alternateName;
    DWORD reparseTag = 0; // dwReserved0, for reparse points
};

struct Listing {
    bool opened = false;        // FindFirstFile* gave a handle
    DWORD firstError = 0;       // GetLastError when it did not
    DWORD endError = 0;         // GetLastError after the last FindNextFileA
    std::vector<Found> entries; // in the order returned
    std::vector<std::string> SortedNames() const;
    const Found* Entry(const std::string& name) const;
};

Listing FindAll(const std::string& pattern);
Listing FindAllEx(const std::string& pattern, FINDEX_INFO_LEVELS level, FINDEX_SEARCH_OPS op);

uint64_t Ticks(const FILETIME& time);

// What DeleteFileA or RemoveDirectoryA gave back, and the last error (0 on success).
struct Outcome {
    BOOL result;
    DWORD error;
};
Outcome Delete(const std::string& path);
Outcome Remove(const std::string& path);

} // namespace platformtest
