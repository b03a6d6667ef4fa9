// CreateFileA for appending, WriteFile and CloseHandle on real files: what
// is created, that writes land at the end whoever else writes, what is
// refused, and the error each refusal sets; and which file a handle holds
// (GetFileInformationByHandle).
#include "TempTree.h"
#include "win32.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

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

// A write that finds no room says so.
TEST(FileAppending, AFullDeviceIsDiskFull) {
    const HANDLE full = OpenForAppending("/dev/full", OPEN_EXISTING);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_FALSE(Append(full, "no room\n"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(CloseHandle(full));
}
#endif

} // namespace
