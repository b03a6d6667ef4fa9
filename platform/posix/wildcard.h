// Name matching for the directory search: '*' is any run of characters,
// '?' any one character, ASCII letters match regardless of case, and "*.*"
// matches every name, also one without a dot. No other character is special.
#pragma once

#include <string_view>

namespace posix {

bool HasWildcard(std::string_view pattern);

// Whether `pattern` matches the whole of `name`.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// Whether `pattern` matches every name ("*", "*.*", "**" and the like).
bool MatchesEveryName(std::string_view pattern);

} // namespace posix
