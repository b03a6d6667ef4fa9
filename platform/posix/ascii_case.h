// How the POSIX layer ignores letter case in comparing names (the wildcard
// matcher, platform/Wildcard.h, folds the same letters): the ASCII letters
// fold to lower case, every other byte stays as it is
// (a name's bytes are not read in any code page here).
#pragma once

namespace posix {

inline unsigned char FoldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace posix
