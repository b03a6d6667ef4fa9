// What a test sees of windows from outside, through its own connection to
// the X server: finding top-level windows by name, their place and size,
// the hints the program gave the window manager, and sending the close
// request a window manager sends for the close box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fltktest {

using WindowId = unsigned long;

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

struct SizeHints {
    bool hasMin = false, hasMax = false;
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

class XSession {
  public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit XSession(const std::string& display);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Top-level windows (the client windows inside a window manager's frames
    // too) whose title is exactly `name`.
    std::vector<WindowId> FindByName(const std::string& name);
    // The first such window within `seconds`, 0 when none came.
    WindowId WaitForWindow(const std::string& name, double seconds);
    bool Exists(WindowId window);

    WindowGeometry Geometry(WindowId window);
    std::string Name(WindowId window);
    // The name of its entry among iconified windows (WM_ICON_NAME).
    std::string IconName(WindowId window);
    bool InitialStateIconic(WindowId window);
    // The state a window manager gave the window: 1 normal, 3 iconic, -1 none.
    int WmState(WindowId window);
    SizeHints NormalHints(WindowId window);
    // An atom-list property as atom names ("_NET_WM_WINDOW_TYPE", "WM_PROTOCOLS").
    std::vector<std::string> AtomList(WindowId window, const std::string& property);
    // The same once the window has it: properties may follow the window's
    // appearance by a moment.
    std::vector<std::string> AtomListSoon(WindowId window, const std::string& property,
                                          double seconds = 5);
    // A 32-bit property as numbers ("_MOTIF_WM_HINTS").
    std::vector<long> Numbers(WindowId window, const std::string& property);

    // Whether a window manager has taken over the root window.
    bool WindowManagerRunning();

    // The WM_DELETE_WINDOW request, as a window manager sends it.
    void SendCloseRequest(WindowId window);

    // The window's pixels as 0xRRGGBB, row by row.
    std::vector<uint32_t> Pixels(WindowId window, int x, int y, int width, int height);

  private:
    void* FDisplay;
};

} // namespace fltktest
