// Looking at windows through Xlib; see XSession.h.
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace fltktest {

namespace {

// Windows come and go under a test's feet; an error about one that has just
// gone must not end the test process.
int IgnoreXError(Display*, XErrorEvent*) {
    // Returning at all is what matters: Xlib ignores the value, while its default handler prints
    // the error and exits. Failed requests then show up as zero or null results, which the methods
    // below test for.
    return 0;
}

// The header keeps the connection as void*, so files including it get none of Xlib's types and
// macros; the methods turn it back through this cast.
Display* Dpy(void* display) {
    return static_cast<Display*>(display);
}

} // namespace

XSession::XSession(const std::string& display) {
    // The handler belongs to the whole process, not to one connection, so it also covers errors on
    // other Xlib connections made here.
    XSetErrorHandler(&IgnoreXError);
    FDisplay = XOpenDisplay(display.c_str());
    // A constructor that throws never runs its destructor, so XCloseDisplay is not reached with a
    // null display.
    if (FDisplay == nullptr)
        throw std::runtime_error("cannot open display " + display);
}

XSession::~XSession() {
    XCloseDisplay(Dpy(FDisplay));
}

std::string XSession::Name(WindowId window) {
    Display* display = Dpy(FDisplay);
    XTextProperty text{};
    std::string name;
    // Zero means the window has no title or is gone; both give an empty string. The bytes are
    // copied by count and without regard to text.encoding, and the buffer Xlib allocated must be
    // freed here.
    if (XGetWMName(display, window, &text) != 0 && text.value != nullptr) {
        name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return name;
}

std::string XSession::IconName(WindowId window) {
    Display* display = Dpy(FDisplay);
    XTextProperty text{};
    std::string name;
    // Works as Name does, but on WM_ICON_NAME: a missing property and a vanished window both give
    // an empty string.
    if (XGetWMIconName(display, window, &text) != 0 && text.value != nullptr) {
        name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return name;
}

namespace {

// Without a window manager the program's windows are children of the root;
// with one they sit inside its frames, a level or two down.
void CollectNamed(XSession& session, Display* display, Window parent, const std::string& name,
                  int depth, std::vector<WindowId>& found) {
    Window root = 0, grandparent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window listed a moment ago may be gone by now; its branch then adds nothing and the search
    // goes on with its siblings.
    if (XQueryTree(display, parent, &root, &grandparent, &children, &count) == 0)
        return;
    for (unsigned int index = 0; index < count; ++index) {
        // A match is not searched further, so a named window inside another of the same name is
        // not reported. Starting with depth 2 at the root, three levels are looked at: the root's
        // children (2), their children (1) and those below (0).
        if (session.Name(children[index]) == name)
            found.push_back(children[index]);
        else if (depth > 0)
            CollectNamed(session, display, children[index], name, depth - 1, found);
    }
    if (children != nullptr)
        XFree(children);
}

} // namespace

std::vector<WindowId> XSession::FindByName(const std::string& name) {
    Display* display = Dpy(FDisplay);
    std::vector<WindowId> found;
    CollectNamed(*this, display, DefaultRootWindow(display), name, 2, found);
    return found;
}

int XSession::WmState(WindowId window) {
    // WM_STATE holds the state first and an icon window after it, so only the front value counts.
    // A window without the property gives -1.
    const std::vector<long> state = Numbers(window, "WM_STATE");
    return state.empty() ? -1 : static_cast<int>(state.front());
}

WindowId XSession::WaitForWindow(const std::string& name, double seconds) {
    // The wait is cut to whole milliseconds, so 0.5 becomes 500. The steady clock keeps the
    // deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    // The test comes after the search, so even `seconds` of 0 looks once.
    do {
        const std::vector<WindowId> found = FindByName(name);
        if (!found.empty())
            return found.front();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    // The X server gives no window the id 0, so it can stand for "none came".
    return 0;
}

bool XSession::Exists(WindowId window) {
    // This waits for the server's answer, so it tells the present state. An unmapped window still
    // exists; only a destroyed one gives false.
    XWindowAttributes attributes{};
    return XGetWindowAttributes(Dpy(FDisplay), window, &attributes) != 0;
}

WindowGeometry XSession::Geometry(WindowId window) {
    Display* display = Dpy(FDisplay);
    WindowGeometry geometry;
    XWindowAttributes attributes{};
    // For a window that is gone the result keeps its defaults: all zeros and not viewable.
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return geometry;
    Window child = 0;
    // attributes.x and y are relative to the parent, which may be a window manager's frame, so the
    // window's own origin is translated to the root instead. With a client at 4,24 inside a
    // borderless frame at 100,50 this gives 104,74.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &geometry.x,
                          &geometry.y, &child);
    geometry.width = attributes.width;
    geometry.height = attributes.height;
    // IsViewable needs every ancestor mapped too, so a mapped window inside an unmapped frame
    // counts as not viewable.
    geometry.viewable = attributes.map_state == IsViewable;
    return geometry;
}

bool XSession::InitialStateIconic(WindowId window) {
    XWMHints* hints = XGetWMHints(Dpy(FDisplay), window);
    if (hints == nullptr)
        return false;
    // initial_state means something only when StateHint is set; without the flag the field must
    // not be believed.
    const bool iconic = (hints->flags & StateHint) != 0 && hints->initial_state == IconicState;
    XFree(hints);
    return iconic;
}

SizeHints XSession::NormalHints(WindowId window) {
    SizeHints result;
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(Dpy(FDisplay), window, &hints, &supplied) == 0)
        return result;
    // The sizes are copied whatever the flags say, so callers must look at hasMin and hasMax
    // before using them.
    result.hasMin = (hints.flags & PMinSize) != 0;
    result.hasMax = (hints.flags & PMaxSize) != 0;
    result.minWidth = hints.min_width;
    result.minHeight = hints.min_height;
    result.maxWidth = hints.max_width;
    result.maxHeight = hints.max_height;
    return result;
}

std::vector<std::string> XSession::AtomList(WindowId window, const std::string& property) {
    Display* display = Dpy(FDisplay);
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, property.c_str(), False);
    // Offset and length count 32-bit units, so at most the first 64 atoms are read. A property of
    // a type other than ATOM comes back with count 0 and gives an empty list.
    if (XGetWindowProperty(display, window, name, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) != Success ||
        data == nullptr)
        return names;
    // Xlib hands out 32-bit items as an array of long, 8 bytes each on 64-bit Linux; Atom has that
    // same size, so the cast fits.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long index = 0; index < count; ++index) {
        char* atomName = XGetAtomName(display, atoms[index]);
        if (atomName != nullptr) {
            names.emplace_back(atomName);
            XFree(atomName);
        }
    }
    XFree(data);
    return names;
}

std::vector<std::string> XSession::AtomListSoon(WindowId window, const std::string& property,
                                                double seconds) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::vector<std::string> names = AtomList(window, property);
    // An empty list and a missing property look alike, so both are waited on; at the deadline the
    // empty list is returned.
    while (names.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        names = AtomList(window, property);
    }
    return names;
}

std::vector<long> XSession::Numbers(WindowId window, const std::string& property) {
    Display* display = Dpy(FDisplay);
    std::vector<long> numbers;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, property.c_str(), False);
    // Properties such as WM_STATE carry a type of their own, so any type is accepted and the
    // format is checked instead.
    if (XGetWindowProperty(display, window, name, 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr)
        return numbers;
    // Items of 8 or 16 bits arrive as char or short arrays; reading them as long would run past
    // the data, so they give an empty result.
    if (format == 32) {
        const auto* values = reinterpret_cast<const long*>(data);
        numbers.assign(values, values + count);
    }
    XFree(data);
    return numbers;
}

bool XSession::WindowManagerRunning() {
    // Only one client may redirect the root's structure requests: the manager.
    Display* display = Dpy(FDisplay);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &attributes);
    // all_event_masks joins what all clients selected on the root; your_event_mask would show only
    // this connection's choice.
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

void XSession::SendCloseRequest(WindowId window) {
    Display* display = Dpy(FDisplay);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // No reply is awaited, so without the flush the request could stay in Xlib's buffer while the
    // test waits for its effect.
    XFlush(display);
}

std::vector<uint32_t> XSession::Pixels(WindowId window, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(Dpy(FDisplay), window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    // Pixel (x, y) of the area lands at index y * width + x: with width 10, column 3 of row 2 is
    // entry 23. The mask drops a top byte that 32-bit visuals may carry, so 0xFF336699 becomes
    // 0x336699.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

} // namespace fltktest
