// The start-up binding of the system's own DWMAPI.dll, loaded for real: both
// entries are found, and the exit work releases the library exactly once.
#include "Utils.h"

#include <gtest/gtest.h>

namespace {

// Linked without the tests' seams: the program's own system calls.
class RealDwmapi : public ::testing::Test {};

TEST_F(RealDwmapi, StartUpBindsTheLibraryAndBothEntries) {
    ASSERT_EQ(GetModuleHandleA("dwmapi.dll"), nullptr) << "loaded before start-up";
    UtilsStartUp();
    ASSERT_NE(DwmLibrary, nullptr);
    EXPECT_EQ(DwmLibrary, GetModuleHandleA("dwmapi.dll"));
    EXPECT_EQ(reinterpret_cast<void*>(DwmEnableCompositionProc),
              reinterpret_cast<void*>(GetProcAddress(DwmLibrary, "DwmEnableComposition")));
    EXPECT_EQ(reinterpret_cast<void*>(DwmIsCompositionEnabledProc),
              reinterpret_cast<void*>(GetProcAddress(DwmLibrary, "DwmIsCompositionEnabled")));
    EXPECT_NE(DwmEnableCompositionProc, nullptr);
    EXPECT_NE(DwmIsCompositionEnabledProc, nullptr);
    UtilsShutDown();
    EXPECT_EQ(GetModuleHandleA("dwmapi.dll"), nullptr) << "not released at exit";
}

TEST_F(RealDwmapi, ExitReleasesTheLibraryOnce) {
    // A reference of our own: if the exit work released the library twice it
    // would take ours too, and if it did not release it at all ours would
    // not be the last.
    HMODULE own = LoadLibraryA("dwmapi.dll");
    ASSERT_NE(own, nullptr);
    UtilsStartUp();
    EXPECT_EQ(DwmLibrary, own);
    UtilsShutDown();
    EXPECT_EQ(GetModuleHandleA("dwmapi.dll"), own) << "released more than once";
    FreeLibrary(own);
    EXPECT_EQ(GetModuleHandleA("dwmapi.dll"), nullptr) << "never released";
}

// On Windows the entries answer; Wine's library has them but they do nothing.
TEST_F(RealDwmapi, CompositionQueryAnswers) {
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine's desktop window manager library does nothing";
    UtilsStartUp();
    ASSERT_NE(DwmIsCompositionEnabledProc, nullptr);
    BOOL enabled = 2;
    EXPECT_EQ(DwmIsCompositionEnabledProc(&enabled), 0); // S_OK
    EXPECT_TRUE(enabled == TRUE || enabled == FALSE);
    UtilsShutDown();
}

} // namespace
