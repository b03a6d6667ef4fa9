// Wildcard matching of names, with backtracking to the last '*' only, so a
// name costs at most pattern length times name length steps.
#include "wildcard.h"

#include "ascii_case.h"

#include <cstring>

namespace {

inline unsigned char Fold(char c) {
    return posix::FoldAscii(static_cast<unsigned char>(c));
}

} // namespace

namespace posix {

bool HasWildcard(std::string_view pattern) {
    // Two memchr scans, some words at a time: find_first_of looks each
    // character up in the set with a call of its own, and a plain loop costs
    // a compare and a branch per character; this runs once for every file a
    // run decides.
    return std::memchr(pattern.data(), '*', pattern.size()) != nullptr ||
           std::memchr(pattern.data(), '?', pattern.size()) != nullptr;
}

bool MatchesEveryName(std::string_view pattern) {
    if (pattern == "*.*")
        return true;
    if (pattern.empty())
        return false;
    return pattern.find_first_not_of('*') == std::string_view::npos;
}

namespace {

// The general matcher.
bool Match(std::string_view pattern, std::string_view name) {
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

} // namespace

WildcardPattern::WildcardPattern(std::string_view pattern) : FKind(Kind::General), FText(pattern) {
    if (MatchesEveryName(pattern)) {
        FKind = Kind::EveryName;
    } else if (pattern.size() > 1 && pattern[0] == '*' && !HasWildcard(pattern.substr(1))) {
        FKind = Kind::Tail;
        FText = pattern.substr(1);
    }
}

bool WildcardPattern::Matches(std::string_view name) const {
    switch (FKind) {
    case Kind::EveryName:
        return true;
    case Kind::Tail: {
        if (name.size() < FText.size())
            return false;
        const char* end = name.data() + (name.size() - FText.size());
        for (size_t i = 0; i < FText.size(); ++i)
            if (Fold(end[i]) != Fold(FText[i]))
                return false;
        return true;
    }
    case Kind::General:
        break;
    }
    return Match(FText, name);
}

} // namespace posix
