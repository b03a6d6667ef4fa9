// The process's message queue on Linux: posted messages, the quit flag,
// SetTimer timers and the window records that messages are delivered to,
// with the retrieval order and timer behaviour of user32. Below it sits the
// widgetset's MessageSource, which feeds toolkit events in as posted messages.
// A window handle is a number from the table of live window records, never
// given out twice; a call on a handle that is no live window fails as user32
// fails it (ERROR_INVALID_WINDOW_HANDLE).
#include "errors.h"
#include "handle_table.h"
#include "posix_host.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Shortest interval user32 accepts; shorter requests are raised to it.
constexpr UINT MinimumTimerInterval = 10;

struct WindowRecord {
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0; // GWLP_USERDATA
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    Clock::time_point due;
};

// With no widgetset installed nothing can arrive from below, so waiting is
// plain sleeping.
class SleepingSource : public posix::MessageSource {
  public:
    void Wait(int timeoutMs) override {
        posix::WaitUnlessEndRequested(timeoutMs < 0 ? 50 : timeoutMs);
    }
};

struct Queue {
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR lastThreadTimerId = 0;
    posix::HandleTable<HWND, WindowRecord> windows{0x57000000};
    SleepingSource defaultSource;
    posix::MessageSource* source = &defaultSource;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

DWORD MessageTime() {
    const auto sinceStart = Clock::now().time_since_epoch();
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

bool WindowMatches(HWND filter, HWND window) {
    if (filter == nullptr)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
        return window == nullptr;
    return filter == window;
}

bool RangeMatches(UINT filterMin, UINT filterMax, UINT message) {
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageTime();
    return msg;
}

// Takes (or, without remove, copies) the next message in user32's order:
// posted messages first, then the quit message once none is left (from the
// moment the process was asked to end there always is one), then the timer
// that fell due first. A timer message is synthesised on retrieval, so
// a timer never has more than one waiting; taking it starts the next interval.
bool TakeMessage(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    Queue& queue = TheQueue();
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (WindowMatches(window, it->hwnd) && RangeMatches(filterMin, filterMax, it->message)) {
            *msg = *it;
            if (remove)
                queue.posted.erase(it);
            return true;
        }
    }
    const bool quit = queue.quitPending || posix::EndRequested();
    if (quit && queue.posted.empty() && RangeMatches(filterMin, filterMax, WM_QUIT)) {
        *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0);
        if (remove)
            queue.quitPending = false;
        return true;
    }
    if (!RangeMatches(filterMin, filterMax, WM_TIMER))
        return false;
    const auto now = Clock::now();
    Timer* dueTimer = nullptr;
    for (Timer& timer : queue.timers) {
        if (timer.due <= now && WindowMatches(window, timer.window) &&
            (dueTimer == nullptr || timer.due < dueTimer->due))
            dueTimer = &timer;
    }
    if (dueTimer == nullptr)
        return false;
    *msg = MakeMessage(dueTimer->window, WM_TIMER, dueTimer->id,
                       reinterpret_cast<LPARAM>(dueTimer->proc));
    if (remove)
        dueTimer->due = now + std::chrono::milliseconds(dueTimer->interval);
    return true;
}

// Milliseconds until the next timer falls due (0 when one is due already),
// rounded up so that a wait never ends just before it.
int MillisecondsToNextTimer() {
    const Queue& queue = TheQueue();
    auto next = queue.timers.front().due;
    for (const Timer& timer : queue.timers)
        next = std::min(next, timer.due);
    const auto left = next - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 1000LL * 60 * 60));
}

std::vector<Timer>::iterator FindTimer(HWND window, UINT_PTR id) {
    auto& timers = TheQueue().timers;
    return std::find_if(timers.begin(), timers.end(), [&](const Timer& timer) {
        return timer.window == window && timer.id == id;
    });
}

bool ThreadTimerIdInUse(UINT_PTR id) {
    return FindTimer(nullptr, id) != TheQueue().timers.end();
}

WindowRecord* FindWindow(HWND window) {
    return TheQueue().windows.Find(window);
}

// SetLastError(ERROR_INVALID_WINDOW_HANDLE); returns 0 (FALSE).
LRESULT NoWindow() {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

} // namespace

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    TheQueue().source->Poll();
    return TakeMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                          : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    Queue& queue = TheQueue();
    for (;;) {
        queue.source->Poll();
        if (TakeMessage(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!queue.timers.empty()) {
            queue.source->Wait(MillisecondsToNextTimer());
            continue;
        }
        queue.source->Idle();
        if (TakeMessage(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (queue.timers.empty())
            queue.source->Wait(-1);
    }
}

BOOL TranslateMessage(const MSG* msg) {
    (void)msg;
    return TRUE;
}

// DispatchMessageA, as user32 answers it:
//   WM_TIMER with a timer procedure    -> the procedure is called, 0
//   a thread message (no window)       -> 0
//   no live window                     -> 0, ERROR_INVALID_WINDOW_HANDLE
LRESULT DispatchMessageA(const MSG* msg) {
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, static_cast<UINT_PTR>(msg->wParam), msg->time);
        return 0;
    }
    if (msg->hwnd == nullptr)
        return 0; // a thread message: no window to go to
    const WindowRecord* record = FindWindow(msg->hwnd);
    if (record == nullptr)
        return NoWindow();
    if (record->proc == nullptr)
        return 0;
    return record->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// PostMessageA, as user32 answers it:
//   a null window                      -> a thread message, TRUE
//   no live window                     -> FALSE, ERROR_INVALID_WINDOW_HANDLE
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && FindWindow(window) == nullptr)
        return static_cast<BOOL>(NoWindow());
    TheQueue().posted.push_back(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

// SendMessageA, as user32 answers it: the window procedure's result, called
// at once; no live window -> 0, ERROR_INVALID_WINDOW_HANDLE.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr)
        return NoWindow();
    if (record->proc == nullptr)
        return 0;
    // Copy: the procedure may destroy the record.
    const WNDPROC proc = record->proc;
    return proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    Queue& queue = TheQueue();
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

// SetTimer, as user32 answers it:
//   no live window                     -> 0, ERROR_INVALID_HANDLE
//   an interval under 10 ms            -> raised to 10 ms (USER_TIMER_MINIMUM)
//   a window timer                     -> nonzero; the same id again
//                                         replaces the timer
//   a thread timer (null window)       -> an id of the queue's choosing, unless
//                                         `id` is a thread timer's, which is
//                                         then replaced
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    Queue& queue = TheQueue();
    if (window != nullptr && FindWindow(window) == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    const UINT interval = std::max(elapse, MinimumTimerInterval);
    if (window == nullptr && (id == 0 || !ThreadTimerIdInUse(id))) {
        // A thread timer always gets an id of the queue's choosing, unless
        // an existing one is being replaced.
        do {
            ++queue.lastThreadTimerId;
            if (queue.lastThreadTimerId == 0)
                queue.lastThreadTimerId = 1;
        } while (ThreadTimerIdInUse(queue.lastThreadTimerId));
        id = queue.lastThreadTimerId;
    }
    const auto due = Clock::now() + std::chrono::milliseconds(interval);
    auto it = FindTimer(window, id);
    if (it != queue.timers.end()) {
        it->interval = interval;
        it->proc = proc;
        it->due = due;
    } else {
        queue.timers.push_back(Timer{window, id, interval, proc, due});
    }
    if (window != nullptr)
        return id == 0 ? 1 : id;
    return id;
}

// KillTimer, as user32 answers it:
//   no live window                     -> FALSE, ERROR_INVALID_HANDLE
//   no such timer (killed, or never set) -> FALSE, ERROR_INVALID_PARAMETER
BOOL KillTimer(HWND window, UINT_PTR id) {
    if (window != nullptr && FindWindow(window) == nullptr)
        return posix::Fail(ERROR_INVALID_HANDLE);
    auto& timers = TheQueue().timers;
    auto it = FindTimer(window, id);
    if (it == timers.end())
        return posix::Fail(ERROR_INVALID_PARAMETER);
    timers.erase(it);
    return TRUE;
}

int GetSystemMetrics(int index) {
    return TheQueue().source->SystemMetric(index);
}

// UpdateWindow, as user32 answers it: the source repaints the window, TRUE;
// no live window -> FALSE, ERROR_INVALID_WINDOW_HANDLE (Wine answers TRUE
// for a destroyed or made-up one).
BOOL UpdateWindow(HWND window) {
    if (FindWindow(window) == nullptr)
        return static_cast<BOOL>(NoWindow());
    TheQueue().source->Repaint(window);
    return TRUE;
}

// GetWindowLongPtrA and SetWindowLongPtrA, as user32 answers them:
//   GWLP_USERDATA                      -> the value (Set: the one before), 0 at
//                                         first; a success leaves the last error
//                                         alone, so a 0 is told from a failure
//                                         by clearing it first
//   another index                      -> 0, ERROR_INVALID_INDEX (user32 knows
//                                         more; a window record keeps only this)
//   no live window                     -> 0, ERROR_INVALID_WINDOW_HANDLE
LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    const WindowRecord* record = FindWindow(window);
    if (record == nullptr)
        return NoWindow();
    if (index != GWLP_USERDATA)
        return posix::Fail(ERROR_INVALID_INDEX);
    return record->userData;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    WindowRecord* record = FindWindow(window);
    if (record == nullptr)
        return NoWindow();
    if (index != GWLP_USERDATA)
        return posix::Fail(ERROR_INVALID_INDEX);
    return std::exchange(record->userData, value);
}

namespace posix {

HWND CreateWindowRecord(WNDPROC proc, void* data) {
    return TheQueue().windows.Add(
        std::make_unique<WindowRecord>(WindowRecord{proc, reinterpret_cast<LONG_PTR>(data)}));
}

BOOL DestroyWindowRecord(HWND window) {
    Queue& queue = TheQueue();
    if (queue.windows.Remove(window) == nullptr)
        return static_cast<BOOL>(NoWindow());
    auto& timers = queue.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& timer) { return timer.window == window; }),
                 timers.end());
    return TRUE;
}

void SetMessageSource(MessageSource* source) {
    Queue& queue = TheQueue();
    queue.source = source != nullptr ? source : &queue.defaultSource;
}

bool AnyTimerArmed() {
    return !TheQueue().timers.empty();
}

} // namespace posix
