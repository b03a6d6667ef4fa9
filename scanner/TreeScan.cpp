// The tree scanner; see TreeScan.h.
//
// The walk goes through held folders (FolderWalk.h): the start is opened by
// its path, and every folder below it through its parent's held folder, by
// its one name, checked to be the folder its parent's listing showed. The
// path of a folder or file is put together only for the events, and then
// one name at a time (FFileFound, FDirectoryFound).
//
// Each folder is listed once, completely, before the first event of its
// files fires, so no listing is open while a handler runs. The listing gives the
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
#include "FolderWalk.h"
#include "WalkStep.h"
#include "Wildcard.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include <cstring>
#include <utility>
#include <deque>
#include <string_view>
#include <vector>

namespace {

// The volume-label bit of old FAT directory entries.
constexpr DWORD VolumeLabelAttribute = 0x8;

// A mask for the names as the walk lists them: bytes on Linux, caseless in
// ASCII; UTF-16 on Windows, caseless as the system has it.
#ifdef _WIN32
using WalkMask = wildcard::PatternW;
WalkMask MakeMask(const std::string& mask) {
    return WalkMask(walk::NameFromShown(mask));
}
#else
using WalkMask = wildcard::Pattern;
WalkMask MakeMask(const std::string& mask) {
    return WalkMask(mask);
}
#endif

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

void TTreeScanner::SetExclusions(const std::vector<std::string>& patterns) {
    if (FSearchInProgress)
        return;
    FExclusions = patterns;
}

void TTreeScanner::SetKeptFile(const std::optional<TFileIdentity>& file) {
    if (FSearchInProgress)
        return;
    FKeptFile = file;
}

// The walk under way: its levels, the masks, and what the handlers of the
// current event may act on.
struct TTreeScanner::TWalk {
    struct Level {
        // The folder's name within its parent, as the system takes it, and
        // the identity its parent's listing gave it (the start's: as opened).
        walk::Name name;
        walk::Identity identity;
        // Open while this level is among those held (KeepsHeld); given back
        // otherwise, and opened again from the nearest held level above it.
        walk::HeldFolder folder;
        // Could not be opened again as the same folder: nothing in it or
        // below it is reached any more.
        bool lost = false;
        // Its OnDirectoryError has fired: it could not be entered or listed,
        // wholly or in part (DoneDirectoryUnread).
        bool unread = false;
        // The length of the folder's path, with its final delimiter.
        std::size_t pathLength = 0;
        // The subfolders still to walk, in the list's order from `next` on;
        // the list is dropped once the last is taken, so that a level of a
        // deep chain costs its name and some two hundred bytes (measured:
        // 34 MB at the peak for a chain of 100,000, 6 MB of it any run's).
        TEntryList subfolders;
        std::size_t next = 0;
    };

    std::string start;
    // The masks that select files, and those that exclude entries.
    std::vector<WalkMask> masks;
    std::vector<WalkMask> exclusions;
    // The kept file, in the form a look gives (FolderWalk.h: FileLook::Id).
    std::optional<walk::Identity> kept;
    // A deque: a level stays where it is however deep the walk goes.
    std::deque<Level> levels;

    // During OnFileFound: the file's name as the system takes it, and its
    // look. Where the listing gave only names, the look is due until the
    // first read of a property makes it (`lookDue`); that look then stands
    // for the decision's (`lookForEvent`) until a handler takes it so.
    bool inFileEvent = false;
    walk::Name file;
    walk::FileLook look;
    bool lookDue = false;
    bool lookForEvent = false;
    // During OnDirectoryDone: the finished level is levels.back().
    bool inDoneEvent = false;
};

namespace {

// Levels this near the deepest one are all held; above them only a few, at
// wider and wider spacing (KeepsHeld).
constexpr std::size_t HeldNearTheBottom = 32;

// Whether the level at `depth` (the start is 0) stays held while the walk
// is at `deepest`: the start and the deepest HeldNearTheBottom levels
// always; above them two levels in each span of HeldNearTheBottom * 2^j
// levels further up, those whose depth is a multiple of 2^(j + 4). So at
// most about 2 log2(depth) more are held, and a level given back is at
// most a few times as far from a held one as from the bottom: climbing out
// of a chain of n levels reopens some n log n folders in all, where the
// deepest levels alone would cost n^2 / HeldNearTheBottom.
bool KeepsHeld(std::size_t depth, std::size_t deepest) {
    if (depth == 0)
        return true;
    const std::size_t above = deepest - depth;
    if (above < HeldNearTheBottom)
        return true;
    std::size_t span = 0;
    for (std::size_t rest = above / HeldNearTheBottom; rest > 1; rest >>= 1)
        ++span;
    const std::size_t spacing = span + 4 < 63 ? std::size_t{1} << (span + 4) : 0;
    return spacing != 0 && depth % spacing == 0;
}

// A folder's extra bytes in its list: its identity, then (where the system
// takes names in another form than the one shown) its name as the system
// gives it.
std::string FolderExtra(const walk::ListedEntry& entry) {
    std::string extra(reinterpret_cast<const char*>(&entry.identity), sizeof(walk::Identity));
#ifdef _WIN32
    extra.append(reinterpret_cast<const char*>(entry.name.data()),
                 entry.name.size() * sizeof(walk::NameChar));
#endif
    return extra;
}

walk::Identity IdentityIn(std::string_view extra) {
    walk::Identity identity;
    std::memcpy(&identity, extra.data(), sizeof identity);
    return identity;
}

// The system's form of a listed name, from the name shown (`shown`, without
// a final delimiter) and the bytes kept after the first `skip` of `extra`.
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

// What an entering the walk was refused means to the handlers: a folder that
// is a link, a mount point or no folder any more since its parent was listed
// is gone from the walk, as a missing one is.
DWORD FolderError(DWORD error) {
    return error == ERROR_DIRECTORY || error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error;
}

// Whether `parent` still lists the folder `name` with the identity `listed`.
// A folder that could not be entered as "not there" is gone, or swapped,
// only when this is false: one still listed as it was is there and could not
// be opened (a system's limit on path lengths, say), which is a failure of
// the run and must not pass for a folder gone since its listing.
bool StillListed(const walk::HeldFolder& parent, walk::NameView name,
                 const walk::Identity& listed) {
    struct Wanted {
        walk::NameView name;
        walk::Identity identity;
        bool found = false;
    } wanted{name, listed};
    const DWORD error = walk::ListFolder(
        parent,
        [](void* context, const walk::ListedEntry& entry) {
            Wanted& wanted = *static_cast<Wanted*>(context);
            if (entry.kind == walk::EntryKind::Folder && entry.name == wanted.name &&
                entry.identity == wanted.identity)
                wanted.found = true;
        },
        &wanted);
    return error == 0 && wanted.found;
}

} // namespace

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
        FWalk = std::make_unique<TWalk>();
        FWalk->start = FInitialDirectory;
        // The masks stay as they are while the search is in progress.
        for (int index = 0; index < FMaskList->Count(); ++index) {
            const std::string& mask = FMaskList->Strings(index);
            if (!mask.empty() && IsFolderLocalMask(mask))
                FWalk->masks.push_back(MakeMask(mask));
        }
        for (const std::string& pattern : FExclusions)
            if (!pattern.empty() && IsFolderLocalMask(pattern))
                FWalk->exclusions.push_back(MakeMask(pattern));
        if (FKeptFile) {
            walk::Identity kept;
            kept.volume = FKeptFile->volumeSerial;
            kept.fileLow = FKeptFile->fileIndex;
            FWalk->kept = kept;
        }
        // Every held folder is given back however the walk ends, also
        // through a handler's exception.
        struct EndOfWalk {
            std::unique_ptr<TWalk>& walk;
            ~EndOfWalk() { walk.reset(); }
        } endOfWalk{FWalk};
        Walk();
    }
    FSearchInProgress = false;
    Fire(OnSearchDone);
}

void TTreeScanner::Walk() {
    TWalk& walk = *FWalk;
    walk.levels.emplace_back();
    walk.levels.back().pathLength = walk.start.size();
    FDirectoryFound = walk.start;
    VisitFolder();
    while (!walk.levels.empty()) {
        TWalk::Level& level = walk.levels.back();
        const std::size_t depth = walk.levels.size() - 1;
        if (level.next < level.subfolders.Count()) {
            const std::size_t index = level.next++;
            const std::string_view shown = level.subfolders.Name(index);
            if (!FRecursive) {
                FFileFound.resize(level.pathLength);
                FFileFound.append(shown);
                Fire(OnDirectoryFound);
                continue;
            }
            // The last folder found has this one's parent as a prefix: it is
            // this level or lies below it. FileFound keeps what it held
            // until the folder's own event has fired (VisitFolder).
            FDirectoryFound.resize(level.pathLength);
            FDirectoryFound.append(shown);
            TWalk::Level child;
            const std::string_view extra = level.subfolders.Extra(index);
            child.identity = IdentityIn(extra);
            SystemName(shown.substr(0, shown.size() - 1), extra, sizeof(walk::Identity),
                       child.name);
            child.pathLength = FDirectoryFound.size();
            if (level.next == level.subfolders.Count())
                level.subfolders = TEntryList();
            // The parent is held to enter the child through it; one that
            // cannot be reached again leaves the child unreached too.
            child.lost = !HoldLevel(depth);
            walk.levels.push_back(std::move(child));
            VisitFolder();
            continue;
        }
        // The level is finished: its folder is given back before its
        // handlers run, and its parent held, through which it is removed.
        FFileFound.resize(level.pathLength);
        level.folder.Release();
        if (depth > 0)
            HoldLevel(depth - 1);
        walk.inDoneEvent = true;
        Fire(OnDirectoryDone);
        walk.inDoneEvent = false;
        walk.levels.pop_back();
    }
}

// Opens the level at `depth` again when it was given back: from the nearest
// held level above it, name by name, each folder checked to be the one that
// was listed (EnterFolder). On the way the levels that KeepsHeld keeps stay
// held. False, with the level and all below it lost, when any is not.
bool TTreeScanner::HoldLevel(std::size_t depth) {
    std::deque<TWalk::Level>& levels = FWalk->levels;
    if (levels[depth].folder.Held())
        return true;
    if (levels[depth].lost)
        return false;
    std::size_t held = depth;
    while (held > 0 && !levels[held].folder.Held())
        --held;
    if (!levels[held].folder.Held())
        return false; // the start itself could not be opened
    for (std::size_t at = held + 1; at <= depth; ++at) {
        TWalk::Level& level = levels[at];
        const DWORD error =
            walk::EnterFolder(levels[at - 1].folder, level.name, level.identity, level.folder);
        if (error != 0) {
            for (std::size_t below = at; below < levels.size(); ++below) {
                levels[below].lost = true;
                levels[below].folder.Release();
            }
            return false;
        }
        if (at - 1 > held && !KeepsHeld(at - 1, depth))
            levels[at - 1].folder.Release();
    }
    return true;
}

// The walk has just gone down to `depth`: the levels that KeepsHeld no
// longer keeps are given back. Only the levels at a span's lower edge can
// have crossed it.
void TTreeScanner::GiveBackAbove(std::size_t depth) {
    std::deque<TWalk::Level>& levels = FWalk->levels;
    for (std::size_t distance = HeldNearTheBottom; distance < depth; distance *= 2) {
        const std::size_t above = depth - distance;
        if (!KeepsHeld(above, depth))
            levels[above].folder.Release();
    }
}

namespace {

// Where a listing's entries go: the subfolders to walk and the files the
// masks match, by the scanner's rules for hidden and system entries.
struct TListing {
    const std::vector<WalkMask>* masks;
    const std::vector<WalkMask>* exclusions;
    bool subfoldersToo;
    bool hiddenFiles;
    bool hiddenFolders;
    TEntryList* subfolders;
    TEntryList* files;
    // Whether the listing gave every file's time, size and attributes.
    bool detailed = true;
    std::string shown; // the name shown, where it is not the system's (Windows)
};

void TakeEntry(void* context, const walk::ListedEntry& entry) {
    TListing& listing = *static_cast<TListing*>(context);
    const DWORD attributes = entry.attributes;
    // The long name alone, as for the masks.
    for (const WalkMask& exclusion : *listing.exclusions)
        if (exclusion.Matches(entry.name))
            return;
    // The name shown, made only for an entry that is kept: on Windows it is
    // a conversion from UTF-16, which most names of a large folder, matching
    // no mask, never need.
    const auto shownName = [&]() -> std::string_view {
#ifdef _WIN32
        listing.shown = walk::ShownName(entry.name);
        return listing.shown;
#else
        return entry.name; // the bytes as they are
#endif
    };
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!listing.subfoldersToo)
            return;
        if (attributes & (FILE_ATTRIBUTE_SYSTEM | VolumeLabelAttribute))
            return;
        if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !listing.hiddenFolders)
            return;
        // A folder that is a link (a symbolic link or a junction) or a
        // mount point leads out of the tree the user named: never entered.
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || entry.kind != walk::EntryKind::Folder)
            return;
        const std::string_view shown = shownName();
        listing.subfolders->AddFolder(shown.data(), shown.size(), vcl::PathDelimiter,
                                      FolderExtra(entry));
        return;
    }
    // A link that counts as a file is one; a device, a pipe is none.
    if (entry.kind != walk::EntryKind::File && entry.kind != walk::EntryKind::Link)
        return;
    if (attributes & VolumeLabelAttribute)
        return;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !listing.hiddenFiles)
        return;
    // The long name only, and once however many masks match it.
    for (const WalkMask& mask : *listing.masks) {
        if (mask.Matches(entry.name)) {
            const std::string_view shown = shownName();
            std::string_view extra;
#ifdef _WIN32
            extra = std::string_view(reinterpret_cast<const char*>(entry.name.data()),
                                     entry.name.size() * sizeof(walk::NameChar));
#endif
            listing.files->Add(shown.data(), shown.size(), attributes,
                               static_cast<uint32_t>(entry.size & 0xffffffffu), entry.lastWrite,
                               extra);
            listing.detailed = listing.detailed && entry.detailed;
            return;
        }
    }
}

} // namespace

// The folder of the deepest level: its events, its listing and its files.
void TTreeScanner::VisitFolder() {
    TWalk& walk = *FWalk;
    const std::size_t depth = walk.levels.size() - 1;
    TWalk::Level& level = walk.levels.back();
    if (vcl::Application != nullptr)
        vcl::Application->ProcessMessages();
    Fire(OnDirectoryFound);
    FFileSize = 0;
    // FileFound holds what it held before the event (the last file of the
    // parent, say), with the parent's path as its prefix.
    const std::size_t parentLength = depth > 0 ? walk.levels[depth - 1].pathLength : 0;
    FFileFound.resize(parentLength);
    FFileFound.append(FDirectoryFound, parentLength, std::string::npos);

    DWORD error = 0;
    if (depth == 0) {
        error = walk::OpenStart(walk.start, level.folder);
        level.identity = level.folder.Id();
    } else if (level.lost) {
        error = ERROR_PATH_NOT_FOUND;
    } else {
        BeforeWalkStep(
            TWalkStep::Entering, std::string_view(FFileFound).substr(0, parentLength),
            std::string_view(FFileFound).substr(parentLength, level.pathLength - parentLength - 1));
        const walk::HeldFolder& parent = walk.levels[depth - 1].folder;
        error = FolderError(walk::EnterFolder(parent, level.name, level.identity, level.folder));
        if (error == ERROR_PATH_NOT_FOUND && StillListed(parent, level.name, level.identity))
            error = ERROR_CANT_ACCESS_FILE;
        if (error == 0)
            GiveBackAbove(depth);
        else
            level.lost = true;
    }

    TEntryList files;
    TListing listing{&walk.masks,        &walk.exclusions,  FRecursive, FFindHiddenFiles,
                     FFindHiddenFolders, &level.subfolders, &files,     true,
                     std::string()};
    // A folder with nothing to look for in it is not listed at all.
    if (error == 0 && (FRecursive || !walk.masks.empty())) {
        BeforeWalkStep(TWalkStep::Listing, FFileFound, std::string_view());
        error = walk::ListFolder(level.folder, TakeEntry, &listing);
        level.subfolders.Sort();
        files.Sort();
    }
    if (error != 0) {
        level.unread = true;
        FErrorCode = error;
        Fire(OnDirectoryError);
    }

    for (std::size_t index = 0; index < files.Count(); ++index) {
        const std::string_view shown = files.Name(index);
        SystemName(shown, files.Extra(index), 0, walk.file);
        FFileFound.resize(level.pathLength);
        FFileFound.append(shown);
        walk.lookForEvent = false;
        // Where the listing told the name and kind alone, the rest waits for
        // the look that a handler's first question makes: a handler that
        // asks nothing costs no status read, and one that decides on the
        // answer decides on a look made that moment.
        walk.lookDue = !listing.detailed;
        FFileSize = static_cast<int32_t>(files.SizeLow(index));
        FFileAttributes = files.Attributes(index);
        FFileLastWrite = files.LastWrite(index);
        walk.inFileEvent = true;
        Fire(OnFileFound);
        walk.inFileEvent = false;
        walk.lookDue = false;
        walk.look.Release();
    }
    FFileSize = 0;
    FFileAttributes = 0;
    FFileLastWrite = FILETIME{};
}

namespace {

// The seam's call before a step on the file of the current OnFileFound,
// whose path is `path` and whose folder's path is its first `folderLength`
// bytes.
void BeforeStepOnFile(TWalkStep step, const std::string& path, std::size_t folderLength) {
    BeforeWalkStep(step, std::string_view(path).substr(0, folderLength),
                   std::string_view(path).substr(folderLength));
}

} // namespace

DWORD TTreeScanner::LookNow() const {
    TWalk& walk = *FWalk;
    const TWalk::Level& level = walk.levels.back();
    BeforeStepOnFile(TWalkStep::LookingAt, FFileFound, level.pathLength);
    return walk::LookAtFile(level.folder, walk.file, walk.look);
}

DWORD TTreeScanner::TakeDueLook() const {
    if (!FWalk || !FWalk->lookDue)
        return 0;
    TWalk& walk = *FWalk;
    walk.lookDue = false;
    if (const DWORD error = LookNow())
        return error; // gone since the listing, or no file any more: zeros
    walk.lookForEvent = true;
    FFileSize = static_cast<int32_t>(walk.look.size & 0xffffffffu);
    FFileAttributes = walk.look.attributes;
    FFileLastWrite = walk.look.lastWrite;
    return 0;
}

DWORD TTreeScanner::LookAtFoundFile(FILETIME& lastWrite) {
    if (!FWalk || !FWalk->inFileEvent)
        return ERROR_INVALID_FUNCTION;
    TWalk& walk = *FWalk;
    if (const DWORD error = TakeDueLook())
        return error;
    if (!walk.lookForEvent) {
        if (const DWORD error = LookNow())
            return error;
    }
    walk.lookForEvent = false;
    lastWrite = walk.look.lastWrite;
    return 0;
}

namespace {

// Whether a look saw the kept file. A volume serial of 0 is one the system
// could not tell (Wine gives it for a handle whose path was renamed on the
// way since it was opened): the file index decides alone then, so that the
// doubt keeps a file rather than deleting the run's own log.
bool IsKeptFile(const walk::Identity& looked, const walk::Identity& kept) {
    const bool sameVolume = looked.volume == kept.volume || looked.volume == 0 || kept.volume == 0;
    return sameVolume && looked.fileLow == kept.fileLow && looked.fileHigh == kept.fileHigh;
}

} // namespace

bool TTreeScanner::FoundFileIsKept() const {
    return FWalk && FWalk->inFileEvent && FWalk->look.Taken() && FWalk->kept &&
           IsKeptFile(FWalk->look.Id(), *FWalk->kept);
}

DWORD TTreeScanner::DeleteFoundFile() {
    if (!FWalk || !FWalk->inFileEvent)
        return ERROR_INVALID_FUNCTION;
    TWalk& walk = *FWalk;
    const TWalk::Level& level = walk.levels.back();
    walk.lookDue = false;
    walk.lookForEvent = false;
    if (FoundFileIsKept()) {
        walk.look.Release();
        return ERROR_ACCESS_DENIED;
    }
    BeforeStepOnFile(TWalkStep::Deleting, FFileFound, level.pathLength);
    return walk::DeleteLookedFile(level.folder, walk.file, std::move(walk.look));
}

bool TTreeScanner::DoneDirectoryUnread() const {
    return FWalk && FWalk->inDoneEvent && FWalk->levels.back().unread;
}

namespace {

void NoteAnEntry(void* context, const walk::ListedEntry&) {
    *static_cast<bool*>(context) = true;
}

// The path by which the start folder can be removed. A removal by a path
// whose last name is "." is refused by its nature (the folder would be
// removed from under its own entry), so the current folder, named "."
// alone, goes by its full path; the identity checks of RemoveStart make sure
// that it is the folder walked.
std::string RemovablePath(const std::string& start) {
    return vcl::ExcludeTrailingPathDelimiter(start) == "." ? CurrentDirectory() : start;
}

// Removes the start folder written as `written`, whose identity was
// `identity`, by its path, with the outcomes of RemoveFolder (FolderWalk.h) as far as a path
// can tell them. A refusal that a start folder still holding something
// meets first (a read-only one: the system refuses on the mode before it
// looks) is told as what it is, ERROR_DIR_NOT_EMPTY. A removal that the
// system accepted but did not carry out when the handle closed (Wine says
// nothing of it) leaves the same folder under the path: ERROR_ACCESS_DENIED.
DWORD RemoveStart(const std::string& written, const walk::Identity& identity) {
    const std::string start = RemovablePath(written);
    if (start.empty())
        return ERROR_PATH_NOT_FOUND;
    if (!RemoveDirectoryA(start.c_str())) {
        const DWORD error = GetLastError();
        walk::HeldFolder left;
        bool holds = false;
        if (error == ERROR_ACCESS_DENIED && walk::OpenStart(start, left) == 0 &&
            left.Id() == identity && walk::ListFolder(left, NoteAnEntry, &holds) == 0 && holds)
            return ERROR_DIR_NOT_EMPTY;
        return error;
    }
    walk::HeldFolder left;
    if (walk::OpenStart(start, left) == 0 && left.Id() == identity)
        return ERROR_ACCESS_DENIED;
    return 0;
}

} // namespace

DWORD TTreeScanner::RemoveDoneDirectory() {
    if (!FWalk || !FWalk->inDoneEvent)
        return ERROR_INVALID_FUNCTION;
    TWalk& walk = *FWalk;
    const std::size_t depth = walk.levels.size() - 1;
    if (depth == 0) {
        // The start has no held parent: it goes by its path, as written.
        BeforeWalkStep(TWalkStep::Removing, std::string(), walk.start);
        return RemoveStart(walk.start, walk.levels[0].identity);
    }
    const TWalk::Level& level = walk.levels[depth];
    const TWalk::Level& parent = walk.levels[depth - 1];
    if (!parent.folder.Held())
        return ERROR_PATH_NOT_FOUND;
    BeforeWalkStep(TWalkStep::Removing, std::string_view(FFileFound).substr(0, parent.pathLength),
                   std::string_view(FFileFound)
                       .substr(parent.pathLength, level.pathLength - parent.pathLength - 1));
    return walk::RemoveFolder(parent.folder, level.name, level.identity);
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
