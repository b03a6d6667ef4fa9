// Starting Snipwood.exe and looking at its windows from the test driver.
#include "SnipwoodProcess.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace winetest {

// Starts a program on a raw command line and looks at it from outside: its top-level windows,
// their text, list lines and screen pixels. A SnipwoodProcess holds the process and thread handles
// from construction to destruction, and its window waits all go through Windows(), which picks
// windows by process id. The free functions need only a window handle or a path. Changes are
// awaited by polling against a deadline. Pictures travel from CaptureWindow to Pixel, InkOfChild
// and SavePicture in one shared byte layout, so a change to it touches all four.
std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Only a leading '/' earns the drive: "/tmp/a" becomes "Z:\tmp\a", while "C:/a" just has its slash
// turned.
std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    return Backslashed(path);
}

std::string SnipwoodPath() {
    return WindowsPath(SNIPWOOD_EXE);
}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

SnipwoodProcess::SnipwoodProcess(const std::string& arguments, int showCommand,
                                 const std::string& errorFile, const std::string& program) {
    // With no application name given to CreateProcessA, the program is taken from this line, and
    // the quotes hold a path with spaces together.
    std::string line = "\"" + program + "\"";
    if (!arguments.empty())
        line += " " + arguments;
    // CreateProcess takes a writable command line, so the text is copied and its terminator added
    // by hand.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // 0 is SW_HIDE, a real show command, so only a negative value can mean "none".
    if (showCommand >= 0) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(showCommand);
    }
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!errorFile.empty()) {
        // The handle must be inheritable, or the child could not use it as its standard error.
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        error = CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (error == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot make " + errorFile);
        // Added with |= so that a show command set above survives. The flag covers all three
        // standard handles, hence the explicit nulls for input and output.
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = nullptr;
        startup.hStdError = error;
    }
    const BOOL started =
        CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, error != INVALID_HANDLE_VALUE, 0,
                       nullptr, nullptr, &startup, &FInfo);
    // The child has its own copy by now. Closing ours before the check below releases it on both
    // outcomes.
    if (error != INVALID_HANDLE_VALUE)
        CloseHandle(error);
    if (!started)
        throw std::runtime_error("cannot start " + line);
}

SnipwoodProcess::~SnipwoodProcess() {
    if (Running()) {
        TerminateProcess(FInfo.hProcess, 99);
        // TerminateProcess only begins the end; the wait lets the process let go of its files
        // before a test removes its folders.
        WaitForSingleObject(FInfo.hProcess, 10000);
    }
    CloseHandle(FInfo.hThread);
    CloseHandle(FInfo.hProcess);
}

// A process handle is signalled once the process has ended, so a wait of zero length that times
// out means it still runs.
bool SnipwoodProcess::Running() const {
    return WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT;
}

bool SnipwoodProcess::WaitForExit(DWORD timeoutMs, DWORD& exitCode) const {
    // Waiting first keeps the code for a still active process from passing as an exit code. On a
    // timeout exitCode is left as it was.
    if (WaitForSingleObject(FInfo.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return false;
    return GetExitCodeProcess(FInfo.hProcess, &exitCode) != 0;
}

namespace {

// EnumWindows hands its callback a single value, so the process sought and the windows found
// travel together.
struct Enumeration {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    auto* enumeration = reinterpret_cast<Enumeration*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == enumeration->processId)
        enumeration->windows.push_back(window);
    // FALSE would stop the enumeration at this window.
    return TRUE;
}

} // namespace

std::vector<HWND> SnipwoodProcess::Windows() const {
    Enumeration enumeration{FInfo.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&enumeration));
    return enumeration.windows;
}

HWND SnipwoodProcess::WaitForWindowWhere(const std::function<bool(HWND)>& matches,
                                         DWORD timeoutMs) const {
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 ms. The loop tests at its end, so even a timeout of 0 gets one
    // look.
    const DWORD start = GetTickCount();
    do {
        for (HWND window : Windows())
            if (matches(window))
                return window;
        if (!Running())
            return nullptr;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

HWND SnipwoodProcess::WaitForWindow(const std::string& caption, const char* className,
                                    DWORD timeoutMs) const {
    return WaitForWindowWhere(
        [&](HWND window) {
            return WindowText(window) == caption && (!className || ClassOf(window) == className);
        },
        timeoutMs);
}

HWND SnipwoodProcess::WaitForMainForm(DWORD timeoutMs) const {
    // One start time serves both phases: if the form is found after 12000 of 30000 ms, 18000
    // remain for it to become visible.
    const DWORD start = GetTickCount();
    HWND form = WaitForWindow(MainCaption, nullptr, timeoutMs);
    while (form && !IsWindowVisible(form)) {
        if (!Running() || GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(20);
    }
    return form;
}

HWND SnipwoodProcess::WaitForMinimizedEntry(DWORD timeoutMs) const {
    return WaitForWindowWhere(
        [](HWND window) {
            // The caption is not tested, so a copy of the program under another name is found too.
            return GetWindow(window, GW_OWNER) == nullptr && IsWindowVisible(window) &&
                   IsIconic(window);
        },
        timeoutMs);
}

std::string WindowText(HWND window) {
    char buffer[4096] = {};
    const int length = GetWindowTextA(window, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? length : 0);
}

std::string ClassOf(HWND window) {
    char buffer[256] = {};
    const int length = GetClassNameA(window, buffer, sizeof buffer);
    return std::string(buffer, length > 0 ? length : 0);
}

RECT RectInParent(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // The count of 2 maps the rectangle as two points, its top left and bottom right corners; the
    // null source stands for screen coordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

HWND ChildAt(HWND parent, int left, int top) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = RectInParent(child);
        if (rect.left == left && rect.top == top)
            return child;
    }
    return nullptr;
}

std::string WaitForTextEnding(HWND window, const std::string& suffix, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && GetTickCount() - start < timeoutMs) {
        const std::string text = WindowText(window);
        // The size check comes first, since the subtraction would wrap for a text shorter than the
        // suffix.
        if (text.size() >= suffix.size() &&
            text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            return text;
        Sleep(10);
    }
    return "";
}

bool WaitForListLines(HWND list, int lines, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(list) && GetTickCount() - start < timeoutMs) {
        // Without indices only the count is asked for. No answer leaves it at -1, which is below
        // any sensible `lines`, so the wait goes on.
        if (ReadListBox(list, {}).count >= lines)
            return true;
        Sleep(10);
    }
    return false;
}

ListBoxReading ReadListBox(HWND list, const std::vector<int>& indices) {
    ListBoxReading reading;
    // Sized before the threads start: each one writes its own element, so nothing moves under them
    // and no lock is needed.
    reading.lines.resize(indices.size());
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 30000, &answer))
            reading.count = static_cast<int>(answer);
    });
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // `i` is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            // Asked in UTF-16: Wine hands the ANSI form of this question
            // across processes still in UTF-16.
            wchar_t buffer[2048] = {};
            DWORD_PTR answer = 0;
            // An unanswered message and an index past the end both leave the line "". The answer
            // is unsigned, so it is cast before the comparison with LB_ERR, which is negative.
            if (!SendMessageTimeoutW(list, LB_GETTEXT, static_cast<WPARAM>(indices[i]),
                                     reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 30000,
                                     &answer) ||
                static_cast<LONG_PTR>(answer) == LB_ERR)
                return;
            char text[4096] = {};
            if (WideCharToMultiByte(CP_ACP, 0, buffer, -1, text, sizeof text, nullptr, nullptr) > 0)
                reading.lines[i] = text;
        });
    }
    // The threads hold references to `reading` and `indices`, so all must end before the return.
    for (auto& thread : threads)
        thread.join();
    return reading;
}

namespace {
// An array, not a pointer: IsPadding takes the prefix length from its sizeof, 10 less the
// terminator.
constexpr char PaddingPrefix[] = "zzzz-pad-";
}

void PadTree(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
        // Starting at 10000 keeps the numbers at five digits, so they sort as text in counting
        // order: 1500 folders run from 10000 to 11499.
        const std::string path = folder + "\\" + PaddingPrefix + std::to_string(10000 + i);
        if (!CreateDirectoryA(path.c_str(), nullptr))
            throw std::runtime_error("cannot make " + path);
    }
}

bool IsPadding(const std::string& relativePath) {
    // A padding folder itself, at any depth: its own name is the last one.
    std::string path = relativePath;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    // For "y/zzzz-pad-10000/" the final slash is gone, the last one left is at 1, and nine
    // characters are compared from 2. A file inside a padding folder does not match.
    return path.compare(slash == std::string::npos ? 0 : slash + 1, sizeof PaddingPrefix - 1,
                        PaddingPrefix) == 0;
}

bool WaitUntilGone(const std::vector<std::string>& paths, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        const bool allGone = std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
            return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
        });
        if (allGone)
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        // A short sleep, since callers go on to read the list while the program is still walking
        // the padding folders.
        Sleep(1);
    }
}

namespace {
int Stride(int width) {
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes and give 16, 4 pixels
    // take 12 and stay at 12.
    return ((width * 3 + 3) / 4) * 4;
}
} // namespace

COLORREF Picture::Pixel(int x, int y) const {
    // Rows are stored from the bottom, so y = 0 in a picture 10 high reads row 9. Nothing is
    // checked here: x and y must lie inside the picture.
    const unsigned char* p = &bits[(height - 1 - y) * Stride(width) + x * 3];
    // The bytes of a pixel are stored blue, green, red.
    return RGB(p[2], p[1], p[0]);
}

// Copies from the screen, not from the window, so whatever lies over the window is in the picture.
// On failure the width stays 0, which callers test.
Picture CaptureWindow(HWND window) {
    Picture picture;
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return picture;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return picture;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
        // GDI may hold drawing calls back in a batch; they must be finished before the bits are
        // read directly.
        GdiFlush();
        const auto* begin = static_cast<const unsigned char*>(bits);
        // The bits belong to the bitmap and go with DeleteObject, so they are copied first.
        picture.bits.assign(begin, begin + Stride(width) * height);
        picture.width = width;
        picture.height = height;
        // A bitmap should not be deleted while it is selected into a device context, so the old
        // one goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

Picture WaitForPicture(HWND window, const std::function<bool(const Picture&)>& shows,
                       DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        Picture picture = CaptureWindow(window);
        // `shows` may be handed an empty picture and must cope with it. The picture returned need
        // not satisfy it, so callers test it again.
        if (shows(picture) || !IsWindow(window) || GetTickCount() - start >= timeoutMs)
            return picture;
        Sleep(20);
    }
}

bool SavePicture(const Picture& picture, const std::string& path) {
    if (picture.width <= 0)
        return false;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    info.biHeight = picture.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    // 24-bit pixels need no colour table, so they follow the two headers directly, at 14 + 40 =
    // 54.
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + static_cast<DWORD>(picture.bits.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(reinterpret_cast<const char*>(picture.bits.data()),
              static_cast<std::streamsize>(picture.bits.size()));
    // A failed open or write leaves the stream in a failed state, so one check at the end covers
    // them.
    return static_cast<bool>(out);
}

int InkOfChild(const Picture& picture, HWND topLevel, HWND child) {
    RECT outer, inner;
    // The rectangles are read now, not when the picture was taken, so the window must not have
    // moved or been resized in between.
    if (picture.width <= 0 || !GetWindowRect(topLevel, &outer) || !GetWindowRect(child, &inner))
        return 0;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int ink = 0;
    for (int y = inner.top - outer.top; y < inner.bottom - outer.top; ++y)
        for (int x = inner.left - outer.left; x < inner.right - outer.left; ++x)
            if (x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
                picture.Pixel(x, y) != face)
                ++ink;
    return ink;
}

std::string FileContents(const std::string& path) {
    // Binary mode keeps CR LF as written, which the tests compare exactly.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WholeLines(const std::string& text, std::vector<std::string>& lines) {
    lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // "a\r\nb" leaves "a" in `lines` and returns false; an empty text gives no lines and true.
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return true;
}

} // namespace winetest
