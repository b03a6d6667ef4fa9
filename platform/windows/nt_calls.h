// The calls of ntdll that the folder walk makes (NtCreateFile to open a name
// relative to a held folder, NtQueryInformationFile for a file's id,
// NtQueryVolumeInformationFile for its volume's serial number,
// RtlNtStatusToDosError to read an outcome as a Win32 error code), and the
// few status codes it tells apart.
//
// The declarations are the SDK's own (winternl.h), linked through ntdll's
// import library rather than looked up at run time: on 32-bit x86 the
// import's name carries the calling convention and the bytes of arguments
// (_NtCreateFile@44, _NtQueryInformationFile@20,
// _NtQueryVolumeInformationFile@20), so a declaration with a wrong convention or a
// wrong argument width does not link. The checks below say the same for the structures the calls
// read, whose layout differs between 32 and 64 bits, and for the records of
// GetFileInformationByHandleEx that the listing and the look take the three
// times from: a header that placed one field wrongly would give another time
// with no error.
#pragma once

#include "win32.h"

#include <winternl.h>

#include <cstddef>

namespace walk::nt {

// Outcomes read before they are turned into Win32 codes, because the code
// would lose what they say.
constexpr NTSTATUS StatusInvalidParameter = static_cast<NTSTATUS>(0xC000000DL);
constexpr NTSTATUS StatusAccessDenied = static_cast<NTSTATUS>(0xC0000022L);
constexpr NTSTATUS StatusInvalidHandle = static_cast<NTSTATUS>(0xC0000008L);
constexpr NTSTATUS StatusObjectNameInvalid = static_cast<NTSTATUS>(0xC0000033L);
constexpr NTSTATUS StatusDeletePending = static_cast<NTSTATUS>(0xC0000056L);
constexpr NTSTATUS StatusSharingViolation = static_cast<NTSTATUS>(0xC0000043L);
constexpr NTSTATUS StatusReparsePointEncountered = static_cast<NTSTATUS>(0xC000050BL);
constexpr NTSTATUS StatusObjectTypeMismatch = static_cast<NTSTATUS>(0xC0000024L);
constexpr NTSTATUS StatusNoSuchFile = static_cast<NTSTATUS>(0xC000000FL);
constexpr NTSTATUS StatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
constexpr NTSTATUS StatusObjectPathNotFound = static_cast<NTSTATUS>(0xC000003AL);
// A warning: the fixed part of the answer is whole, a text after it cut off.
constexpr NTSTATUS StatusBufferOverflow = static_cast<NTSTATUS>(0x80000005L);

// The disposition with POSIX semantics (Windows 10 1607 and later), which
// the headers give only to builds for that version and later; this program
// runs on older ones too and asks at run time. The values are the system's.
constexpr auto FileDispositionInfoExClass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DispositionDelete = 0x1;         // FILE_DISPOSITION_FLAG_DELETE
constexpr DWORD DispositionPosixSemantics = 0x2; // FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
struct DispositionInfoEx {                       // FILE_DISPOSITION_INFO_EX
    DWORD Flags;
};
static_assert(FileDispositionInfo == 4 && FileIdBothDirectoryRestartInfo == 11,
              "the classes are numbered as the system numbers them");

static_assert(sizeof(NTSTATUS) == 4 && sizeof(ULONG) == 4 && sizeof(ACCESS_MASK) == 4);
static_assert(sizeof(USHORT) == 2 && offsetof(UNICODE_STRING, Buffer) == sizeof(void*));
static_assert(sizeof(OBJECT_ATTRIBUTES) == 6 * sizeof(void*));
static_assert(sizeof(IO_STATUS_BLOCK) == 2 * sizeof(void*));
static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(FILE_INTERNAL_INFORMATION) == 8);
static_assert(FileFsVolumeInformation == 1 &&
              offsetof(FILE_FS_VOLUME_INFORMATION, VolumeSerialNumber) == 8 &&
              offsetof(FILE_FS_VOLUME_INFORMATION, VolumeLabel) == 18);

static_assert(offsetof(FILE_BASIC_INFO, CreationTime) == 0 &&
              offsetof(FILE_BASIC_INFO, LastAccessTime) == 8 &&
              offsetof(FILE_BASIC_INFO, LastWriteTime) == 16 &&
              offsetof(FILE_BASIC_INFO, FileAttributes) == 32);
static_assert(offsetof(FILE_ID_BOTH_DIR_INFO, CreationTime) == 8 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, LastAccessTime) == 16 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, LastWriteTime) == 24 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, EndOfFile) == 40 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, FileAttributes) == 56 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, FileId) == 96 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, FileName) == 104);

} // namespace walk::nt
