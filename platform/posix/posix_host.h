// Linux-only entry points of our Win32 implementation that have no Win32 twin:
// how main() hands over argv, how a widgetset gives windows a message target,
// and how it feeds toolkit events into the message queue.
#pragma once

#ifndef _WIN32

#include "../win32.h"

#include <string>

namespace posix {

// GetCommandLineA is built from these, once, at start.
void SetCommandLineArguments(int argc, char** argv);

// The full path of the running executable ("" when it cannot be told).
std::string ExecutablePath();

// A window as far as the message queue is concerned: PostMessageA,
// SendMessageA and DispatchMessageA call `proc` for it.
HWND CreateWindowRecord(WNDPROC proc, void* data);
void DestroyWindowRecord(HWND window);
void* WindowRecordData(HWND window);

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
