// Path helpers; see SysUtils.h.
#include "SysUtils.h"

#include "../win32.h"

namespace vcl {

namespace {

// Whether the byte at `index` begins a two-byte character (never on Linux).
bool StartsDoubleByte(const std::string& text, std::string::size_type index, unsigned codePage) {
#ifdef _WIN32
    return index + 1 < text.size() &&
           IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[index])) != FALSE;
#else
    (void)text;
    (void)index;
    (void)codePage;
    return false;
#endif
}

bool IsDelimiterCharacter(char c) {
#ifdef _WIN32
    return c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Calls `visit(index)` for the first byte of every character, from the
// start: a trail byte cannot be told from a lead byte by looking backwards.
template <class Visit>
void ForEachCharacter(const std::string& text, unsigned codePage, Visit visit) {
    std::string::size_type index = 0;
    while (index < text.size()) {
        visit(index);
        index += StartsDoubleByte(text, index, codePage) ? 2 : 1;
    }
}

} // namespace

bool EndsWithPathDelimiter(const std::string& text, unsigned codePage) {
    std::string::size_type last = std::string::npos;
    ForEachCharacter(text, codePage, [&](std::string::size_type index) { last = index; });
    return last != std::string::npos && last == text.size() - 1 && text[last] == PathDelimiter;
}

std::string IncludeTrailingPathDelimiter(const std::string& text, unsigned codePage) {
    return EndsWithPathDelimiter(text, codePage) ? text : text + PathDelimiter;
}

std::string ExtractFilePath(const std::string& path, unsigned codePage) {
    std::string::size_type cut = std::string::npos;
    ForEachCharacter(path, codePage, [&](std::string::size_type index) {
        if (IsDelimiterCharacter(path[index]))
            cut = index;
    });
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace vcl
