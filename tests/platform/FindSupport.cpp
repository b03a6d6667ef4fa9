// Whole directory searches and deletions as values, for the platform tests.
#include "FindSupport.h"

#include <algorithm>

#ifndef _WIN32
#include "posix/folder_reading.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#endif

namespace platformtest {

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
    listing.endError = GetLastError();
    FindClose(search);
    return listing;
}

#ifndef _WIN32
// What two listings of an unchanged folder, one after the other, must both
// say. A listing looks through a link to tell whether it leads to a folder,
// which reads the link and stamps its access time; and ".." is the folder
// above, which other work may change meanwhile: those times are left out.
bool SameFound(const Found& a, const Found& b) {
    const bool parent = a.name == "..";
    const bool link = a.reparseTag == IO_REPARSE_TAG_SYMLINK;
    return a.name == b.name && a.attributes == b.attributes && a.size == b.size &&
           (parent || a.writeTicks == b.writeTicks) &&
           (parent || link || a.accessTicks == b.accessTicks) &&
           a.alternateName == b.alternateName && a.reparseTag == b.reparseTag;
}

bool SameListing(const Listing& a, const Listing& b) {
    return a.opened == b.opened && a.firstError == b.firstError && a.endError == b.endError &&
           std::equal(a.entries.begin(), a.entries.end(), b.entries.begin(), b.entries.end(),
                      SameFound);
}

std::string Describe(const Listing& listing) {
    std::string text = "opened " + std::to_string(listing.opened) + ", errors " +
                       std::to_string(listing.firstError) + "/" + std::to_string(listing.endError) +
                       ":";
    for (const Found& found : listing.entries)
        text += " [" + found.name + " " + std::to_string(found.attributes) + " " +
                std::to_string(found.size) + " w" + std::to_string(found.writeTicks) + " a" +
                std::to_string(found.accessTicks) + " " + found.alternateName + " " +
                std::to_string(found.reparseTag) + "]";
    return text;
}

std::string FolderOf(const std::string& pattern) {
    const std::size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
}

#endif

// With SNIPWOOD_TEST_KEPT_NAMES set (CTest runs the listing suites a second
// time so), every listing is taken from kept names where it can be: first a
// listing of the same folder for a name that nothing has reads the folder to
// its end, with every folder counted as settled, and keeps its names without
// looking at any entry; then the listing asked for, from those names, is the
// one returned; and a listing by a new read right after must say the same.
template <class List> Listing Listed(const std::string& pattern, List list) {
#ifdef _WIN32
    (void)pattern;
    return list();
#else
    static const bool kept = std::getenv("SNIPWOOD_TEST_KEPT_NAMES") != nullptr;
    if (!kept)
        return list();
    const std::string folder = FolderOf(pattern);
    posix::ForgetKeptReadingForTests();
    posix::SettleAtOnceForTests(true);
    const unsigned long before = posix::FolderReadsForTests();
    WIN32_FIND_DATAA data;
    const HANDLE none = FindFirstFileA((folder + "*\x01\x02no such name").c_str(), &data);
    const bool primed = none == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND &&
                        posix::FolderReadsForTests() == before + 1;
    if (none != INVALID_HANDLE_VALUE)
        FindClose(none);
    posix::SettleAtOnceForTests(false);
    const unsigned long afterPriming = posix::FolderReadsForTests();
    Listing fromKept = list();
    const unsigned long afterKept = posix::FolderReadsForTests();
    posix::ForgetKeptReadingForTests();
    const Listing fromRead = list();
    posix::ForgetKeptReadingForTests();
    if (primed && KeepsFolderNames(folder)) {
        EXPECT_EQ(afterKept, afterPriming) << pattern << ": the folder was read again";
    }
    EXPECT_TRUE(SameListing(fromKept, fromRead))
        << pattern << ": the kept names list otherwise\n  kept: " << Describe(fromKept)
        << "\n  read: " << Describe(fromRead);
    return fromKept;
#endif
}

} // namespace

#ifndef _WIN32
bool KeepsFolderNames(const std::string& path) {
    struct statfs fs;
    if (statfs(path.c_str(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == EXT4_SUPER_MAGIC || type == XFS_SUPER_MAGIC || type == BTRFS_SUPER_MAGIC ||
           type == TMPFS_MAGIC;
}
#endif

std::vector<std::string> Listing::SortedNames() const {
    std::vector<std::string> names;
    for (const Found& found : entries)
        names.push_back(found.name);
    std::sort(names.begin(), names.end());
    return names;
}

const Found* Listing::Entry(const std::string& name) const {
    for (const Found& found : entries)
        if (found.name == name)
            return &found;
    return nullptr;
}

Listing FindAll(const std::string& pattern) {
    return Listed(pattern, [&pattern] {
        WIN32_FIND_DATAA data = {};
        SetLastError(0);
        return Collect(FindFirstFileA(pattern.c_str(), &data), data);
    });
}

Listing FindAllEx(const std::string& pattern, FINDEX_INFO_LEVELS level, FINDEX_SEARCH_OPS op) {
    return Listed(pattern, [&] {
        WIN32_FIND_DATAA data = {};
        SetLastError(0);
        return Collect(FindFirstFileExA(pattern.c_str(), level, &data, op, nullptr, 0), data);
    });
}

Outcome Delete(const std::string& path) {
    SetLastError(0);
    const BOOL result = DeleteFileA(path.c_str());
    return {result, result ? 0 : GetLastError()};
}

Outcome Remove(const std::string& path) {
    SetLastError(0);
    const BOOL result = RemoveDirectoryA(path.c_str());
    return {result, result ? 0 : GetLastError()};
}

} // namespace platformtest
