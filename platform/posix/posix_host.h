// What a Linux widgetset needs beneath the Win32 subset, with no Win32 twin:
// how the process takes requests to end (which a toolkit's wait must heed),
// how a widgetset gives its windows a message target, and how it feeds
// toolkit events into the message queue. The program itself never includes
// this: it reaches the platform through win32.h and the class library.
#pragma once

#ifndef _WIN32

#include "../win32.h"

namespace posix {

// Takes SIGTERM, SIGINT and SIGHUP as requests to end, and ignores SIGPIPE,
// so that output to a closed pipe fails as a write instead of ending the
// process. After a request the file operations refuse
// (ERROR_OPERATION_ABORTED), Sleep returns at once and the message queue
// holds a quit message whenever no posted message is waiting: the work under
// way stops at its next file and the program ends through its normal end. A
// second request ends the process at once.
void HandleEndRequests();
bool EndRequested();
// Readable once an end was requested (-1 before HandleEndRequests): message
// sources that block wait on it too.
int EndRequestDescriptor();
// Waits `timeoutMs` milliseconds (-1: no limit), less when an end is requested.
void WaitUnlessEndRequested(int timeoutMs);

// A window as far as the message queue is concerned: PostMessageA,
// SendMessageA and DispatchMessageA call `proc` for it, and `data` is its
// GWLP_USERDATA value (GetWindowLongPtrA). Its handle is never given out
// again: once the record is destroyed, every call on the handle fails with
// ERROR_INVALID_WINDOW_HANDLE, and so does a second destroy (FALSE).
HWND CreateWindowRecord(WNDPROC proc, void* data);
BOOL DestroyWindowRecord(HWND window);

// What lies beneath the queue: the widgetset's toolkit. The queue asks it for
// native events (which it turns into posted messages), for the screen size and
// for repaints. The defaults suit a process with no display at all.
class MessageSource {
  public:
    virtual ~MessageSource() = default;
    // Handle waiting toolkit events without blocking.
    virtual void Poll() {}
    // Block for toolkit events for at most `timeoutMs` (-1: no limit), then
    // return; spurious returns are fine.
    virtual void Wait(int timeoutMs) { (void)timeoutMs; }
    // The queue is empty and no timer is armed: nothing can arrive from the
    // queue's side. A source that knows nothing can come from its side either
    // must post something (WM_CLOSE, WM_QUIT) so that GetMessageA returns.
    virtual void Idle() {}
    virtual int SystemMetric(int index) { return index == SM_CXSCREEN ? 1024 : 768; }
    virtual void Repaint(HWND window) { (void)window; }
};

// The source in use; nullptr restores the built-in default.
void SetMessageSource(MessageSource* source);

// Whether any SetTimer timer is armed (the console widgetset asks).
bool AnyTimerArmed();

} // namespace posix

#endif
