// The application object: its title, its message loop and its boxes.
#include "Forms.h"
#include "HandlerGuard.h"
#include "LineEscapes.h"
#include "WidgetSet.h"

#include <cstdio>

namespace vcl {

namespace {

std::string ExecutableFileName() {
    // A path that does not fit (past MAX_PATH where long paths are allowed,
    // or of more bytes than characters in UTF-8) is cut to the buffer.
    // Windows then answers the buffer's length; Wine cuts at a whole UTF-8
    // character and answers up to three bytes less. So only an answer that
    // leaves room for one more character of four bytes is the whole path.
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length + 4 < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::string TitleFromExecutable(const std::string& path) {
#ifdef _WIN32
    const auto slash = path.find_last_of("\\/:");
#else
    const auto slash = path.find_last_of('/');
#endif
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    for (std::size_t index = 1; index < name.size(); ++index)
        name[index] = AsciiLowerCase(name[index]);
    return name;
}

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FTitle(TitleFromExecutable(ExecutableFileName())) {}

TApplication::~TApplication() {
    // Forms look at the application while they go.
    DestroyComponents();
}

void TApplication::Initialize() {
    if (WidgetSet() == nullptr)
        SetWidgetSet(CreateDefaultWidgetSet());
}

void TApplication::Run() {
    if (FMainForm != nullptr && FShowMainForm) {
        TForm* form = FMainForm;
        CallGuarded([form] { form->Show(); });
    }
    while (!FTerminated) {
        MSG msg{};
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            FTerminated = true;
            break;
        }
        DispatchOne(msg);
    }
}

bool TApplication::DispatchOne(const MSG& msg) {
    if (msg.message == WM_QUIT) {
        FTerminated = true;
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!DispatchOne(msg))
            break;
}

void TApplication::Minimize() {
    if (WidgetSet() != nullptr)
        WidgetSet()->Minimize();
}

void TApplication::Terminate() {
    PostQuitMessage(0);
}

void TApplication::SetTitle(const std::string& title) {
    FTitle = title;
    if (WidgetSet() != nullptr)
        WidgetSet()->SetTitle(title);
}

void TApplication::MessageBox(const std::string& text) {
    if (WidgetSet() != nullptr)
        WidgetSet()->MessageBox(FTitle, text);
}

void TApplication::ShowException(const std::exception& error) {
    if (WidgetSet() != nullptr)
        WidgetSet()->ErrorBox(FTitle, error.what());
    else
        std::fprintf(stderr, "%s\n", error.what());
}

void TApplication::InformationBox(const std::string& text) {
    if (WidgetSet() != nullptr)
        WidgetSet()->InformationBox(FTitle, text);
    else
        std::fprintf(stdout, "%s\n", text.c_str());
}

void TApplication::ErrorLine(const std::string& line) {
    if (WidgetSet() != nullptr)
        WidgetSet()->ErrorLine(line);
    else
        std::fprintf(stderr, "%s\n", escapes::EscapedForConsole(line).c_str());
}

} // namespace vcl
