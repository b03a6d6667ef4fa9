// The folder walk on Windows (FolderWalk.h): NT handles, each folder and file
// below the start opened by NtCreateFile relative to its held parent with one
// name component, never following a reparse point, and checked against what
// the parent's listing said it was. Names go to the system in UTF-16 exactly
// as the listing gave them; the program's 8-bit code page is only for what is
// shown, and for the start folder the user wrote.
//
// Nothing is shared between calls, so that many threads may make them at
// once: each call has its own buffers and handles, the ntdll calls are
// linked rather than looked up, and the last error and the WoW64
// redirection are the calling thread's. A relative open only names its
// parent handle as the root of one name; only a listing moves the place
// kept in the handle it reads (FolderWalk.h: one listing of a held folder
// at a time).
#include "FolderWalk.h"

#include "nt_calls.h"

#include <memory>
#include <utility>

namespace walk {

// The Windows members of the walk's objects, for this file alone.
struct Access {
    static HANDLE& Handle(HeldFolder& folder) { return folder.FHandle; }
    static HANDLE Handle(const HeldFolder& folder) { return folder.FHandle; }
    static Identity& Id(HeldFolder& folder) { return folder.FIdentity; }
    static HANDLE& Handle(FileLook& look) { return look.FHandle; }
    static Identity& Id(FileLook& look) { return look.FIdentity; }
    static uint64_t& FileId(FileLook& look) { return look.FIdentity.fileLow; }
};

namespace {

// Every open of the walk lets others read, write, delete and rename what it
// holds: a walk over a folder in use must not get in anyone's way.
constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILE_OPEN_FOR_BACKUP_INTENT (FILE_FLAG_BACKUP_SEMANTICS of the start
// folder) is what the system's own directory search and deletions ask for:
// it changes nothing unless the backup and restore privileges are enabled,
// and where they are (a run as SYSTEM) the walk reaches what they reached.
constexpr ULONG OpenOptions =
    FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

// 256 KiB of listing per call: some 2,500 entries of ordinary names, so a
// folder of a million takes some 400 round trips (a share may give less per
// call, as its server allows). Each listing has its own; it stays below the
// size from which the process heap maps every block afresh (508 KiB), and
// 16 listings in flight hold 4 MiB.
constexpr ULONG ListingBufferSize = 256 * 1024;
static_assert(ListingBufferSize % sizeof(LONGLONG) == 0 && ListingBufferSize >= 65536);

// Closes `handle` on every way out of a scope, unless it is taken.
struct HandleGuard {
    HANDLE handle;
    explicit HandleGuard(HANDLE held) : handle(held) {}
    ~HandleGuard() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    HANDLE Take() { return std::exchange(handle, INVALID_HANDLE_VALUE); }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
};

DWORD Win32Error(NTSTATUS status) {
    return RtlNtStatusToDosError(status);
}

// A name that the system would read as more than one entry of `parent`: a
// path, a stream of a file ("name:stream"), "." and "..", or one that a
// zero cuts short. The listing gives none of them; a caller's own name might.
bool IsOneName(NameView name) {
    if (name.empty() || name == L"." || name == L"..")
        return false;
    if (name.size() * sizeof(wchar_t) > 0xFFFE) // UNICODE_STRING's width
        return false;
    return name.find_first_of(NameView(L"\\/:\0", 4)) == NameView::npos;
}

// A 32-bit program on 64-bit Windows has System32 redirected to SysWOW64;
// the walk opens the start folder the user named, and the folders and files
// its listings named, as named: a listed System32 would otherwise be opened
// as SysWOW64, and refused for its file id. The redirection is the calling
// thread's alone, and it is put back as soon as the open is made. Elsewhere
// (a 64-bit program, 32-bit Windows) the call fails and nothing changes.
class NoRedirection {
  public:
#ifdef _WIN64
    NoRedirection() = default;
#else
    NoRedirection() : FTurnedOff(Wow64DisableWow64FsRedirection(&FOldValue) != FALSE) {}
    ~NoRedirection() {
        if (FTurnedOff)
            Wow64RevertWow64FsRedirection(FOldValue);
    }

  private:
    PVOID FOldValue = nullptr;
    bool FTurnedOff = false;
#endif
};

// Opens `name` of `parent`, never following a reparse point at it. The
// handle is the caller's on success. The outcome is the system's own, as a
// few of them say more than their Win32 code. Outside its own name the object
// manager follows nothing either: OBJ_DONT_REPARSE, where the system has it
// (Windows 10 1607 and later); an older one refuses the attribute as an
// invalid parameter and is asked once more without it. So is one that takes
// the name's own reparse point for one met on the way: with a single name
// there is no other, and FILE_OPEN_REPARSE_POINT opens it as itself.
NTSTATUS OpenRelative(HANDLE parent, NameView name, ACCESS_MASK access, ULONG options,
                      HANDLE& opened, ULONG sharing = ShareAll) {
    opened = INVALID_HANDLE_VALUE;
    if (!IsOneName(name))
        return nt::StatusObjectNameInvalid;
    // INVALID_HANDLE_VALUE is also the handle of the process itself.
    if (parent == INVALID_HANDLE_VALUE)
        return nt::StatusInvalidHandle;
    UNICODE_STRING objectName;
    objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    objectName.Buffer = const_cast<wchar_t*>(name.data());
    [[maybe_unused]] NoRedirection asNamed;
    NTSTATUS status = 0;
    for (ULONG attributes : {ULONG{OBJ_DONT_REPARSE}, ULONG{0}}) {
        OBJECT_ATTRIBUTES object;
        InitializeObjectAttributes(&object, &objectName, attributes, parent, nullptr);
        IO_STATUS_BLOCK io{};
        HANDLE handle = nullptr;
        status = NtCreateFile(&handle, access | SYNCHRONIZE, &object, &io, nullptr, 0, sharing,
                              FILE_OPEN, options | OpenOptions, nullptr, 0);
        if (NT_SUCCESS(status)) {
            opened = handle;
            return status;
        }
        if (status != nt::StatusInvalidParameter && status != nt::StatusReparsePointEncountered)
            break;
    }
    return status;
}

// The class of a query that this system or file system does not have.
bool IsUnknownClass(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The 64-bit file id of an open object: the one a listing gives
// (FILE_ID_BOTH_DIR_INFO::FileId), from the file system's own record.
DWORD FileIdOf(HANDLE handle, uint64_t& fileId) {
    FILE_INTERNAL_INFORMATION internal;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation);
    if (!NT_SUCCESS(status))
        return Win32Error(status);
    fileId = static_cast<uint64_t>(internal.IndexNumber.QuadPart);
    return 0;
}

// The serial number of the volume that holds the object open as `handle`,
// from the query that GetFileInformationByHandle makes for its
// dwVolumeSerialNumber: a look's identity is then the same as that call
// gives of another handle to the file (FolderWalk.h: FileLook::Id). Where
// the query fails, 0, which is what that call reports then: Wine fails it
// for a folder that its mount manager does not know (a tmpfs mounted in
// the tree of a drive) or that was renamed since the open. FileIdInfo's
// serial, which the folders' identities carry, need not be that number: it
// is 64 bits wide where the file system keeps so wide a serial (NTFS, ReFS).
uint64_t VolumeSerialOf(HANDLE handle) {
    // The label follows the fixed part; a volume's label has at most 32
    // characters, and a longer one is cut off with the fixed part whole.
    struct {
        FILE_FS_VOLUME_INFORMATION fixed;
        WCHAR label[32];
    } volume;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status =
        NtQueryVolumeInformationFile(handle, &io, &volume, sizeof volume, FileFsVolumeInformation);
    return NT_SUCCESS(status) || status == nt::StatusBufferOverflow
               ? volume.fixed.VolumeSerialNumber
               : 0;
}

// The identity and attributes of an open folder; the volume is the serial
// number that the identities of its listing then carry. Only the queries of
// the object itself are made, never one that goes by its path: Wine answers
// GetFileInformationByHandle by the path an object was opened by, and fails
// for one whose folder has been renamed since. FileIdInfo (Windows 8 and
// later) has the serial; an older system only GetFileInformationByHandle.
DWORD Identify(HANDLE handle, Identity& identity, DWORD& attributes) {
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return GetLastError();
    attributes = basic.FileAttributes;
    identity.fileHigh = 0;
    if (const DWORD error = FileIdOf(handle, identity.fileLow))
        return error;
    FILE_ID_INFO ids;
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &ids, sizeof ids)) {
        identity.volume = ids.VolumeSerialNumber;
        return 0;
    }
    const DWORD error = GetLastError();
    if (!IsUnknownClass(error))
        return error;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return GetLastError();
    identity.volume = info.dwVolumeSerialNumber;
    return 0;
}

// A folder opened below the start is the one that was listed, and nothing
// that leads elsewhere. `attributes` are the folder's own.
DWORD CheckFolder(HANDLE handle, const Identity& expected, Identity& identity, DWORD& attributes) {
    if (const DWORD error = Identify(handle, identity, attributes))
        return error;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    if (identity != expected)
        return ERROR_PATH_NOT_FOUND;
    return 0;
}

// Marks the object open as `handle` for deletion. POSIX semantics, where the
// system has them (Windows 10 1607 and later, NTFS), take the name away when
// this handle closes, even while others hold the object open; a system or
// file system without them refuses the class or its flag, and gets the plain
// form, where the name goes when the last handle closes. The flag that would
// delete a read-only file is never given: such a file is refused
// (ERROR_ACCESS_DENIED), as DeleteFile refuses it.
DWORD MarkForDeletion(HANDLE handle) {
    nt::DispositionInfoEx posixForm{};
    posixForm.Flags = nt::DispositionDelete | nt::DispositionPosixSemantics;
    if (SetFileInformationByHandle(handle, nt::FileDispositionInfoExClass, &posixForm,
                                   sizeof posixForm))
        return 0;
    if (const DWORD error = GetLastError(); !IsUnknownClass(error))
        return error;
    FILE_DISPOSITION_INFO plainForm{};
    plainForm.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &plainForm, sizeof plainForm))
        return GetLastError();
    return 0;
}

bool DeletePending(HANDLE handle) {
    FILE_STANDARD_INFO standard;
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

FILETIME FileTimeOf(const LARGE_INTEGER& ticks) {
    FILETIME time;
    time.dwLowDateTime = ticks.LowPart;
    time.dwHighDateTime = static_cast<DWORD>(ticks.HighPart);
    return time;
}

bool IsNameNotFound(NTSTATUS status) {
    return status == nt::StatusNoSuchFile || status == nt::StatusObjectNameNotFound ||
           status == nt::StatusObjectPathNotFound;
}

// What is under `name` of `parent` once a deletion of the object of
// `fileId` has been accepted and our last handle to it closed.
enum class AfterTheClose {
    Gone,         // the name holds nothing, or another object
    Pending,      // the object, its deletion pending until others close it
    HeldByOthers, // the object, held open by others with access to its data
    Unchanged,    // the object, with no deletion pending and no other holder
};

// The system's own answers: the open of the name (STATUS_DELETE_PENDING on
// Windows while others hold the object), the object's id, its delete-pending
// state. A system that `tellsPending` (Windows: the marked handle reads
// DeletePending) is taken at its word. One that does not (Wine keeps the
// deletion with the object until its last handle closes and tells no one,
// then silently keeps the object where the unlink is refused, in a folder
// made immutable or that this user may not change, or where a folder on the
// path it deletes by has been renamed since) is asked once more: whether
// an open that shares nothing with readers and writers is refused for
// others' handles, whose close the deletion then waits for.
AfterTheClose LookAfterTheClose(HANDLE parent, NameView name, uint64_t fileId, bool tellsPending) {
    HANDLE handle;
    const NTSTATUS status = OpenRelative(parent, name, FILE_READ_ATTRIBUTES, 0, handle);
    if (status == nt::StatusDeletePending)
        return AfterTheClose::Pending;
    // A name that cannot be opened any more holds nothing of ours.
    if (!NT_SUCCESS(status))
        return AfterTheClose::Gone;
    {
        HandleGuard opened(handle);
        uint64_t openedId = 0;
        if (FileIdOf(opened.handle, openedId) != 0 || openedId != fileId)
            return AfterTheClose::Gone;
        if (DeletePending(opened.handle))
            return AfterTheClose::Pending;
    }
    if (tellsPending)
        return AfterTheClose::Unchanged;
    // DELETE is access that sharing is checked for; sharing deletion alone,
    // the open stands in the way of no other deletion, and it lasts no
    // longer than the check.
    const NTSTATUS exclusive =
        OpenRelative(parent, name, DELETE | FILE_READ_ATTRIBUTES, 0, handle, FILE_SHARE_DELETE);
    if (exclusive == nt::StatusSharingViolation)
        return AfterTheClose::HeldByOthers;
    if (exclusive == nt::StatusDeletePending)
        return AfterTheClose::Pending;
    // Refused for another reason, the object seen a moment ago is there.
    if (!NT_SUCCESS(exclusive))
        return IsNameNotFound(exclusive) ? AfterTheClose::Gone : AfterTheClose::Unchanged;
    HandleGuard opened(handle);
    uint64_t openedId = 0;
    if (FileIdOf(opened.handle, openedId) != 0 || openedId != fileId)
        return AfterTheClose::Gone;
    return AfterTheClose::Unchanged;
}

// How long, in all, an object unchanged after the close is looked at again,
// on a system that tells no pending deletion, before its deletion counts as
// refused: a handle that takes no part in sharing (another run's look at the
// same file, opened for its attributes only) shows in no open, and keeps the
// object, its deletion still to come, until it closes a moment later. The
// looks double in spacing: 63 ms at most.
constexpr DWORD LastLookAfterTheClose = 32; // ms

// Deletes the object open as `opened` and tells what the system did: marks it
// (MarkForDeletion), whose refusal is the outcome; else closes `opened`
// (every other handle of ours to it must be closed before), and reads what
// the close did (LookAfterTheClose). Deleted (0): the name gone, or the
// deletion pending while others hold the object open. Refused
// (ERROR_ACCESS_DENIED, for a refusal that the system gave no code for):
// the same object under the name afterwards, no deletion pending and no one
// else holding it.
DWORD DeleteOpened(HandleGuard& opened, HANDLE parent, NameView name, uint64_t fileId) {
    if (const DWORD error = MarkForDeletion(opened.handle))
        return error;
    // Windows shows the mark on the handle; Wine never does.
    const bool tellsPending = DeletePending(opened.handle);
    CloseHandle(opened.Take());
    for (DWORD wait = 0;; wait = wait == 0 ? 1 : wait * 2) {
        if (wait > 0)
            Sleep(wait);
        if (LookAfterTheClose(parent, name, fileId, tellsPending) != AfterTheClose::Unchanged)
            return 0;
        if (tellsPending || wait >= LastLookAfterTheClose)
            return ERROR_ACCESS_DENIED;
    }
}

std::wstring Wide(std::string_view text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), count);
    return wide;
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// How much of an absolute path is its root: "C:\" or "\\server\share\"
// (all of "\\server\share" without its final backslash).
size_t RootLength(const std::wstring& full) {
    if (full.size() >= 3 && full[1] == L':' && IsSeparator(full[2]))
        return 3;
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
        size_t separators = 0;
        for (size_t at = 2; at < full.size(); ++at)
            if (IsSeparator(full[at]) && ++separators == 2)
                return at + 1;
        return full.size();
    }
    return 0;
}

// The start folder as the system takes a path of any length: absolute, in
// its "\\?\" form ("\\?\UNC\server\share\..." for a share), without a final
// backslash beyond the root's. A bare drive ("C:") is the root of the drive,
// as the scanner reads it (it adds the backslash). A path already in the
// "\\?\" or "\\.\" form is the user's own, taken as written.
DWORD LongFormOf(const std::string& path, std::wstring& longForm) {
    std::wstring wide = Wide(path);
    if (wide.size() >= 4 && IsSeparator(wide[0]) && IsSeparator(wide[1]) &&
        (wide[2] == L'?' || wide[2] == L'.') && IsSeparator(wide[3])) {
        longForm = wide;
        return 0;
    }
    if (wide.size() == 2 && wide[1] == L':')
        wide += L'\\';
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD needed =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (needed == 0)
            return GetLastError();
        if (needed < full.size()) {
            full.resize(needed);
            break;
        }
        full.resize(needed);
    }
    const size_t root = RootLength(full);
    while (full.size() > root && root > 0 && IsSeparator(full.back()))
        full.pop_back();
    // A share's root is opened with its final backslash, as a drive's is.
    if (root > 0 && full.size() == root && !IsSeparator(full.back()))
        full += L'\\';
    if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1]))
        longForm = L"\\\\?\\UNC\\" + full.substr(2);
    else
        longForm = L"\\\\?\\" + full;
    return 0;
}

// What a failed open of the start path means: nothing there to open.
DWORD StartOpenError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error;
}

HANDLE OpenStartHandle(const std::wstring& longForm, DWORD flags) {
    [[maybe_unused]] NoRedirection asNamed;
    return CreateFileW(longForm.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                       nullptr);
}

} // namespace

HeldFolder::~HeldFolder() {
    Release();
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : FHandle(std::exchange(other.FHandle, INVALID_HANDLE_VALUE)),
      FIdentity(std::exchange(other.FIdentity, Identity{})) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Release();
        FHandle = std::exchange(other.FHandle, INVALID_HANDLE_VALUE);
        FIdentity = std::exchange(other.FIdentity, Identity{});
    }
    return *this;
}

bool HeldFolder::Held() const {
    return FHandle != INVALID_HANDLE_VALUE;
}

bool FileLook::Taken() const {
    return FHandle != INVALID_HANDLE_VALUE;
}

void HeldFolder::Release() {
    if (FHandle != INVALID_HANDLE_VALUE)
        CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    FIdentity = Identity{};
}

FileLook::~FileLook() {
    Release();
}

FileLook::FileLook(FileLook&& other) noexcept
    : attributes(std::exchange(other.attributes, 0)), size(std::exchange(other.size, 0)),
      lastWrite(std::exchange(other.lastWrite, FILETIME{})),
      creation(std::exchange(other.creation, FILETIME{})),
      lastAccess(std::exchange(other.lastAccess, FILETIME{})),
      creationKnown(std::exchange(other.creationKnown, false)),
      FIdentity(std::exchange(other.FIdentity, Identity{})),
      FHandle(std::exchange(other.FHandle, INVALID_HANDLE_VALUE)) {}

FileLook& FileLook::operator=(FileLook&& other) noexcept {
    if (this != &other) {
        Release();
        attributes = std::exchange(other.attributes, 0);
        size = std::exchange(other.size, 0);
        lastWrite = std::exchange(other.lastWrite, FILETIME{});
        creation = std::exchange(other.creation, FILETIME{});
        lastAccess = std::exchange(other.lastAccess, FILETIME{});
        creationKnown = std::exchange(other.creationKnown, false);
        FIdentity = std::exchange(other.FIdentity, Identity{});
        FHandle = std::exchange(other.FHandle, INVALID_HANDLE_VALUE);
    }
    return *this;
}

void FileLook::Release() {
    if (FHandle != INVALID_HANDLE_VALUE)
        CloseHandle(FHandle);
    FHandle = INVALID_HANDLE_VALUE;
    FIdentity = Identity{};
}

// The start folder is the user's choice, a link included: it is opened
// first as the object its name names, and when that is a reparse point (a
// junction or a symbolic link to a folder) once more through it, so that
// the walk starts where the user's path leads, as a search by that path
// would. Nothing below it is followed.
//
// A missing folder, one below a file and a link that leads nowhere read as
// the directory search there reads them (ERROR_PATH_NOT_FOUND; the system
// says ERROR_DIRECTORY for a file on the way). A file, or a link to one, is
// opened (backup semantics open files too) and refused as no folder
// (ERROR_DIRECTORY).
DWORD OpenStart(const std::string& path, HeldFolder& start) {
    start.Release();
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    std::wstring longForm;
    if (const DWORD error = LongFormOf(path, longForm))
        return error;
    HandleGuard opened(OpenStartHandle(longForm, FILE_FLAG_OPEN_REPARSE_POINT));
    if (opened.handle == INVALID_HANDLE_VALUE)
        return StartOpenError(GetLastError());
    Identity identity;
    DWORD attributes = 0;
    if (const DWORD error = Identify(opened.handle, identity, attributes))
        return error;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        CloseHandle(opened.Take());
        opened.handle = OpenStartHandle(longForm, 0);
        if (opened.handle == INVALID_HANDLE_VALUE)
            return StartOpenError(GetLastError());
        if (const DWORD error = Identify(opened.handle, identity, attributes))
            return error;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    Access::Handle(start) = opened.Take();
    Access::Id(start) = identity;
    return 0;
}

DWORD ListFolder(const HeldFolder& folder, EntrySink take, void* context) {
    const HANDLE handle = Access::Handle(folder);
    if (handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    // LONGLONG for the alignment of the records' 64-bit fields.
    std::unique_ptr<LONGLONG[]> buffer(new LONGLONG[ListingBufferSize / sizeof(LONGLONG)]);
    FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(handle, infoClass, buffer.get(), ListingBufferSize)) {
            const DWORD error = GetLastError();
            // The end; or, at the first read, a folder with no entry at all
            // (a drive's root has no "." or "..").
            if (error == ERROR_NO_MORE_FILES ||
                (error == ERROR_FILE_NOT_FOUND && infoClass == FileIdBothDirectoryRestartInfo))
                return 0;
            return error;
        }
        infoClass = FileIdBothDirectoryInfo;
        const auto* record = reinterpret_cast<const unsigned char*>(buffer.get());
        for (;;) {
            const auto& info = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
            // Only the long name: the 8.3 short name beside it is never a
            // name of this program.
            const NameView name(info.FileName, info.FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                ListedEntry entry;
                entry.name = name;
                const DWORD attributes = info.FileAttributes;
                if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    entry.kind = EntryKind::Link;
                else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    entry.kind = EntryKind::Folder;
                else
                    entry.kind = EntryKind::File;
                entry.identity.volume = folder.Id().volume;
                entry.identity.fileLow = static_cast<uint64_t>(info.FileId.QuadPart);
                entry.detailed = true;
                entry.attributes = attributes;
                entry.size = static_cast<uint64_t>(info.EndOfFile.QuadPart);
                entry.lastWrite = FileTimeOf(info.LastWriteTime);
                entry.creation = FileTimeOf(info.CreationTime);
                entry.lastAccess = FileTimeOf(info.LastAccessTime);
                take(context, entry);
            }
            if (info.NextEntryOffset == 0)
                break;
            record += info.NextEntryOffset;
        }
    }
}

DWORD EnterFolder(const HeldFolder& parent, NameView name, const Identity& expected,
                  HeldFolder& child) {
    child.Release();
    HANDLE handle;
    const NTSTATUS status =
        OpenRelative(Access::Handle(parent), name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                     FILE_DIRECTORY_FILE, handle);
    if (!NT_SUCCESS(status))
        return Win32Error(status);
    HandleGuard opened(handle);
    Identity identity;
    DWORD attributes = 0;
    if (const DWORD error = CheckFolder(opened.handle, expected, identity, attributes))
        return error;
    Access::Handle(child) = opened.Take();
    Access::Id(child) = identity;
    return 0;
}

// The look opens the file for its attributes alone: such an open takes no
// part in sharing, so a file that another program holds open without
// letting others delete it is still looked at, and while the look is held
// that program can open the file as it likes. The deletion asks for DELETE
// only then, as DeleteFile would.
//
// Opened as it is (FILE_OPEN_REPARSE_POINT), a link to a file, or to
// nothing, is looked at as itself, as DeleteFile takes it; a folder, and a
// link that counts as one, are no file to open (STATUS_FILE_IS_A_DIRECTORY,
// ERROR_ACCESS_DENIED, as their deletion by name is refused).
DWORD LookAtFile(const HeldFolder& parent, NameView name, FileLook& look) {
    look = FileLook{};
    HANDLE handle;
    const NTSTATUS status = OpenRelative(Access::Handle(parent), name, FILE_READ_ATTRIBUTES,
                                         FILE_NON_DIRECTORY_FILE, handle);
    if (!NT_SUCCESS(status))
        return Win32Error(status);
    HandleGuard opened(handle);
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(opened.handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(opened.handle, FileStandardInfo, &standard, sizeof standard))
        return GetLastError();
    if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_ACCESS_DENIED;
    Identity identity;
    if (const DWORD error = FileIdOf(opened.handle, identity.fileLow))
        return error;
    identity.volume = VolumeSerialOf(opened.handle);
    Access::Id(look) = identity;
    look.attributes = basic.FileAttributes;
    look.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    look.lastWrite = FileTimeOf(basic.LastWriteTime);
    look.creation = FileTimeOf(basic.CreationTime);
    look.lastAccess = FileTimeOf(basic.LastAccessTime);
    // A creation time of 0 is none: what a file system that keeps no
    // creation time gives (NTFS and FAT keep one for every file).
    look.creationKnown = basic.CreationTime.QuadPart != 0;
    Access::Handle(look) = opened.Take();
    return 0;
}

namespace {

// Opens the file that `looked` holds once more, now for DELETE: a relative
// open with an empty name, the same file and no name looked up again.
NTSTATUS OpenForDeletion(HANDLE looked, HANDLE& opened) {
    UNICODE_STRING sameFile{0, 0, nullptr};
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &sameFile, 0, looked, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const NTSTATUS status =
        NtCreateFile(&handle, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &object, &io, nullptr, 0,
                     ShareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE | OpenOptions, nullptr, 0);
    opened = NT_SUCCESS(status) ? handle : INVALID_HANDLE_VALUE;
    return status;
}

// Whether a status of OpenForDeletion is Wine's: it opens the empty name by
// the path that the look was opened by, and finds nothing there once the
// file, or a folder on its path, has been renamed (Windows opens the file
// object itself, whatever its names). A lost folder on the path reads as
// STATUS_OBJECT_TYPE_MISMATCH there.
bool IsLostPath(NTSTATUS status) {
    return status == nt::StatusObjectTypeMismatch || IsNameNotFound(status);
}

} // namespace

// The look's handle is opened once more for DELETE (OpenForDeletion), with
// the errors DeleteFile gives: ERROR_SHARING_VIOLATION while another program
// holds the file without letting others delete it, ERROR_ACCESS_DENIED where
// this process may not. A file that another has deleted since is gone
// (ERROR_FILE_NOT_FOUND), also while its deletion is still pending.
//
// Under Wine, where that open goes by a path, the file may be another one
// by then, or none: the file id is checked, and where the path is lost the
// name is opened in the held parent instead. Checked on the handle that is
// then marked, the id leaves no moment for a swap in either case. From the
// mark on, the outcome is what the system did (DeleteOpened): the file
// counts as deleted only when it went, or its deletion is pending.
DWORD DeleteLookedFile(const HeldFolder& parent, NameView name, FileLook&& look) {
    HandleGuard looked(std::exchange(Access::Handle(look), INVALID_HANDLE_VALUE));
    const uint64_t fileId = Access::FileId(look);
    const bool readOnly = look.attributes & FILE_ATTRIBUTE_READONLY;
    look = FileLook{};
    if (!IsOneName(name))
        return ERROR_INVALID_NAME;
    if (looked.handle == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_PARAMETER;
    // As the look found it; the system refuses one made read-only since.
    if (readOnly)
        return ERROR_ACCESS_DENIED;
    HANDLE handle;
    NTSTATUS status = OpenForDeletion(looked.handle, handle);
    if (IsLostPath(status))
        status = OpenRelative(Access::Handle(parent), name, DELETE | FILE_READ_ATTRIBUTES,
                              FILE_NON_DIRECTORY_FILE, handle);
    if (status == nt::StatusDeletePending)
        return ERROR_FILE_NOT_FOUND;
    if (!NT_SUCCESS(status))
        return Win32Error(status);
    HandleGuard deleting(handle);
    uint64_t openedId = 0;
    if (const DWORD error = FileIdOf(deleting.handle, openedId))
        return error;
    if (openedId != fileId)
        return ERROR_FILE_NOT_FOUND;
    // The look's handle has served: the deletion's stands for the file now.
    CloseHandle(looked.Take());
    return DeleteOpened(deleting, Access::Handle(parent), name, fileId);
}

namespace {

// An entry sink that only notes that there was one.
void NoteAnEntry(void* holds, const ListedEntry&) {
    *static_cast<bool*>(holds) = true;
}

// A folder that still holds something stays by the rules whatever keeps it
// (ERROR_DIR_NOT_EMPTY), and that is told before any answer that its mode
// or its rights give: a read-only folder stays by the rules too, and the
// system refuses the removal of one, or of one that this user may not
// delete, before it looks whether it is empty. `ifEmpty` for the folder
// `name` of `parent` (of `fileId`) when it holds nothing, or when it cannot
// be read (its listing was refused already).
DWORD UnlessItHoldsSomething(HANDLE parent, NameView name, uint64_t fileId, DWORD ifEmpty) {
    HANDLE handle;
    const NTSTATUS status = OpenRelative(parent, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                         FILE_DIRECTORY_FILE, handle);
    if (!NT_SUCCESS(status))
        return ifEmpty;
    HeldFolder listing;
    Access::Handle(listing) = handle;
    uint64_t openedId = 0;
    if (FileIdOf(handle, openedId) != 0 || openedId != fileId)
        return ERROR_PATH_NOT_FOUND;
    bool holds = false;
    return ListFolder(listing, NoteAnEntry, &holds) == 0 && holds ? ERROR_DIR_NOT_EMPTY : ifEmpty;
}

} // namespace

// Whatever else is under the name now, a file or a link included, is not
// the folder that was listed there (ERROR_PATH_NOT_FOUND). The system's
// refusal of one that is not empty (ERROR_DIR_NOT_EMPTY) comes with the mark.
DWORD RemoveFolder(const HeldFolder& parent, NameView name, const Identity& expected) {
    const HANDLE held = Access::Handle(parent);
    HANDLE handle;
    const NTSTATUS status =
        OpenRelative(held, name, DELETE | FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE, handle);
    if (!NT_SUCCESS(status)) {
        const DWORD error = Win32Error(status);
        if (error == ERROR_ACCESS_DENIED)
            return UnlessItHoldsSomething(held, name, expected.fileLow, error);
        return error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error;
    }
    HandleGuard opened(handle);
    Identity identity;
    DWORD attributes = 0;
    if (const DWORD error = CheckFolder(opened.handle, expected, identity, attributes))
        return error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        CloseHandle(opened.Take());
        return UnlessItHoldsSomething(held, name, expected.fileLow, ERROR_FILE_READ_ONLY);
    }
    const DWORD result = DeleteOpened(opened, held, name, expected.fileLow);
    return result == ERROR_ACCESS_DENIED
               ? UnlessItHoldsSomething(held, name, expected.fileLow, result)
               : result;
}

std::string ShownName(NameView name) {
    if (name.empty())
        return {};
    const int length = static_cast<int>(name.size());
    const int count =
        WideCharToMultiByte(CP_ACP, 0, name.data(), length, nullptr, 0, nullptr, nullptr);
    std::string shown(static_cast<size_t>(count), '\0');
    if (count > 0)
        WideCharToMultiByte(CP_ACP, 0, name.data(), length, shown.data(), count, nullptr, nullptr);
    return shown;
}

Name NameFromShown(std::string_view shown) {
    return Wide(shown);
}

} // namespace walk
