// The Linux message queue: retrieval order, filters, the quit message,
// timers, window records and what it asks of the message source.
#include "posix/posix_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// The defaulted comparison covers all four members, so whole lists of deliveries can be compared
// at once.
struct Delivered {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Delivered&) const = default;
};

// Window procedures are plain functions without access to the fixture, so what they receive is
// collected here. SetUp empties the list because it outlives each test.
std::vector<Delivered> delivered;

// The result depends on the message, so a test can tell that it was handed back through dispatch
// or send: WM_USER + 4 gives WM_USER + 1004. It also differs from the 0 returned for a window that
// is gone.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    delivered.push_back({window, message, wParam, lParam});
    return static_cast<LRESULT>(message) + 1000;
}

std::vector<UINT_PTR> ticks;

void TickProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    (void)window;
    (void)time;
    EXPECT_EQ(message, static_cast<UINT>(WM_TIMER));
    ticks.push_back(id);
}

// Counts what the queue asks; on Idle it can post a message.
class CountingSource : public posix::MessageSource {
  public:
    void Poll() override { ++polls; }
    // Really sleeps for a positive time so that timers can fall due. A wait of 0 or of -1, which
    // means no limit, is only recorded and returns at once, so an endless wait cannot hang a test.
    void Wait(int timeoutMs) override {
        waits.push_back(timeoutMs);
        if (timeoutMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    }
    void Idle() override {
        ++idles;
        if (postOnIdle != 0)
            PostMessageA(nullptr, postOnIdle, 0, 0);
    }
    int SystemMetric(int index) override { return index == SM_CXSCREEN ? 640 : 480; }
    void Repaint(HWND window) override { repainted.push_back(window); }

    int polls = 0, idles = 0;
    // Zero means that Idle posts nothing. A test that sets it gives an otherwise empty queue
    // something to return.
    UINT postOnIdle = 0;
    std::vector<int> waits;
    std::vector<HWND> repainted;
};

class MessageQueue : public testing::Test {
  protected:
    void SetUp() override {
        delivered.clear();
        ticks.clear();
        posix::SetMessageSource(&source);
        // The address of data travels as the window's user data and is read back through
        // GWLP_USERDATA.
        window = posix::CreateWindowRecord(&RecordingProc, &data);
        other = posix::CreateWindowRecord(&RecordingProc, nullptr);
    }
    // Timers go first, then windows, then leftover messages including a quit, since the queue is
    // shared between tests. Killing a timer or destroying a window a second time is harmless here.
    // The source is detached last, before the fixture that holds it is destroyed.
    void TearDown() override {
        for (UINT_PTR id : timerIds)
            KillTimer(nullptr, id);
        posix::DestroyWindowRecord(window);
        posix::DestroyWindowRecord(other);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        posix::SetMessageSource(nullptr);
    }
    // Without a window and with id 0, SetTimer picks the id. It is remembered so that TearDown can
    // stop the timer even when an assertion ends the test early.
    UINT_PTR ThreadTimer(UINT ms) {
        const UINT_PTR id = SetTimer(nullptr, 0, ms, &TickProc);
        timerIds.push_back(id);
        return id;
    }

    CountingSource source;
    int data = 0;
    HWND window = nullptr;
    HWND other = nullptr;
    std::vector<UINT_PTR> timerIds;
};

TEST_F(MessageQueue, PostedMessagesComeInOrder) {
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 1, 2));
    ASSERT_TRUE(PostMessageA(other, WM_USER + 2, 3, 4));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 5, 6));
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // Two GetMessage and two PeekMessage calls were made, and each has to poll the source at least
    // once, even the last one that finds nothing.
    EXPECT_GE(source.polls, 4);
}

TEST_F(MessageQueue, NoRemoveLeavesTheMessage) {
    PostMessageA(window, WM_USER, 7, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

// Filtering by window skips the older message of the first window. The range from WM_USER + 6 to
// WM_USER + 9 matches nothing and removes nothing, and two zeros mean no range, so the message
// posted first comes out last.
TEST_F(MessageQueue, WindowAndRangeFilters) {
    PostMessageA(window, WM_USER + 5, 0, 0);
    PostMessageA(other, WM_USER + 1, 0, 0);
    PostMessageA(other, WM_CLOSE, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, other, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 6, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, other);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
}

// The quit is requested between two posts but held back until both have been taken. Peeking
// without removal leaves it pending, GetMessage then returns false with the exit code 3 in wParam,
// and after that it is gone.
TEST_F(MessageQueue, QuitComesOnlyAfterThePostedMessages) {
    PostMessageA(window, WM_USER + 1, 0, 0);
    PostQuitMessage(3);
    PostMessageA(window, WM_USER + 2, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, QuitComesBeforeADueTimer) {
    ThreadTimer(10);
    // Sleeping past the 10 ms period makes sure the timer is already due when the quit is
    // requested.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostQuitMessage(0);
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
}

TEST_F(MessageQueue, DispatchCallsTheWindowProcedure) {
    PostMessageA(window, WM_USER + 4, 9, 10);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_TRUE(TranslateMessage(&msg));
    EXPECT_EQ(DispatchMessageA(&msg), WM_USER + 4 + 1000);
    EXPECT_EQ(delivered, (std::vector<Delivered>{{window, WM_USER + 4, 9, 10}}));
    EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&data));
}

// A sent message goes straight to the window procedure and leaves the queue empty. For a destroyed
// window send and dispatch return 0 and posting fails, and the list of deliveries does not grow.
TEST_F(MessageQueue, SendCallsDirectlyAndUnknownWindowsGetNothing) {
    EXPECT_EQ(SendMessageA(other, WM_USER, 1, 2), WM_USER + 1000);
    EXPECT_EQ(delivered.size(), 1u);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));

    HWND gone = posix::CreateWindowRecord(&RecordingProc, nullptr);
    posix::DestroyWindowRecord(gone);
    EXPECT_EQ(SendMessageA(gone, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
    // Built by hand, because posting to a destroyed window is refused and could not produce it.
    MSG stale{};
    stale.hwnd = gone;
    stale.message = WM_USER;
    EXPECT_EQ(DispatchMessageA(&stale), 0);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(GetWindowLongPtrA(gone, GWLP_USERDATA), 0);
}

TEST_F(MessageQueue, ThreadTimerFiresAndRearmsUntilKilled) {
    const UINT_PTR first = ThreadTimer(15);
    // Far longer than the three ticks of about 15 ms, so this timer adds no message, but it must
    // still count as armed and have its own id.
    const UINT_PTR second = ThreadTimer(1000);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(posix::AnyTimerArmed());
    MSG msg;
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        EXPECT_EQ(msg.wParam, first);
        // The address of the procedure travels in lParam, so dispatch calls TickProc and not a
        // window procedure. That is why delivered stays empty below.
        EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(&TickProc));
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(ticks, (std::vector<UINT_PTR>{first, first, first}));
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_FALSE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
    EXPECT_FALSE(posix::AnyTimerArmed());
    EXPECT_EQ(source.idles, 0);
    EXPECT_FALSE(source.waits.empty());
    // With a timer armed the queue waits no longer than until the nearest one is due, here at most
    // 15 ms, and does not ask the source to idle.
    for (int wait : source.waits) {
        EXPECT_GE(wait, 0);
        EXPECT_LE(wait, 15);
    }
}

// Eight periods of 10 ms pass unseen, yet only one timer message results. Peeking without removal
// does not use it up; removing it starts a new period, so the last peek finds nothing.
TEST_F(MessageQueue, ATimerNeverPilesUpMessages) {
    ThreadTimer(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    PostMessageA(window, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER)); // posted messages first
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, WindowTimerGoesToTheWindow) {
    // With a window the caller's own id is kept, and without a procedure lParam is 0, so dispatch
    // hands the message to the window.
    EXPECT_EQ(SetTimer(window, 5, 10, nullptr), 5u);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.lParam, 0);
    DispatchMessageA(&msg);
    EXPECT_EQ(delivered, (std::vector<Delivered>{{window, WM_TIMER, 5, 0}}));
    // Setting the same id again replaces it; destroying the window kills it.
    EXPECT_EQ(SetTimer(window, 5, 500, nullptr), 5u);
    posix::DestroyWindowRecord(window);
    EXPECT_FALSE(posix::AnyTimerArmed());
    EXPECT_FALSE(KillTimer(window, 5));
}

// The second call shortens the period from 1000 to 10 ms under the same id. A single KillTimer
// then leaves nothing armed, so no second timer was made.
TEST_F(MessageQueue, ReplacingAThreadTimerKeepsItsId) {
    const UINT_PTR id = ThreadTimer(1000);
    EXPECT_EQ(SetTimer(nullptr, id, 10, &TickProc), id);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(posix::AnyTimerArmed());
}

// With an empty queue and no timer, Idle comes first. What it posts is returned at once, without
// any Wait.
TEST_F(MessageQueue, NothingArmedGetMessageAsksTheSourceToIdle) {
    source.postOnIdle = WM_USER + 9;
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(source.idles, 1);
    EXPECT_TRUE(source.waits.empty());
}

TEST_F(MessageQueue, IdleThatPostsNothingIsFollowedByAnEndlessWait) {
    // The source posts nothing on its first idle; the queue then waits
    // without limit before asking again.
    class SecondIdleQuits : public CountingSource {
      public:
        void Idle() override {
            if (++idles == 2)
                PostQuitMessage(0);
        }
    } quitter;
    posix::SetMessageSource(&quitter);
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(quitter.idles, 2);
    EXPECT_EQ(quitter.waits, (std::vector<int>{-1}));
    // The local source is about to go out of scope, and TearDown still peeks at the queue, so the
    // fixture's source has to be back in place.
    posix::SetMessageSource(&source);
}

TEST_F(MessageQueue, SystemMetricsAndRepaintAskTheSource) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(source.repainted, (std::vector<HWND>{window}));
    // Without a source the metrics fall back to a screen of 1024 by 768.
    posix::SetMessageSource(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

} // namespace
