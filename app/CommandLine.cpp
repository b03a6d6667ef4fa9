// Command-line splitting; see CommandLine.h.
#include "CommandLine.h"

#include "win32.h"

namespace {

// Cuts an 8-bit command line into tokens by hand, in one pass over the text. CommandLineArguments
// feeds it the process's line, a null one read as empty, and drops the first token, the program's
// path. UncarriedArgumentNote works apart from the splitting: on Linux it asks the system layer
// whether an argument could not be put into that line, and returns the text to show.
bool IsSeparator(unsigned char c) {
    return c >= 1 && c <= 32;
}

#ifndef _WIN32
// A test program may read a line of its own instead.
bool ReadsTheProcessLine() {
    return ProcessCommandLine() == GetCommandLineA();
}
#endif

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> tokens;
    const std::size_t n = line.size();
    std::size_t i = 0;
    for (;;) {
        for (;;) {
            while (i < n && IsSeparator(static_cast<unsigned char>(line[i])))
                ++i;
            if (i + 1 < n && line[i] == '"' && line[i + 1] == '"') {
                i += 2;
                continue;
            }
            break;
        }
        // A zero byte outside quotes ends the whole line, not just a token: it is no separator for
        // the skipping above, yet it stops the token loop below.
        if (i >= n || line[i] == '\0')
            break;
        std::string token;
        while (i < n) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            // Quotes may open and close in mid-token: "b c"d gives the one token b cd. An unclosed
            // quote runs to the end of the line.
            if (c == '"') {
                ++i;
                while (i < n && line[i] != '"')
                    token += line[i++];
                if (i < n)
                    ++i; // the closing quote
            } else if (c <= 32) {
                break;
            } else {
                token += static_cast<char>(c);
                ++i;
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::vector<std::string> CommandLineArguments() {
    const char* line = ProcessCommandLine();
    std::vector<std::string> tokens = SplitCommandLine(line != nullptr ? line : "");
    if (!tokens.empty())
        tokens.erase(tokens.begin());
    return tokens;
}

std::string UncarriedArgumentNote() {
#ifdef _WIN32
    return std::string();
#else
    if (!ReadsTheProcessLine())
        return std::string();
    LPCSTR text = nullptr;
    LPCSTR reason = nullptr;
    const int number = LinuxGetUncarriedArgumentA(&text, &reason);
    if (number == 0)
        return std::string();
    return "snipwood: nothing was run: argument " + std::to_string(number) + " (" + text + ") " +
           reason + ".";
#endif
}
