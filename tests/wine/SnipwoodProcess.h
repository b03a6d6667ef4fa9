// The test driver's side of Snipwood.exe: start it on a raw command line,
// find its windows and controls, read them as another process can, press its
// buttons and wait for its end.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace winetest {

// A path of the build machine as a Windows program names it: under Wine the
// Linux root is Z:.
std::string WindowsPath(std::string path);
// The Windows path of the Snipwood.exe under test.
std::string SnipwoodPath();
// Wine answers to this name in ntdll; Windows does not.
bool RunningUnderWine();

// Turns '/' into '\'.
std::string Backslashed(std::string path);

constexpr char MainCaption[] = "Snipwood - from Brannock, Ostholm";

class SnipwoodProcess {
  public:
    // Starts Snipwood.exe (or a copy of it at `program`) with `arguments`
    // after its quoted path, exactly as written. A showCommand of -1 leaves
    // the startup information without one. With an errorFile the program's
    // standard error goes there, as with a redirection (2>file) in a command
    // window.
    explicit SnipwoodProcess(const std::string& arguments, int showCommand = -1,
                             const std::string& errorFile = "",
                             const std::string& program = SnipwoodPath());
    ~SnipwoodProcess(); // ends the program if it is still running
    SnipwoodProcess(const SnipwoodProcess&) = delete;
    SnipwoodProcess& operator=(const SnipwoodProcess&) = delete;

    // The top-level windows of the process (visible or not).
    std::vector<HWND> Windows() const;
    // A top-level window of the process with that caption (and class, if
    // given), waiting for it up to `timeoutMs`; nullptr if none came.
    HWND WaitForWindow(const std::string& caption, const char* className = nullptr,
                       DWORD timeoutMs = 30000) const;
    // The main form once it is on the screen (its creation is over by then).
    HWND WaitForMainForm(DWORD timeoutMs = 30000) const;
    // The application's taskbar entry once it is minimized.
    HWND WaitForMinimizedEntry(DWORD timeoutMs = 30000) const;

    // True and the exit code once the process ended within `timeoutMs`.
    bool WaitForExit(DWORD timeoutMs, DWORD& exitCode) const;
    bool Running() const;

  private:
    // The first window of the process that `matches`, waiting up to the timeout.
    HWND WaitForWindowWhere(const std::function<bool(HWND)>& matches, DWORD timeoutMs) const;
    PROCESS_INFORMATION FInfo{};
};

// Text of a window of another process (no message is sent).
std::string WindowText(HWND window);
// The child of `parent` whose top left corner lies at (left, top) of its
// client area; nullptr if none.
HWND ChildAt(HWND parent, int left, int top);
// A child's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);
std::string ClassOf(HWND window);

// Waits until the text of `window` ends with `suffix`; returns the text, or
// "" when the window went or `timeoutMs` passed.
std::string WaitForTextEnding(HWND window, const std::string& suffix, DWORD timeoutMs = 60000);

// Reading a list box of another process with messages needs the program to
// go on looking at its messages afterwards: it answers only when it next
// does, and if it ends instead (as after a run's pause) Wine may drop what
// is still waiting. So the list is read during the walk: the tree ends in
// many empty folders that sort last (PadTree), the scanner looks at its
// messages at each of them, and the questions go out once `ready` says the
// last deletion is done. Every question is sent from its own thread, so all
// are answered at the same look. `indices` are the lines to read; count is
// -1 if it gave no answer, a line "" if it gave none.
struct ListBoxReading {
    int count = -1;
    std::vector<std::string> lines;
};
ListBoxReading ReadListBox(HWND list, const std::vector<int>& indices);
// Waits until the list holds at least `lines` lines, asking during the walk
// as ReadListBox does: with calls in flight files are gone some folders
// before their lines come. False when it did not within `timeoutMs`.
bool WaitForListLines(HWND list, int lines, DWORD timeoutMs = 60000);

// Makes `count` empty folders in `folder`, named to sort after everything a
// test puts there, and tells whether a path (relative, '/' between names,
// folders with a final '/') names one of them.
void PadTree(const std::string& folder, int count = 1500);
bool IsPadding(const std::string& relativePath);

// The whole contents of a file, "" when it cannot be read.
std::string FileContents(const std::string& path);
// The lines of a text whose lines end in CR LF, each without its end, into
// `lines`; false when the text ends in a line torn off (which is left out).
bool WholeLines(const std::string& text, std::vector<std::string>& lines);

// Waits until none of the files exists (true), or `timeoutMs` passed.
bool WaitUntilGone(const std::vector<std::string>& paths, DWORD timeoutMs = 60000);

// What the screen shows of `window`: 24-bit pixels, bottom row first, rows
// padded to 4 bytes, as a BMP file holds them.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> bits;
    COLORREF Pixel(int x, int y) const; // x, y from the top left
};
Picture CaptureWindow(HWND window);
// Pictures of `window` taken until one `shows` what is asked, and that one;
// or the last one taken, when the window went or `timeoutMs` passed. What a
// program draws reaches the screen when the program and the display get to
// it, on a busy machine well after the text was set: a picture is waited
// for, never taken after a guess of that time.
Picture WaitForPicture(HWND window, const std::function<bool(const Picture&)>& shows,
                       DWORD timeoutMs = 10000);
// Saves it as a BMP file.
bool SavePicture(const Picture& picture, const std::string& path);
// The pixels of a child's area in a picture of its top-level window that
// are not the dialog face colour.
int InkOfChild(const Picture& picture, HWND topLevel, HWND child);

} // namespace winetest
