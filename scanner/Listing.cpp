// The listing sink of the tree scanner; see Listing.h.
#include "Listing.h"

#include "vcl/SysUtils.h"
#include "win32.h"

#include <cstdint>
#include <cstring>

namespace {

// The volume-label bit of old FAT directory entries.
constexpr DWORD VolumeLabelAttribute = 0x8;

// The place of a file that the listing gave a name alone of.
constexpr uint32_t NotListed = 0xffffffffu;

std::string FolderExtra(const walk::ListedEntry& entry) {
    std::string extra(reinterpret_cast<const char*>(&entry.identity), sizeof(walk::Identity));
#ifdef _WIN32
    extra.append(reinterpret_cast<const char*>(entry.name.data()),
                 entry.name.size() * sizeof(walk::NameChar));
#endif
    return extra;
}

std::string FileExtra(const walk::ListedEntry& entry, uint32_t place) {
    std::string extra(reinterpret_cast<const char*>(&place), sizeof place);
#ifdef _WIN32
    extra.append(reinterpret_cast<const char*>(entry.name.data()),
                 entry.name.size() * sizeof(walk::NameChar));
#else
    (void)entry;
#endif
    return extra;
}

TFileCandidate FromListing(const walk::ListedEntry& entry) {
    TFileCandidate file;
    file.attributes = entry.attributes;
    file.size = entry.size;
    file.lastWrite = entry.lastWrite;
    file.creation = entry.creation;
    file.lastAccess = entry.lastAccess;
    // A listing gives zeros for a creation time that the file system keeps
    // none of.
    file.creationKnown = entry.creation.dwLowDateTime != 0 || entry.creation.dwHighDateTime != 0;
    return file;
}

} // namespace

WalkMask MakeMask(const std::string& mask) {
#ifdef _WIN32
    return WalkMask(walk::NameFromShown(mask));
#else
    return WalkMask(mask);
#endif
}

walk::Identity FolderIdentityIn(std::string_view extra) {
    walk::Identity identity;
    std::memcpy(&identity, extra.data(), sizeof identity);
    return identity;
}

void SystemName(std::string_view shown, std::string_view extra, std::size_t skip,
                walk::Name& name) {
#ifdef _WIN32
    (void)shown;
    name.resize((extra.size() - skip) / sizeof(walk::NameChar));
    std::memcpy(name.data(), extra.data() + skip, name.size() * sizeof(walk::NameChar));
#else
    (void)extra;
    (void)skip;
    name.assign(shown);
#endif
}

void TListing::Take(void* context, const walk::ListedEntry& entry) {
    static_cast<TListing*>(context)->TakeEntry(entry);
}

// The name shown, made only for an entry that is kept: on Windows it is a
// conversion from UTF-16, which most names of a large folder, matching no
// mask, never need.
std::string_view TListing::ShownName(const walk::ListedEntry& entry) {
#ifdef _WIN32
    FShown = walk::ShownName(entry.name);
    return FShown;
#else
    return entry.name; // the bytes as they are
#endif
}

void TListing::TakeEntry(const walk::ListedEntry& entry) {
    const DWORD attributes = entry.attributes;
    // The long name alone, as for the masks.
    for (const WalkMask& exclusion : *FRules.exclusions)
        if (exclusion.Matches(entry.name))
            return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!FRules.subfoldersToo)
            return;
        if (attributes & (FILE_ATTRIBUTE_SYSTEM | VolumeLabelAttribute))
            return;
        if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !FRules.hiddenFolders)
            return;
        // A folder that is a link (a symbolic link or a junction) or a
        // mount point leads out of the tree the user named: never entered.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || entry.kind != walk::EntryKind::Folder)
            return;
        const std::string_view shown = ShownName(entry);
        FSubfolders.AddFolder(shown.data(), shown.size(), vcl::PathDelimiter, FolderExtra(entry));
        return;
    }
    // A link that counts as a file is one; a device, a pipe is none.
    if (entry.kind != walk::EntryKind::File && entry.kind != walk::EntryKind::Link)
        return;
    if (attributes & VolumeLabelAttribute)
        return;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !FRules.hiddenFiles)
        return;
    // The long name only, and once however many masks match it.
    for (const WalkMask& mask : *FRules.masks) {
        if (mask.Matches(entry.name)) {
            const std::string_view shown = ShownName(entry);
            uint32_t place = NotListed;
            if (entry.detailed) {
                place = static_cast<uint32_t>(FListed.size());
                FListed.push_back(FromListing(entry));
            }
            // What the listing said of the file is its candidate's.
            FFiles.Add(shown.data(), shown.size(), 0, 0, FILETIME{}, FileExtra(entry, place));
            FDetailed = FDetailed && entry.detailed;
            return;
        }
    }
}

std::vector<TFileCandidate> TListing::SortedCandidates() const {
    std::vector<TFileCandidate> sorted(FFiles.Count());
    for (std::size_t index = 0; index < sorted.size(); ++index) {
        uint32_t place = NotListed;
        std::memcpy(&place, FFiles.Extra(index).data(), sizeof place);
        if (place != NotListed)
            sorted[index] = FListed[place];
    }
    return sorted;
}
