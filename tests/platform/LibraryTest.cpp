// The dynamic loader under its Win32 names.
#include "win32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

#ifdef _WIN32
// Loads libraries, looks up entries, frees modules and asks for file names through the Win32
// calls. The constants pick a library and an entry for each platform, so that most tests share one
// body. Loads are counted per module, and a handle stays usable until it has been freed as often
// as it was loaded. Where a failure is checked by its code, the last error is set to 0 first, so
// that a leftover code cannot pass for the expected one.
constexpr const char* RealLibrary = "kernel32.dll";
constexpr const char* RealEntry = "GetTickCount";
// One that the test program does not import, so that freeing it as often as
// it was loaded unloads it.
constexpr const char* LooseLibrary = "msimg32.dll";
constexpr const char* LooseEntry = "AlphaBlend";
constexpr const char* ProgramName = "platform_tests.exe";
#else
constexpr const char* RealLibrary = "libm.so.6";
constexpr const char* RealEntry = "cos";
// The tests of freed handles check that the handle is refused, not that the library has left
// memory, so the same library serves here.
constexpr const char* LooseLibrary = RealLibrary;
constexpr const char* LooseEntry = RealEntry;
constexpr const char* ProgramName = "platform_tests";
#endif

// Not constexpr, because a reinterpret_cast is not allowed in a constant expression.
const HMODULE MadeUpModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x12340000));

TEST(Library, LoadsARealLibraryAndFindsItsEntries) {
    HMODULE library = LoadLibraryA(RealLibrary);
    ASSERT_NE(library, nullptr);
    FARPROC entry = GetProcAddress(library, RealEntry);
    ASSERT_NE(entry, nullptr);
#ifndef _WIN32
    // The step through void (*)() marks the change of function type as deliberate; compilers that
    // warn about such casts let that type pass.
    const auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void (*)()>(entry));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    // M_PI is a rounded value, hence the tolerance.
    EXPECT_NEAR(cosine(M_PI), -1.0, 1e-12);
#endif
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(library, "NoSuchEntryInThisLibrary"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(Library, FailsForAMissingLibrary) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("snipwood-no-such-library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

#ifndef _WIN32
TEST(Library, DoesNotFindTheWindowsDesktopManager) {
    SetLastError(0);
    // The name gets the ordinary answer for a missing module, so a caller can treat the library as
    // absent.
    EXPECT_EQ(LoadLibraryA("DWMAPI.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}
#endif

TEST(Library, LoadingAgainGivesTheSameModuleUntilFreedAsOften) {
    HMODULE first = LoadLibraryA(LooseLibrary);
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryA(LooseLibrary);
    EXPECT_EQ(second, first);
    // Two loads make a count of 2. This call takes it to 1, so the entry is still found, and the
    // second call takes it to 0.
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_NE(GetProcAddress(first, LooseEntry), nullptr) << "still loaded once";
    EXPECT_TRUE(FreeLibrary(first));
}

// A module freed as often as it was loaded, or a value that never was a
// module, on each call that takes a module.
TEST(Library, RefusesFreedAndMadeUpModules) {
    HMODULE freed = LoadLibraryA(LooseLibrary);
    ASSERT_NE(freed, nullptr);
    ASSERT_TRUE(FreeLibrary(freed));
    for (HMODULE module : {freed, MadeUpModule}) {
        SetLastError(0);
        EXPECT_FALSE(FreeLibrary(module)) << module;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << module;
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, LooseEntry), nullptr) << module;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << module;
        char name[MAX_PATH];
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameA(module, name, sizeof name), 0u) << module;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << module;
    }
    // Null stands apart from the loop: it gives another error code here, and GetModuleFileNameA
    // takes it to mean the program itself.
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

#ifndef _WIN32
TEST(Library, AModuleLoadedAfterAFreedOneGetsAHandleOfItsOwn) {
    HMODULE freed = LoadLibraryA(LooseLibrary);
    ASSERT_NE(freed, nullptr);
    ASSERT_TRUE(FreeLibrary(freed));
    HMODULE again = LoadLibraryA(LooseLibrary);
    ASSERT_NE(again, nullptr);
    // A handle value is not handed out again, so a stale copy cannot silently reach the library
    // loaded later.
    EXPECT_NE(again, freed);
    EXPECT_EQ(GetProcAddress(freed, LooseEntry), nullptr);
    EXPECT_NE(GetProcAddress(again, LooseEntry), nullptr);
    EXPECT_TRUE(FreeLibrary(again));
}
#endif

TEST(Library, NamesTheProgramsOwnFile) {
    char name[4096];
    SetLastError(0);
    const DWORD length = GetModuleFileNameA(nullptr, name, sizeof name);
    ASSERT_GT(length, 0u);
    // A length below the buffer size shows that the name was not cut.
    ASSERT_LT(length, sizeof name);
    EXPECT_EQ(std::string(name).size(), length);
    const std::filesystem::path path(name);
    EXPECT_TRUE(path.is_absolute()) << name;
    // Renaming the test program means changing ProgramName too.
    EXPECT_EQ(path.filename(), ProgramName);
    EXPECT_TRUE(std::filesystem::exists(path)) << name;
}

TEST(Library, CutsTheProgramsFileNameToTheBuffer) {
    char whole[4096];
    const DWORD length = GetModuleFileNameA(nullptr, whole, sizeof whole);
    ASSERT_GT(length, 5u);
    char cut[5];
    SetLastError(0);
    // A name that is cut returns the full buffer size, 5 here, and sets an error; that is how a
    // caller tells it from a name that fits.
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), sizeof cut);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The fifth place is where a terminator goes, so it is left out of the comparison.
    EXPECT_EQ(std::string(cut, 4), std::string(whole, 4));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, cut, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Library, NamesALoadedLibrarysFile) {
    HMODULE library = LoadLibraryA(LooseLibrary);
    ASSERT_NE(library, nullptr);
    char name[4096];
    const DWORD length = GetModuleFileNameA(library, name, sizeof name);
    EXPECT_GT(length, 0u);
    EXPECT_TRUE(std::filesystem::exists(std::string(name, length))) << name;
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
