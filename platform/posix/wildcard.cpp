// Wildcard matching of names, with backtracking to the last '*' only, so a
// name costs at most pattern length times name length steps.
#include "wildcard.h"

namespace {

inline unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

} // namespace

namespace posix {

bool HasWildcard(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesEveryName(std::string_view pattern) {
    if (pattern == "*.*")
        return true;
    if (pattern.empty())
        return false;
    return pattern.find_first_not_of('*') == std::string_view::npos;
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*")
        return true;
    size_t p = 0;
    size_t n = 0;
    size_t starPattern = std::string_view::npos;
    size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace posix
