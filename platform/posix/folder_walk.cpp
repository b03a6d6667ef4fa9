// The folder walk on Linux (FolderWalk.h): a held folder is an O_PATH
// descriptor, which asks for no permission beyond the lookup, as a path
// would; everything below it is reached by the *at calls with one name, never
// following a link and never mounting anything. Answers are Win32 codes,
// written above each call as Windows gives them.
#include "FolderWalk.h"

#include "errors.h"
#include "file_time.h"
#include "mount_root.h"
#include "posix_host.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace walk {

// The descriptor inside a held folder and the state of a look, for this
// file alone.
struct Access {
    static int& Descriptor(HeldFolder& folder) { return folder.FDescriptor; }
    static int Descriptor(const HeldFolder& folder) { return folder.FDescriptor; }
    static Identity& Id(HeldFolder& folder) { return folder.FIdentity; }
    static void Take(FileLook& look, const Identity& identity) {
        look.FTaken = true;
        look.FIdentity = identity;
    }
};

namespace {

// One pass over the name: find_first_of with a set of two calls memchr
// for every character, and this runs for every file a run looks at.
bool HoldsDelimiterOrNul(NameView name) {
    for (const char c : name)
        if (c == '/' || c == '\0')
            return true;
    return false;
}

// A name made fit for the *at calls: one entry's name, followed by its zero.
// NAME_MAX is the longest name any Linux file system takes.
class EntryName {
  public:
    // 0, or why `name` names no single entry.
    DWORD Take(NameView name) {
        if (name.empty() || name == "." || name == ".." || HoldsDelimiterOrNul(name))
            return ERROR_INVALID_NAME;
        if (name.size() > NAME_MAX)
            return ERROR_FILENAME_EXCED_RANGE;
        std::memcpy(FText, name.data(), name.size());
        FText[name.size()] = '\0';
        return 0;
    }
    const char* Text() const { return FText; }

  private:
    char FText[NAME_MAX + 1];
};

// What every call on one entry of a held folder settles first, in this
// order: a run asked to end refuses everything; the name must be one entry's;
// the parent must be held. 0, or the refusal.
DWORD BeginEntryCall(const HeldFolder& parent, NameView name, EntryName& entry) {
    if (posix::EndRequested())
        return ERROR_OPERATION_ABORTED;
    if (const DWORD refused = entry.Take(name))
        return refused;
    if (!parent.Held())
        return ERROR_INVALID_HANDLE;
    return 0;
}

using posix::DeviceOf;
using posix::IsMountRoot;

Identity IdentityOf(const struct statx& st) {
    Identity id;
    id.volume = DeviceOf(st);
    id.fileLow = st.stx_ino;
    return id;
}

// The status of the entry `name` of the folder open as `folder`, the entry
// itself (not a link's target), without mounting anything.
int StatusOf(int folder, const char* name, unsigned mask, struct statx& st) {
    return statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &st) == 0 ? 0 : errno;
}

// Whether the link `name` of the folder open as `folder` leads to a folder,
// as its kind for a walk: only asked, never gone to.
bool LeadsToAFolder(int folder, const char* name) {
    struct statx target;
    return statx(folder, name, AT_NO_AUTOMOUNT, STATX_TYPE, &target) == 0 &&
           S_ISDIR(target.stx_mode);
}

bool IsHiddenName(const char* name) {
    return name[0] == '.';
}

FILETIME FileTimeOf(const struct statx_timestamp& t) {
    return posix::FileTimeFromTicks(posix::TicksFromUnixTime(t.tv_sec, t.tv_nsec));
}

void CloseDescriptor(int& descriptor) {
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// The kind and attributes of the listed entry `name` of the folder open as
// `folder` (on the device `device`), told from the status of the entry
// itself; false when it is gone since the read.
bool DescribeByStatus(int folder, uint64_t device, const char* name, ListedEntry& entry) {
    struct statx st;
    if (StatusOf(folder, name, STATX_TYPE | STATX_INO, st) != 0)
        return false;
    if (S_ISREG(st.stx_mode)) {
        entry.kind = EntryKind::File;
        entry.identity.fileLow = st.stx_ino;
    } else if (S_ISDIR(st.stx_mode)) {
        entry.identity = IdentityOf(st);
        if (IsMountRoot(st, device)) {
            entry.kind = EntryKind::Link;
            entry.attributes |= FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        } else {
            entry.kind = EntryKind::Folder;
            entry.attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
    } else if (S_ISLNK(st.stx_mode)) {
        entry.kind = EntryKind::Link;
        entry.identity.fileLow = st.stx_ino;
        entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (LeadsToAFolder(folder, name))
            entry.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        entry.kind = EntryKind::Other;
        entry.identity.fileLow = st.stx_ino;
    }
    return true;
}

// Whether `path`, without its final delimiters, leads to an entry, links
// followed as the start's own are. Asked when the start was refused as no
// folder (ENOTDIR): a file there is no folder, but a path on through a file
// ("file/deeper") is refused alike and leads nowhere, as a missing one.
bool NamesSomething(const std::string& path) {
    std::string entry = path;
    while (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();
    const int descriptor = open(entry.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

} // namespace

HeldFolder::~HeldFolder() {
    Release();
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : FDescriptor(other.FDescriptor), FIdentity(other.FIdentity) {
    other.FDescriptor = -1;
    other.FIdentity = Identity{};
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Release();
        FDescriptor = other.FDescriptor;
        FIdentity = other.FIdentity;
        other.FDescriptor = -1;
        other.FIdentity = Identity{};
    }
    return *this;
}

bool HeldFolder::Held() const {
    return FDescriptor >= 0;
}

void HeldFolder::Release() {
    CloseDescriptor(FDescriptor);
    FIdentity = Identity{};
}

FileLook::~FileLook() = default;

FileLook::FileLook(FileLook&& other) noexcept
    : attributes(other.attributes), size(other.size), lastWrite(other.lastWrite),
      creation(other.creation), lastAccess(other.lastAccess), creationKnown(other.creationKnown),
      FIdentity(other.FIdentity), FTaken(other.FTaken) {
    other.Release();
}

FileLook& FileLook::operator=(FileLook&& other) noexcept {
    if (this != &other) {
        attributes = other.attributes;
        size = other.size;
        lastWrite = other.lastWrite;
        creation = other.creation;
        lastAccess = other.lastAccess;
        creationKnown = other.creationKnown;
        FIdentity = other.FIdentity;
        FTaken = other.FTaken;
        other.Release();
    }
    return *this;
}

bool FileLook::Taken() const {
    return FTaken;
}

void FileLook::Release() {
    FTaken = false;
    FIdentity = Identity{};
}

// OpenStart, as Windows answers it:
//   a folder, or a link to one                 -> 0 (the link is the user's)
//   a missing folder, or one in a missing one  -> ERROR_PATH_NOT_FOUND
//     (also one below a file, a link to nothing)
//   a file, a device, a link to a file, with   -> ERROR_DIRECTORY
//     or without a final delimiter
//   a folder that may not be searched          -> ERROR_ACCESS_DENIED
//   an empty path                              -> ERROR_PATH_NOT_FOUND
DWORD OpenStart(const std::string& path, HeldFolder& start) {
    start.Release();
    if (posix::EndRequested())
        return ERROR_OPERATION_ABORTED;
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    int descriptor = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        return error == ENOTDIR && NamesSomething(path) ? ERROR_DIRECTORY
                                                        : posix::FolderErrorFromErrno(error);
    }
    struct statx st;
    if (statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &st) != 0) {
        const int error = errno;
        CloseDescriptor(descriptor);
        return posix::FolderErrorFromErrno(error);
    }
    Access::Descriptor(start) = descriptor;
    Access::Id(start) = IdentityOf(st);
    return 0;
}

// ListFolder, as Windows answers it:
//   a folder                        -> 0, every entry but "." and ".."
//   a folder that may not be read   -> ERROR_ACCESS_DENIED, no entry
//   a read the system broke off     -> its code, after the entries before it
//   a folder removed while held     -> 0, no entry
//   an empty held folder            -> ERROR_INVALID_HANDLE
// The entry's kind comes from the read itself (d_type) for files; a folder
// costs one status read (which tells a mount point, and gives the identity
// an entry into it is checked against), a link two (the second tells
// whether it counts as a folder); a file system that gives no type costs
// one for every entry.
DWORD ListFolder(const HeldFolder& folder, EntrySink take, void* context) {
    if (posix::EndRequested())
        return ERROR_OPERATION_ABORTED;
    if (!folder.Held())
        return ERROR_INVALID_HANDLE;
    int reading = openat(Access::Descriptor(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reading < 0)
        return posix::ErrorFromErrno(errno);
    const uint64_t device = folder.Id().volume;
    // 32 KiB holds some thousand entries: a folder of a million costs about
    // a thousand reads.
    constexpr std::size_t BufferSize = 32768;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    DWORD result = 0;
    for (;;) {
        const ssize_t got = getdents64(reading, buffer.get(), BufferSize);
        if (got <= 0) {
            if (got < 0)
                result = posix::ErrorFromErrno(errno);
            break;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* dirent = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
            at += dirent->d_reclen;
            const char* name = dirent->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            ListedEntry entry;
            entry.name = NameView(name);
            entry.identity.volume = device;
            entry.identity.fileLow = dirent->d_ino;
            if (IsHiddenName(name))
                entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
            switch (dirent->d_type) {
            case DT_REG:
                entry.kind = EntryKind::File;
                break;
            case DT_DIR:
            case DT_LNK:
            case DT_UNKNOWN:
                if (!DescribeByStatus(reading, device, name, entry))
                    continue; // gone since the read
                break;
            default:
                entry.kind = EntryKind::Other;
                break;
            }
            take(context, entry);
        }
    }
    CloseDescriptor(reading);
    return result;
}

// EnterFolder, as Windows answers it:
//   a folder of the listed identity      -> 0
//   another folder under the name        -> ERROR_PATH_NOT_FOUND
//   a link (to a folder or not), a file  -> ERROR_DIRECTORY
//   a folder where something is mounted  -> ERROR_DIRECTORY
//   a missing name                       -> ERROR_FILE_NOT_FOUND
//   a folder that may not be searched    -> 0; its listing is refused
//   an empty held parent                 -> ERROR_INVALID_HANDLE
DWORD EnterFolder(const HeldFolder& parent, NameView name, const Identity& expected,
                  HeldFolder& child) {
    child.Release();
    EntryName entry;
    if (const DWORD refused = BeginEntryCall(parent, name, entry))
        return refused;
    // O_NOFOLLOW with O_DIRECTORY refuses a link as no folder (ENOTDIR), where
    // O_PATH alone would open the link itself.
    int descriptor = openat(Access::Descriptor(parent), entry.Text(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOTDIR || error == ELOOP)
            return ERROR_DIRECTORY;
        return posix::ErrorFromErrno(error);
    }
    struct statx st;
    DWORD result = 0;
    if (statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &st) != 0)
        result = posix::ErrorFromErrno(errno);
    else if (!S_ISDIR(st.stx_mode) || IsMountRoot(st, parent.Id().volume))
        result = ERROR_DIRECTORY;
    else if (!(IdentityOf(st) == expected))
        result = ERROR_PATH_NOT_FOUND;
    if (result != 0) {
        CloseDescriptor(descriptor);
        return result;
    }
    Access::Descriptor(child) = descriptor;
    Access::Id(child) = IdentityOf(st);
    return 0;
}

// LookAtFile, as Windows answers it:
//   a plain file                          -> 0, its status and identity
//   a link to a file, or to nothing       -> 0, the link's own status and
//                                            identity
//   a file on a file system that keeps    -> 0, creationKnown false and
//     no birth time (ramfs, for one), or     `creation` zeros (Windows
//     whose birth time is 0                  gives 0 for none)
//   a folder, or a link to one            -> ERROR_ACCESS_DENIED
//   a missing name                        -> ERROR_FILE_NOT_FOUND
//   a fifo, socket or device              -> ERROR_FILE_NOT_FOUND (Windows
//                                            folders hold none)
//   an empty held parent                  -> ERROR_INVALID_HANDLE
DWORD LookAtFile(const HeldFolder& parent, NameView name, FileLook& look) {
    look.Release();
    EntryName entry;
    if (const DWORD refused = BeginEntryCall(parent, name, entry))
        return refused;
    const int folder = Access::Descriptor(parent);
    // The three times come with the one status read: asking for the birth
    // time costs nothing where the file system keeps none (stx_mask says so).
    struct statx st;
    if (const int error = StatusOf(folder, entry.Text(),
                                   STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME |
                                       STATX_ATIME | STATX_BTIME,
                                   st))
        return posix::ErrorFromErrno(error);
    DWORD attributes = 0;
    if (S_ISDIR(st.stx_mode))
        return ERROR_ACCESS_DENIED;
    if (S_ISLNK(st.stx_mode)) {
        if (LeadsToAFolder(folder, entry.Text()))
            return ERROR_ACCESS_DENIED;
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    } else if (!S_ISREG(st.stx_mode)) {
        return ERROR_FILE_NOT_FOUND;
    } else if ((st.stx_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (IsHiddenName(entry.Text()))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    look.attributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    look.size = st.stx_size;
    look.lastWrite = FileTimeOf(st.stx_mtime);
    // A time the system did not fill in is zeros, which stands for none, as
    // Windows gives a time that a file system does not keep.
    look.lastAccess = (st.stx_mask & STATX_ATIME) != 0 ? FileTimeOf(st.stx_atime) : FILETIME{};
    // ext4 gives a birth time of 0 for an inode that never had one written
    // (a file of an image that a tool filled): that is none, not 1970.
    look.creationKnown =
        (st.stx_mask & STATX_BTIME) != 0 && (st.stx_btime.tv_sec != 0 || st.stx_btime.tv_nsec != 0);
    look.creation = look.creationKnown ? FileTimeOf(st.stx_btime) : FILETIME{};
    // The entry's own device: a file mounted over another (a bind mount) is
    // on the device of what is mounted, not on its folder's.
    Access::Take(look, IdentityOf(st));
    return 0;
}

// DeleteLookedFile, as Windows answers it:
//   the looked file, still under the name  -> 0; a link goes, never its target
//   a look that found it read-only         -> ERROR_ACCESS_DENIED
//   the name gone                          -> ERROR_FILE_NOT_FOUND
//   a folder under the name since          -> ERROR_ACCESS_DENIED
//   an unlink the system refuses (a folder -> ERROR_ACCESS_DENIED
//     this user may not change, or one
//     made immutable)
//   an empty look                          -> ERROR_INVALID_PARAMETER
//   an empty held parent                   -> ERROR_INVALID_HANDLE
// The unlink's answer is the outcome: nothing of it waits for a close.
// Linux only: another file under the name since the look goes in its place
// (FolderWalk.h says why no second status read tells it).
DWORD DeleteLookedFile(const HeldFolder& parent, NameView name, FileLook&& look) {
    if (!look.Taken())
        return ERROR_INVALID_PARAMETER;
    const bool readOnly = (look.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    look.Release();
    EntryName entry;
    if (const DWORD refused = BeginEntryCall(parent, name, entry))
        return refused;
    if (readOnly)
        return ERROR_ACCESS_DENIED;
    if (unlinkat(Access::Descriptor(parent), entry.Text(), 0) != 0)
        return posix::ErrorFromErrno(errno); // a folder: EISDIR, access denied
    return 0;
}

namespace {

// Whether the folder open as `folder` holds any entry: 0 and `holds` set,
// or why it could not be read.
DWORD HoldsAnything(int folder, bool& holds) {
    holds = false;
    // Room for some hundred entries; the first read gives "." and ".." and more.
    char buffer[8192];
    for (;;) {
        const ssize_t got = getdents64(folder, buffer, sizeof buffer);
        if (got < 0)
            return posix::ErrorFromErrno(errno);
        if (got == 0)
            return 0;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* dirent = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += dirent->d_reclen;
            const char* name = dirent->d_name;
            if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
                holds = true;
                return 0;
            }
        }
    }
}

// A folder that still holds something stays by the rules whatever keeps it
// (ERROR_DIR_NOT_EMPTY), and that is told before any answer that its mode or
// its flags give: a read-only folder stays by the rules too, and the system
// refuses to remove an immutable one before it looks whether it is empty.
// `ifEmpty` for the folder `name` of `parent` (of `expected`) when it holds
// nothing, or when it cannot be read (its listing was refused already).
DWORD UnlessItHoldsSomething(int parent, const char* name, const Identity& expected,
                             DWORD ifEmpty) {
    int listing = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (listing < 0)
        return ifEmpty;
    struct statx st;
    bool holds = false;
    const bool same = statx(listing, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &st) == 0 &&
                      IdentityOf(st) == expected;
    const bool read = same && HoldsAnything(listing, holds) == 0;
    CloseDescriptor(listing);
    if (!same)
        return ERROR_PATH_NOT_FOUND;
    return read && holds ? ERROR_DIR_NOT_EMPTY : ifEmpty;
}

} // namespace

// RemoveFolder, as Windows answers it:
//   the empty folder of `expected`          -> 0
//   that folder, not empty                  -> ERROR_DIR_NOT_EMPTY, whatever
//                                              its mode or flags
//   another entry under the name, a link    -> ERROR_PATH_NOT_FOUND
//   a missing name                          -> ERROR_FILE_NOT_FOUND
//   an empty read-only folder               -> ERROR_FILE_READ_ONLY (kept)
//   a removal the system refuses (a parent  -> its code: ERROR_ACCESS_DENIED
//     this user may not change, an
//     immutable parent or folder)
//   a folder where something is mounted     -> ERROR_PATH_NOT_FOUND (its
//                                              root is another folder)
//   an empty held parent                    -> ERROR_INVALID_HANDLE
DWORD RemoveFolder(const HeldFolder& parent, NameView name, const Identity& expected) {
    EntryName entry;
    if (const DWORD refused = BeginEntryCall(parent, name, entry))
        return refused;
    const int folder = Access::Descriptor(parent);
    struct statx st;
    if (const int error = StatusOf(folder, entry.Text(), STATX_TYPE | STATX_MODE | STATX_INO, st))
        return posix::ErrorFromErrno(error);
    if (!S_ISDIR(st.stx_mode) || IsMountRoot(st, parent.Id().volume) ||
        !(IdentityOf(st) == expected))
        return ERROR_PATH_NOT_FOUND;
    if ((st.stx_mode & S_IWUSR) == 0)
        return UnlessItHoldsSomething(folder, entry.Text(), expected, ERROR_FILE_READ_ONLY);
    if (unlinkat(folder, entry.Text(), AT_REMOVEDIR) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            return ERROR_DIR_NOT_EMPTY;
        const DWORD refusal = posix::ErrorFromErrno(error);
        return refusal == ERROR_ACCESS_DENIED
                   ? UnlessItHoldsSomething(folder, entry.Text(), expected, refusal)
                   : refusal;
    }
    return 0;
}

std::string ShownName(NameView name) {
    return std::string(name);
}

Name NameFromShown(std::string_view shown) {
    return Name(shown);
}

} // namespace walk
