// GetCommandLineA: Linux hands a program its arguments already split, Windows
// hands it one line; this builds that line so the program can split it again,
// and tells which argument no such line can carry.
#include "command_line.h"

#include <fstream>
#include <iterator>

namespace {

std::string CommandLine;
bool CommandLineBuilt = false;
std::vector<std::string> HandedOver; // the arguments behind CommandLine

std::string WithoutQuotes(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '"')
            result += c;
    return result;
}

} // namespace

namespace posix {

std::string CommandLineFromArguments(const std::vector<std::string>& arguments) {
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = WithoutQuotes(arguments[i]);
        // Without its first token the line would shift every argument by one.
        if (i == 0 && argument.empty())
            argument = WithoutQuotes(ExecutablePath());
        if (i == 0 && argument.empty())
            argument = "snipwood";
        if (argument.empty())
            continue;
        if (!line.empty())
            line += ' ';
        line += '"';
        line += argument;
        line += '"';
    }
    return line;
}

UncarriedArgument FirstUncarriedArgument(const std::vector<std::string>& arguments) {
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const char* reason = nullptr;
        if (argument.find('"') != std::string::npos)
            reason = "holds a double quote, which the command line cannot carry";
        else if (argument.empty())
            reason = "is empty, which the command line cannot carry: the arguments after it "
                     "would move up";
        if (reason != nullptr)
            return UncarriedArgument{static_cast<int>(i), argument, reason};
    }
    return UncarriedArgument{};
}

std::vector<std::string> ProcessArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\0', start);
        if (end == std::string::npos)
            end = raw.size();
        arguments.push_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

void SetCommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
    CommandLine = CommandLineFromArguments(arguments);
    HandedOver = std::move(arguments);
    CommandLineBuilt = true;
}

UncarriedArgument FirstUncarriedArgument() {
    GetCommandLineA(); // the arguments are known once the line is built
    return FirstUncarriedArgument(HandedOver);
}

} // namespace posix

// GetCommandLineA, as Windows answers it: the same line at every call, the
// program's path first; here each argument in double quotes (the grammar
// gives each back as it was handed over, save those that
// LinuxGetUncarriedArgumentA names).
LPSTR GetCommandLineA() {
    if (!CommandLineBuilt) {
        HandedOver = posix::ProcessArguments();
        CommandLine = posix::CommandLineFromArguments(HandedOver);
        CommandLineBuilt = true;
    }
    return CommandLine.data();
}

int LinuxGetUncarriedArgumentA(LPCSTR* text, LPCSTR* reason) {
    // Kept for the pointers handed out; the arguments never change.
    static const posix::UncarriedArgument uncarried = posix::FirstUncarriedArgument();
    if (text != nullptr)
        *text = uncarried.text.c_str();
    if (reason != nullptr)
        *reason = uncarried.reason.c_str();
    return uncarried.number;
}
