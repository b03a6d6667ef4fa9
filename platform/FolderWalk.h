// The few operations a walk of a folder tree needs, each on a held folder and
// one name within it, never on a path: open the start folder, list a held
// folder, enter one of its subfolders, look at one of its files, delete that
// file, remove an emptied subfolder. Nothing here keeps state between calls;
// the walk (the tree scanner) owns every held folder and its order.
//
// Why no paths: a path is looked up again, name by name, at every call, and
// any folder on the way may have been swapped since it was listed for a link
// that leads out of the tree. A held folder is the folder that was listed,
// whatever has happened to its name since, and everything below it is
// reached through it.
//
// One implementation per system: on Linux O_PATH descriptors with openat,
// getdents64, statx and unlinkat (platform/posix/folder_walk.cpp); on
// Windows NT handles opened relative to their parent (platform/windows/
// folder_walk.cpp). Both give Win32 error codes (ERROR_...), the same code
// for the same outcome, so the walk and its tests read them alike.
//
// Calls may run on many threads at once, also several on one held folder
// (one parent handle): each call keeps its own buffers and outcomes (a
// thread's last error is its own) and changes nothing of the held folder it
// is given. A relative open, a look, a deletion and a removal only name the
// held folder as the root of one name. The one bound: a listing's place is
// the held folder's own (Windows keeps it in the open handle), so one
// listing of a held folder at a time; any other call may run beside it, on
// that folder too. A held folder is released, moved or assigned over only
// once no call on it runs: its owner alone does that.
//
// A name handed to a call is one entry's name: empty, ".", "..", or one
// holding a folder delimiter (or a zero) is refused (ERROR_INVALID_NAME)
// before the system is asked anything. On Linux, after a request to end
// (SIGTERM and the like, posix_host.h), every call refuses
// (ERROR_OPERATION_ABORTED), as the Win32 subset's file calls do.
#pragma once

#include "win32.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace walk {

// A name of an entry exactly as the system gives it and takes it: UTF-16 on
// Windows (no code page between the listing and the calls), bytes on Linux.
#ifdef _WIN32
using NameChar = wchar_t;
#else
using NameChar = char;
#endif
using Name = std::basic_string<NameChar>;
using NameView = std::basic_string_view<NameChar>;

// Which object a folder is: its volume (the device on Linux, the volume
// serial number on Windows) and its file id (the inode; Windows' 128-bit
// file id where the system gives one, else the 64-bit one in `fileLow`).
struct Identity {
    uint64_t volume = 0;
    uint64_t fileLow = 0;
    uint64_t fileHigh = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

enum class EntryKind : uint8_t {
    File,   // a plain file
    Folder, // a folder that is no link, junction or other reparse point
    // A symbolic link, a junction, or any other reparse point, also a folder
    // where another file system is mounted (Windows lists a mounted volume
    // as a reparse point). FILE_ATTRIBUTE_DIRECTORY in `attributes` tells a
    // link that counts as a folder (to a folder, a junction, a mount) from
    // one that counts as a file (to a file, or to nothing).
    Link,
    Other, // a device, a pipe, a socket...
};

// One entry of a listing. `name` stays valid only during the call that hands
// the entry over.
struct ListedEntry {
    NameView name;
    EntryKind kind = EntryKind::Other;
    // The identity the entry had when listed; a folder entered later must
    // still have it. On Linux the parent's device and the entry's inode.
    Identity identity;
    // What the listing gives without a further call: on Windows the
    // attributes, the size and the three times (`detailed` true); on Linux
    // neither size nor time, and of the attributes only
    // FILE_ATTRIBUTE_HIDDEN (a name starting with '.'),
    // FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_REPARSE_POINT, the latter
    // two as `kind` says.
    bool detailed = false;
    uint32_t attributes = 0; // FILE_ATTRIBUTE_...
    uint64_t size = 0;
    FILETIME lastWrite{};
    // A creation time of 0 is none: the file system keeps none for the file
    // (FileLook::creationKnown false).
    FILETIME creation{};
    FILETIME lastAccess{};
};

// A folder held open by the walk. Move-only; the handle is closed when the
// object is destroyed or assigned over. An empty one holds nothing.
class HeldFolder {
  public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool Held() const;
    // The identity read when the folder was opened.
    const Identity& Id() const { return FIdentity; }
    // Closes the handle now.
    void Release();

  private:
    friend struct Access;
#ifdef _WIN32
    HANDLE FHandle = INVALID_HANDLE_VALUE;
#else
    int FDescriptor = -1;
#endif
    Identity FIdentity;
};

// What a look at one file read, afresh, and (on Windows) the handle it read
// it through, which a deletion of that file then uses. Move-only, like a
// held folder; the handle is closed with it.
class FileLook {
  public:
    FileLook() = default;
    ~FileLook();
    FileLook(FileLook&& other) noexcept;
    FileLook& operator=(FileLook&& other) noexcept;
    FileLook(const FileLook&) = delete;
    FileLook& operator=(const FileLook&) = delete;

    uint32_t attributes = 0; // FILE_ATTRIBUTE_...
    uint64_t size = 0;
    FILETIME lastWrite{};
    FILETIME creation{};
    FILETIME lastAccess{};
    // False where the file system keeps no creation (birth) time for the
    // file: on Linux where statx gives no STATX_BTIME (ramfs, say) or a
    // birth time of 0 (ext4, for an inode made without one), on Windows
    // where the system gives a creation time of 0. `creation` is zeros
    // then. A last-access time the system does not give is zeros too, on
    // both systems: zeros stand for no time, never for 1601.
    bool creationKnown = false;
    // Whether this holds a look that a deletion can use.
    bool Taken() const;
    // Which file was looked at, in the form GetFileInformationByHandle gives
    // of a handle to it: the volume's serial number in `volume` (on Linux
    // the device number) and the 64-bit file index in `fileLow` (the inode);
    // `fileHigh` is 0. Every hard link of a file gives the same. Empty once
    // released.
    const Identity& Id() const { return FIdentity; }
    void Release();

  private:
    friend struct Access;
    Identity FIdentity;
#ifdef _WIN32
    // Open for reading attributes only, so that a look stands in no one's
    // way; the deletion opens the same file again through it, and the file
    // it gets must still have the file index that the look read.
    HANDLE FHandle = INVALID_HANDLE_VALUE;
#else
    // False once released or used up.
    bool FTaken = false;
#endif
};

// Every call returns 0 or a Win32 error code.

// Opens the folder a walk starts at by its path, in the program's 8-bit code
// page, as the user wrote it (a link there is the user's choice), with or
// without a final delimiter. A relative path, a bare drive ("C:") and a
// share are made absolute first. A file there, a link to one, or anything
// else that is no folder gives ERROR_DIRECTORY; a missing folder, one below
// a file and a link to nothing give ERROR_PATH_NOT_FOUND, as a directory
// search there does; other failures their own code (ERROR_ACCESS_DENIED...).
DWORD OpenStart(const std::string& path, HeldFolder& start);

// Hands every entry of `folder` but "." and ".." to `take`, in the system's
// order, each once. A read that the system breaks off returns its error,
// after the entries read before it; they are all that can be known of the
// folder. A folder that may not be read gives ERROR_ACCESS_DENIED and no
// entry. `take` must not call back into this interface for the same folder,
// and no other listing of `folder` may run at the same time (see above).
using EntrySink = void (*)(void* context, const ListedEntry& entry);
DWORD ListFolder(const HeldFolder& folder, EntrySink take, void* context);

// Opens the subfolder `name` of `parent`, asking for no more than a walk
// needs (it can be listed, and its entries deleted, as far as the rights
// allow). Refuses a link, a junction or any other reparse point, a mount
// point, another volume or file system, and anything that is not a folder
// (ERROR_DIRECTORY); a missing name (ERROR_FILE_NOT_FOUND); and a folder
// whose identity is not `expected` (ERROR_PATH_NOT_FOUND: the folder that
// was listed is gone from that name). `child` is empty after a refusal.
DWORD EnterFolder(const HeldFolder& parent, NameView name, const Identity& expected,
                  HeldFolder& child);

// Reads the file `name` of `parent` afresh: its attributes, size, its three
// times (last write, creation, last access) and identity. What is looked at
// is the entry itself, never a link's target: a plain file, or a link that
// counts as a file (to a file, or to nothing: its own times and
// FILE_ATTRIBUTE_REPARSE_POINT), as a deletion by name takes them. Refuses
// a folder and a link that counts as a folder (ERROR_ACCESS_DENIED, as a
// deletion of them is refused), a missing name and any other kind of entry
// (ERROR_FILE_NOT_FOUND). The attributes are
// the system's (on Linux FILE_ATTRIBUTE_READONLY without the owner's write
// permission, FILE_ATTRIBUTE_HIDDEN for a name starting with '.', else
// FILE_ATTRIBUTE_NORMAL). `look` is released first, and stays empty after a
// refusal.
DWORD LookAtFile(const HeldFolder& parent, NameView name, FileLook& look);

// Deletes the entry `name` of `parent` that `look` was taken of, and
// nothing else; the look is used up whatever the outcome. 0 only for a
// deletion that the system accepted and carried out: the name is gone, or
// (Windows) the deletion is pending until others that hold the file open,
// sharing it for deletion, close it; the file then goes with their last
// handle.
//   - A look whose attributes say read-only is refused (ERROR_ACCESS_DENIED),
//     as Windows refuses it. Linux asks the system no second time: there a
//     file made read-only after the look goes, and one made writable stays.
//   - A name that holds nothing any more: ERROR_FILE_NOT_FOUND (on Windows,
//     where the handle holds the file, whatever deleting it again gives, and
//     also a file whose deletion by another is already pending).
//   - A deletion the system refuses: its code (ERROR_ACCESS_DENIED in a
//     folder this user may not change, or one made immutable;
//     ERROR_SHARING_VIOLATION while another program holds the file without
//     sharing it for deletion). Windows may refuse only when the last handle
//     closes, and Wine does so and says nothing (it also deletes by a path
//     that a rename of a folder on it has lost): the walk reads what the
//     close did. The same object still under the name afterwards, with no
//     deletion pending, is refused (ERROR_ACCESS_DENIED, as the system gave
//     no code). Where the system shows no pending deletion (Wine), one is
//     taken as pending while others hold the file open for its data, and a
//     holder that shows in no open (another run's look) is waited for, some
//     60 ms at most, before the deletion counts as refused. So a look of
//     this process's own at the same file (one taken ahead of the decision)
//     is released before the deletion, or it stands in its way there.
//   - Windows deletes through the look's own handle, which holds the file
//     itself: another file put under the name since the look (renamed over
//     it, deleted and made anew) is not deleted, and the looked file goes
//     wherever it was renamed to. Linux deletes only by name, and its unlink
//     cannot be asked to take one file only: the entry the name holds at the
//     unlink goes (a plain file or a link, never a folder; the held folder
//     keeps it within the tree). Telling a swap there would cost a second
//     status read per deleted file, that the decision's look has just made,
//     and would still leave the moment between that read and the unlink:
//     the look a moment before stands for it, as it does for find -delete.
//   - An empty look: ERROR_INVALID_PARAMETER.
DWORD DeleteLookedFile(const HeldFolder& parent, NameView name, FileLook&& look);

// Removes the subfolder `name` of `parent` when it is empty and still the
// folder of `expected`, with the outcomes of a deletion above (0 only for a
// removal carried out, or pending until others close the folder; a refusal,
// at once or when the handle closes, is its code). Refuses one that is not
// empty (ERROR_DIR_NOT_EMPTY), whatever its mode, flags or rights: before a
// read-only folder is kept, and before a refusal of access counts, the
// folder's listing tells whether it still holds something. Also refuses
// another entry under the name, also a link (ERROR_PATH_NOT_FOUND), and a
// missing name (ERROR_FILE_NOT_FOUND). An empty read-only folder stays, as
// the rules keep it (ERROR_FILE_READ_ONLY).
DWORD RemoveFolder(const HeldFolder& parent, NameView name, const Identity& expected);

// A name as it is shown and reported, in the program's 8-bit code page; and
// the other way, for names the user wrote. On Linux both are the bytes as
// they are.
std::string ShownName(NameView name);
Name NameFromShown(std::string_view shown);

} // namespace walk
