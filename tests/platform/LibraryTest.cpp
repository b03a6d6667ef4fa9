// The dynamic loader under its Win32 names.
#include "win32.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

#ifdef _WIN32
constexpr const char* RealLibrary = "kernel32.dll";
constexpr const char* RealEntry = "GetTickCount";
#else
constexpr const char* RealLibrary = "libm.so.6";
constexpr const char* RealEntry = "cos";
#endif

TEST(Library, LoadsARealLibraryAndFindsItsEntries) {
    HMODULE library = LoadLibraryA(RealLibrary);
    ASSERT_NE(library, nullptr);
    FARPROC entry = GetProcAddress(library, RealEntry);
    ASSERT_NE(entry, nullptr);
#ifndef _WIN32
    const auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void (*)()>(entry));
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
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
    EXPECT_EQ(LoadLibraryA("DWMAPI.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}
#endif

} // namespace
