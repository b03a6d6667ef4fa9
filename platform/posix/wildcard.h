// Name matching for the directory search: '*' is any run of characters,
// '?' any one character, ASCII letters match regardless of case, and "*.*"
// matches every name, also one without a dot. No other character is special.
#pragma once

#include <string>
#include <string_view>

namespace posix {

bool HasWildcard(std::string_view pattern);

// A pattern made ready once for the names of a whole listing. The usual
// masks ("*.log", "*.*") are settled without the general matcher: a caseless
// compare of the name's end, or nothing at all.
class WildcardPattern {
  public:
    explicit WildcardPattern(std::string_view pattern);
    // Whether the pattern matches the whole of `name`.
    bool Matches(std::string_view name) const;

  private:
    enum class Kind { EveryName, Tail, General };
    Kind FKind;
    std::string FText; // the text after the '*' (Tail), or the whole pattern
};

// Whether `pattern` matches every name ("*", "*.*", "**" and the like).
bool MatchesEveryName(std::string_view pattern);

} // namespace posix
