// CreateFileA for appending, WriteFile and CloseHandle on real files: what
// is created, that writes land at the end whoever else writes, what is
// refused, and the error each refusal sets; the calls on a file opened for
// reading and writing (the pointer, the size, reading, cutting back) and the
// lock by which its writers take turns; and which file a handle holds
// (GetFileInformationByHandle).
#include "TempTree.h"
#include "win32.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

#ifndef _WIN32
#include "Mounts.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using testsupport::TempTree;

HANDLE OpenForAppending(const std::string& path, DWORD creation = OPEN_ALWAYS) {
    return CreateFileA(path.c_str(), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, creation,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenForWriting(const std::string& path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

LARGE_INTEGER Bytes(LONGLONG count) {
    LARGE_INTEGER value{};
    value.QuadPart = count;
    return value;
}

// The lock on one far byte that the log's writers take turns by.
OVERLAPPED FarByte() {
    OVERLAPPED range{};
    range.Offset = 0xFFFFFFFE;
    range.OffsetHigh = 0x7FFFFFFF;
    return range;
}

bool Append(HANDLE file, const std::string& text) {
    DWORD written = 12345;
    const BOOL ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    EXPECT_EQ(written, ok ? text.size() : written);
    return ok != FALSE;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FileAppending, CreatesAMissingFileAndKeepsAnExistingOne) {
    TempTree tree;
    SetLastError(12345);
    const HANDLE made = OpenForAppending(tree.Path("new.log"));
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(Append(made, "one\n"));
    EXPECT_TRUE(CloseHandle(made));

    const HANDLE again = OpenForAppending(tree.Path("new.log"));
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(Append(again, "two\n"));
    EXPECT_TRUE(CloseHandle(again));
    EXPECT_EQ(Contents(tree.Path("new.log")), "one\ntwo\n");

    const HANDLE existing = OpenForAppending(tree.Path("new.log"), OPEN_EXISTING);
    ASSERT_NE(existing, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(existing));
}

TEST(FileAppending, EveryWriteLandsAtTheEndWhoeverWroteLast) {
    TempTree tree;
    const HANDLE first = OpenForAppending(tree.Path("shared.log"));
    const HANDLE second = OpenForAppending(tree.Path("shared.log"));
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(Append(first, "a1\n"));
    EXPECT_TRUE(Append(second, "b1\n"));
    EXPECT_TRUE(Append(first, "a2\n"));
    // Another writer of its own, outside the subset.
    {
        std::ofstream other(tree.Path("shared.log"), std::ios::binary | std::ios::app);
        other << "c1\n";
    }
    EXPECT_TRUE(Append(second, "b2\n"));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_EQ(Contents(tree.Path("shared.log")), "a1\nb1\na2\nc1\nb2\n");
}

TEST(FileAppending, RefusesWithTheMatchingError) {
    TempTree tree;
    tree.Dir("folder");
    struct Case {
        std::string path;
        DWORD creation, error;
    } cases[] = {
        {tree.Path("nowhere") + testsupport::Delimiter + "new.log", OPEN_ALWAYS,
         ERROR_PATH_NOT_FOUND},
        {tree.Path("folder"), OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {tree.Path("missing.log"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLastError(0);
        EXPECT_EQ(OpenForAppending(c.path, c.creation), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(tree.Exists("missing.log"));
}

TEST(FileWriting, ReadsWritesAndCutsBackAtThePointer) {
    TempTree tree;
    const HANDLE file = OpenForWriting(tree.Path("a.log"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(file), static_cast<DWORD>(FILE_TYPE_DISK));
    EXPECT_TRUE(Append(file, "abc\n"));
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 4);

    // The last byte, read from the end back one.
    LARGE_INTEGER at{};
    EXPECT_TRUE(SetFilePointerEx(file, Bytes(-1), &at, FILE_END));
    EXPECT_EQ(at.QuadPart, 3);
    char byte = 0;
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(byte, '\n');
    EXPECT_TRUE(ReadFile(file, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 0u) << "past the end";

    // A write goes to the pointer, over what is there.
    EXPECT_TRUE(SetFilePointerEx(file, Bytes(1), nullptr, FILE_BEGIN));
    EXPECT_TRUE(Append(file, "X"));
    EXPECT_TRUE(SetFilePointerEx(file, Bytes(0), &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, 2);

    // A place before the start is refused, and the pointer stays.
    SetLastError(0);
    EXPECT_FALSE(SetFilePointerEx(file, Bytes(-3), nullptr, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_TRUE(SetFilePointerEx(file, Bytes(0), &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, 2);

    // Cut back to the pointer.
    EXPECT_TRUE(SetFilePointerEx(file, Bytes(3), nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Contents(tree.Path("a.log")), "aXc");
}

TEST(FileWriting, WhatAHandleWasNotOpenedForIsDenied) {
    TempTree tree;
    tree.File("a.log", "abc\n");
    const HANDLE appending = OpenForAppending(tree.Path("a.log"));
    const HANDLE writing = OpenForWriting(tree.Path("a.log"), GENERIC_WRITE);
    ASSERT_NE(appending, INVALID_HANDLE_VALUE);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    for (const HANDLE file : {appending, writing}) {
        char byte = 0;
        DWORD read = 12345;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(file, &byte, 1, &read, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(read, 0u);
    }
    EXPECT_TRUE(CloseHandle(appending));
    EXPECT_TRUE(CloseHandle(writing));
    EXPECT_EQ(Contents(tree.Path("a.log")), "abc\n");
}

#ifndef _WIN32
// Windows takes FILE_WRITE_DATA to set a file's end; Wine lets a handle that
// may only append do it, so this is a test of Linux alone.
TEST(FileWriting, ACutBackNeedsMoreThanAppending) {
    TempTree tree;
    tree.File("a.log", "abc\n");
    const HANDLE appending = OpenForAppending(tree.Path("a.log"));
    ASSERT_NE(appending, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_FALSE(SetEndOfFile(appending));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(appending));
    EXPECT_EQ(Contents(tree.Path("a.log")), "abc\n");
}
#endif

TEST(FileWriting, TwoHandlesTakeTurnsByALock) {
    TempTree tree;
    const HANDLE first = OpenForWriting(tree.Path("a.log"));
    const HANDLE second = OpenForWriting(tree.Path("a.log"));
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    OVERLAPPED range = FarByte();
    EXPECT_TRUE(LockFileEx(first, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range));
    SetLastError(0);
    EXPECT_FALSE(
        LockFileEx(second, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));

    // A wait ends once the holder lets go.
    std::atomic<bool> granted{false};
    std::thread waiting([&] {
        OVERLAPPED same = FarByte();
        granted = LockFileEx(second, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &same) != FALSE;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(granted) << "the lock was granted to both";
    EXPECT_TRUE(UnlockFileEx(first, 0, 1, 0, &range));
    waiting.join();
    EXPECT_TRUE(granted);
    EXPECT_TRUE(UnlockFileEx(second, 0, 1, 0, &range));

    // Closing the handle lets go of its lock.
    EXPECT_TRUE(LockFileEx(second, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &range));
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(
        LockFileEx(first, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range));
    EXPECT_TRUE(CloseHandle(first));
}

#ifndef _WIN32
// Windows refuses to open a read-only file for writing, also to an
// administrator, and so does Linux here, also to root; Wine run as root
// opens it (its read-only attribute is the file's mode), so this is a test
// of Linux alone.
TEST(FileAppending, RefusesAReadOnlyFile) {
    TempTree tree;
    tree.File("readonly.log", "kept");
    tree.SetReadOnly("readonly.log");
    SetLastError(0);
    EXPECT_EQ(OpenForAppending(tree.Path("readonly.log")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    tree.SetReadOnly("readonly.log", false);
    EXPECT_EQ(Contents(tree.Path("readonly.log")), "kept");
}
#endif

TEST(FileAppending, AClosedHandleIsRefused) {
    TempTree tree;
    const HANDLE file = OpenForAppending(tree.Path("a.log"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    SetLastError(0);
    EXPECT_FALSE(Append(file, "late\n"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(Contents(tree.Path("a.log")), "");
}

// One file gives the same volume serial and file index to every handle, by
// any of its names (a hard link too); another file of the volume another
// index. On Linux they are the device and inode numbers.
TEST(FileAppending, AHandleTellsWhichFileItHolds) {
    TempTree tree;
    tree.File("a.log", "twelve bytes");
    tree.File("b.log");
    std::filesystem::create_hard_link(testsupport::FsPath(tree.Path("a.log")),
                                      testsupport::FsPath(tree.Path("link.log")));
    const auto informationOf = [&](const std::string& name) {
        BY_HANDLE_FILE_INFORMATION information{};
        const HANDLE file =
            CreateFileA(tree.Path(name).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << name;
        EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << name;
        EXPECT_TRUE(CloseHandle(file));
        return information;
    };
    const auto indexOf = [](const BY_HANDLE_FILE_INFORMATION& information) {
        return uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
    };
    const BY_HANDLE_FILE_INFORMATION a = informationOf("a.log");
    const BY_HANDLE_FILE_INFORMATION again = informationOf("a.log");
    const BY_HANDLE_FILE_INFORMATION link = informationOf("link.log");
    const BY_HANDLE_FILE_INFORMATION b = informationOf("b.log");
    for (const BY_HANDLE_FILE_INFORMATION* same : {&again, &link}) {
        EXPECT_EQ(same->dwVolumeSerialNumber, a.dwVolumeSerialNumber);
        EXPECT_EQ(indexOf(*same), indexOf(a));
    }
    EXPECT_EQ(b.dwVolumeSerialNumber, a.dwVolumeSerialNumber);
    EXPECT_NE(indexOf(b), indexOf(a));
    EXPECT_EQ(a.nFileSizeHigh, 0u);
    EXPECT_EQ(a.nFileSizeLow, 12u);
    EXPECT_EQ(a.nNumberOfLinks, 2u);
    EXPECT_EQ(b.nNumberOfLinks, 1u);
    EXPECT_EQ(a.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY), 0u);
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(stat(tree.Path("a.log").c_str(), &st), 0);
    EXPECT_EQ(a.dwVolumeSerialNumber, st.st_dev);
    EXPECT_EQ(indexOf(a), st.st_ino);
#endif
}

TEST(FileAppending, AClosedHandleTellsNoFile) {
    TempTree tree;
    const HANDLE file = OpenForAppending(tree.Path("a.log"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    BY_HANDLE_FILE_INFORMATION information{};
    SetLastError(0);
    EXPECT_FALSE(GetFileInformationByHandle(file, &information));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

#ifndef _WIN32
// Linux only: Windows raises an exception for a doubled close under a
// debugger, and so does Wine's checking of handles in some settings.
TEST(FileAppending, ADoubledCloseIsRefused) {
    TempTree tree;
    const HANDLE file = OpenForAppending(tree.Path("a.log"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A write that finds no room says so, and what went before it is counted.
TEST(FileAppending, AFullDiskIsDiskFull) {
    TempTree tree;
    tree.Dir("small");
    testsupport::ScopedMount small(testsupport::ScopedMount::Kind::Tmpfs, tree.Path("small"), "",
                                   "64k");
    if (!small.Mounted())
        GTEST_SKIP() << small.Failure();
    const HANDLE file = OpenForWriting(tree.Path("small/full.log"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string more(100000, 'x');
    DWORD written = 0;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(file, more.data(), static_cast<DWORD>(more.size()), &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_GT(written, 0u);
    EXPECT_EQ(size.QuadPart, static_cast<LONGLONG>(written));
    EXPECT_TRUE(CloseHandle(file));
}

// Past the file-size limit, with SIGXFSZ ignored as the program has it, a
// write fails instead of ending the process.
TEST(FileAppending, AWritePastTheFileSizeLimitIsRefused) {
    TempTree tree;
    const HANDLE file = OpenForWriting(tree.Path("limited.log"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 10;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    DWORD written = 0;
    SetLastError(0);
    const BOOL ok = WriteFile(file, "0123456789abcdef", 16, &written, nullptr);
    const DWORD error = GetLastError();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(written, 10u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(Contents(tree.Path("limited.log")), "0123456789");
}

// One answer at once for a name that leads nowhere and for a pipe that
// nobody reads; no target is made where a link points.
TEST(FileAppending, ALinkToNothingAndAPipeWithoutReaderAreRefused) {
    TempTree tree;
    ASSERT_EQ(symlink(tree.Path("target.log").c_str(), tree.Path("link.log").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0666), 0);
    struct Case {
        std::string path;
        DWORD access, error;
    } cases[] = {
        {tree.Path("link.log"), FILE_APPEND_DATA, ERROR_CANT_RESOLVE_FILENAME},
        {tree.Path("link.log"), GENERIC_READ | GENERIC_WRITE, ERROR_CANT_RESOLVE_FILENAME},
        {tree.Path("fifo"), FILE_APPEND_DATA, ERROR_PIPE_NOT_CONNECTED},
        {tree.Path("fifo"), GENERIC_READ | GENERIC_WRITE, ERROR_PIPE_NOT_CONNECTED},
        {"/dev/zero", GENERIC_WRITE, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.access));
        SetLastError(0);
        EXPECT_EQ(OpenForWriting(c.path, c.access), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"fifo", "link.log"}));
}

TEST(FileAppending, APipeWithAReaderAndTheNullDeviceAreWritten) {
    TempTree tree;
    ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0666), 0);
    const int reader = open(tree.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const HANDLE pipe = OpenForWriting(tree.Path("fifo"));
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(pipe), static_cast<DWORD>(FILE_TYPE_PIPE));
    EXPECT_TRUE(Append(pipe, "line\n"));
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "line\n");
    EXPECT_TRUE(CloseHandle(pipe));
    close(reader);

    const HANDLE null = OpenForWriting("/dev/null");
    ASSERT_NE(null, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(null), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_TRUE(Append(null, "gone\n"));
    EXPECT_TRUE(CloseHandle(null));
}
#endif

} // namespace
