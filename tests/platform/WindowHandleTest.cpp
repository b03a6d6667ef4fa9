// Window handles and timer ids that are no longer live, or never were: on
// Linux the window records of our message queue, on Windows (under Wine)
// real windows of user32, held to the same answers.
#include "win32.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "posix/posix_host.h"
#endif

namespace {

#ifndef _WIN32
LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}
#endif

HWND MakeWindow() {
#ifdef _WIN32
    return CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
#else
    return posix::CreateWindowRecord(&QuietProc, nullptr);
#endif
}

BOOL DestroyTheWindow(HWND window) {
#ifdef _WIN32
    return DestroyWindow(window);
#else
    return posix::DestroyWindowRecord(window);
#endif
}

const HWND MadeUpWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4321fe0));

// Sets the last error to a value no call sets, runs `call` and gives back
// the last error it left.
template <class Call> DWORD ErrorOf(Call call) {
    SetLastError(12345);
    call();
    return GetLastError();
}

TEST(WindowHandle, KeepsItsUserDataAndRefusesOtherIndexes) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 77), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 77);
    EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 78), 77);
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 78);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(GetWindowLongPtrA(window, 12345), 0); }),
              static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(SetWindowLongPtrA(window, 12345, 1), 0); }),
              static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_TRUE(DestroyTheWindow(window));
}

// Every call that takes a window, on a destroyed window and a made-up one.
TEST(WindowHandle, RefusesDestroyedAndMadeUpWindows) {
    HWND destroyed = MakeWindow();
    ASSERT_NE(destroyed, nullptr);
    ASSERT_NE(SetTimer(destroyed, 5, 1000, nullptr), 0u);
    ASSERT_TRUE(DestroyTheWindow(destroyed));
    for (HWND window : {destroyed, MadeUpWindow}) {
        const DWORD noWindow = ERROR_INVALID_WINDOW_HANDLE;
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0); }),
                  noWindow);
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, 1), 0); }),
                  noWindow);
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0)); }), noWindow);
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0); }), noWindow);
        // user32 answers these two with the general code.
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(SetTimer(window, 5, 1000, nullptr), 0u); }),
                  static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(KillTimer(window, 5)); }),
                  static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, destroyed, 0, 0, PM_REMOVE)) << "nothing reached it";
}

#ifndef _WIN32
// What only our window records promise: a destroyed record's handle is never
// given out again, a second destroy is refused, and UpdateWindow refuses a
// handle that is no window (Wine answers TRUE there, Windows FALSE).
TEST(WindowHandle, ARecordsHandleIsNeverGivenOutAgain) {
    HWND destroyed = MakeWindow();
    ASSERT_TRUE(DestroyTheWindow(destroyed));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(DestroyTheWindow(destroyed)); }),
              static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(UpdateWindow(destroyed)); }),
              static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    for (int made = 0; made < 100; ++made) {
        HWND later = MakeWindow();
        EXPECT_NE(later, destroyed);
        DestroyTheWindow(later);
    }
}
#endif

// A timer id that was killed, or never set, on a live window and on the
// thread's own timers.
TEST(TimerId, RefusesKilledAndMadeUpTimers) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(SetTimer(window, 5, 1000, nullptr), 5u);
    const UINT_PTR threadTimer = SetTimer(nullptr, 0, 1000, nullptr);
    ASSERT_NE(threadTimer, 0u);
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    struct Case {
        HWND window;
        UINT_PTR id;
    };
    for (const Case& c :
         {Case{window, 5}, Case{window, 6}, Case{nullptr, threadTimer}, Case{nullptr, 987654}}) {
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(KillTimer(c.window, c.id)); }),
                  static_cast<DWORD>(ERROR_INVALID_PARAMETER))
            << c.window << " " << c.id;
    }
    EXPECT_TRUE(DestroyTheWindow(window));
}

#ifndef _WIN32
TEST(TimerId, AKilledThreadTimersIdIsNotGivenOutAgain) {
    const UINT_PTR killed = SetTimer(nullptr, 0, 1000, nullptr);
    ASSERT_TRUE(KillTimer(nullptr, killed));
    for (int set = 0; set < 100; ++set) {
        const UINT_PTR later = SetTimer(nullptr, 0, 1000, nullptr);
        EXPECT_NE(later, killed);
        KillTimer(nullptr, later);
    }
}
#endif

} // namespace
