// GetCommandLineA: Linux hands a program its arguments already split, Windows
// hands it one line; this builds that line so the program can split it again.
#include "command_line.h"

#include "posix_host.h"

#include <fstream>
#include <iterator>

namespace {

std::string CommandLine;
bool CommandLineBuilt = false;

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
    CommandLineBuilt = true;
}

} // namespace posix

LPSTR GetCommandLineA() {
    if (!CommandLineBuilt) {
        CommandLine = posix::CommandLineFromArguments(posix::ProcessArguments());
        CommandLineBuilt = true;
    }
    return CommandLine.data();
}
