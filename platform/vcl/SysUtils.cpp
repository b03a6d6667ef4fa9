// Path helpers; see SysUtils.h.
#include "SysUtils.h"

#include "../win32.h"

namespace vcl {

namespace {

// Index of the first byte of the last character, or npos for an empty text.
// Walks from the start, since a trail byte cannot be told from a lead byte
// by looking backwards.
std::string::size_type LastCharacterStart(const std::string& text) {
    if (text.empty())
        return std::string::npos;
#ifdef _WIN32
    std::string::size_type index = 0, last = 0;
    while (index < text.size()) {
        last = index;
        if (IsDBCSLeadByte(static_cast<BYTE>(text[index])) && index + 1 < text.size())
            index += 2;
        else
            index += 1;
    }
    return last;
#else
    return text.size() - 1;
#endif
}

bool IsDelimiterCharacter(char c) {
#ifdef _WIN32
    return c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

} // namespace

bool EndsWithPathDelimiter(const std::string& text) {
    const auto last = LastCharacterStart(text);
    return last != std::string::npos && last == text.size() - 1 && text[last] == PathDelimiter;
}

std::string IncludeTrailingPathDelimiter(const std::string& text) {
    return EndsWithPathDelimiter(text) ? text : text + PathDelimiter;
}

std::string ExtractFilePath(const std::string& path) {
    std::string::size_type cut = std::string::npos;
#ifdef _WIN32
    std::string::size_type index = 0;
    while (index < path.size()) {
        if (IsDBCSLeadByte(static_cast<BYTE>(path[index])) && index + 1 < path.size()) {
            index += 2;
            continue;
        }
        if (IsDelimiterCharacter(path[index]))
            cut = index;
        ++index;
    }
#else
    for (std::string::size_type index = 0; index < path.size(); ++index)
        if (IsDelimiterCharacter(path[index]))
            cut = index;
#endif
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace vcl
