// Wildcard masks of file names, by the rules of the system's long-name
// matching: '*' is any run of characters, '?' any one character, "*.*" (and
// "*", "**") matches every name, also one without a dot, and on Windows a
// mask ending in a dot is the mask without it, whose final '*' then takes no
// dot ("*." is every name without a dot, "notes." is notes; on Linux the
// dot is a character like any other). No other character is
// special: no brackets, no escapes. Letter case is ignored by a fold that the
// pattern is given: the ASCII letters for bytes, the system's upcase for
// UTF-16 names on Windows.
//
// One matcher for both builds: the POSIX layer's directory search, and the
// tree scanner, which lists each folder once and matches every long name
// itself (a system's own search would match the short 8.3 names as well).
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace wildcard {

// Whether a mask's final dots are dropped, as Windows matches long names: no
// Windows name ends in a dot, so there "notes." can only mean notes. A Linux
// name may end in one, and a dot there is a plain character: "*." takes the
// names that end in a dot, never every name without one.
#ifdef _WIN32
inline constexpr bool SystemDropsFinalDots = true;
#else
inline constexpr bool SystemDropsFinalDots = false;
#endif

// Folds the ASCII letters to upper case and leaves every other character.
template <class Char> struct AsciiFold {
    constexpr Char operator()(Char c) const {
        return c >= Char('a') && c <= Char('z') ? Char(c - (Char('a') - Char('A'))) : c;
    }
};

// Whether `mask` holds a '*' or a '?'.
inline bool HasWildcard(std::string_view mask) {
    // Two memchr scans, some words at a time: find_first_of looks each
    // character up in the set with a call of its own, and a plain loop costs
    // a compare and a branch per character; this runs once for every file a
    // directory search of the POSIX layer decides.
    return std::memchr(mask.data(), '*', mask.size()) != nullptr ||
           std::memchr(mask.data(), '?', mask.size()) != nullptr;
}
inline bool HasWildcard(std::wstring_view mask) {
    return std::wmemchr(mask.data(), L'*', mask.size()) != nullptr ||
           std::wmemchr(mask.data(), L'?', mask.size()) != nullptr;
}

// Whether `mask` matches every name ("*", "*.*", "**" and the like).
template <class Char> bool MatchesEveryName(std::basic_string_view<Char> mask) {
    if (mask.size() == 3 && mask[0] == Char('*') && mask[1] == Char('.') && mask[2] == Char('*'))
        return true;
    if (mask.empty())
        return false;
    for (const Char c : mask)
        if (c != Char('*'))
            return false;
    return true;
}
inline bool MatchesEveryName(std::string_view mask) {
    return MatchesEveryName<char>(mask);
}

// A mask made ready once for the names of a whole listing. The usual masks
// ("*.log", "*.*") are settled without the general matcher: a caseless
// compare of the name's end, or nothing at all. The general matcher goes
// back to the last '*' only, so a name costs at most mask length times name
// length steps.
template <class Char, class Fold = AsciiFold<Char>> class BasicPattern {
  public:
    using View = std::basic_string_view<Char>;

    explicit BasicPattern(View mask, Fold fold = Fold(), bool dropFinalDots = SystemDropsFinalDots)
        : FFold(fold) {
        std::size_t length = mask.size();
        while (dropFinalDots && length > 0 && mask[length - 1] == Char('.'))
            --length;
        const bool endsInDot = length < mask.size();
        FText.assign(mask.data(), length);
        if (!endsInDot && MatchesEveryName(mask)) {
            FKind = Kind::EveryName;
            FText.clear();
        } else if (endsInDot && length > 0 && mask[length - 1] == Char('*')) {
            // The final '*' stops short of any dot: what comes before it
            // must match a part of the name that leaves no dot after it.
            while (!FText.empty() && FText.back() == Char('*'))
                FText.pop_back();
            FKind = Kind::DotlessTail;
        } else if (FText.size() > 1 && FText[0] == Char('*') &&
                   !HasWildcard(View(FText).substr(1))) {
            FKind = Kind::Tail;
            FText.erase(0, 1);
        }
        // Folded once here, so a name costs one fold per character compared.
        for (Char& c : FText)
            c = FFold(c);
    }

    // Whether the mask matches the whole of `name`.
    bool Matches(View name) const {
        switch (FKind) {
        case Kind::EveryName:
            return true;
        case Kind::Tail: {
            if (name.size() < FText.size())
                return false;
            const Char* end = name.data() + (name.size() - FText.size());
            for (std::size_t i = 0; i < FText.size(); ++i)
                if (FFold(end[i]) != FText[i])
                    return false;
            return true;
        }
        case Kind::DotlessTail: {
            // The star may start anywhere after the name's last dot.
            std::size_t from = name.rfind(Char('.'));
            from = from == View::npos ? 0 : from + 1;
            for (std::size_t split = from; split <= name.size(); ++split)
                if (Match(View(FText), name.substr(0, split)))
                    return true;
            return false;
        }
        case Kind::General:
            break;
        }
        return Match(View(FText), name);
    }

  private:
    // `mask` is folded already.
    bool Match(View mask, View name) const {
        std::size_t p = 0;
        std::size_t n = 0;
        std::size_t starMask = View::npos;
        std::size_t starName = 0;
        while (n < name.size()) {
            if (p < mask.size() && mask[p] == Char('*')) {
                starMask = p++;
                starName = n;
            } else if (p < mask.size() && (mask[p] == Char('?') || mask[p] == FFold(name[n]))) {
                ++p;
                ++n;
            } else if (starMask != View::npos) {
                p = starMask + 1;
                n = ++starName;
            } else {
                return false;
            }
        }
        while (p < mask.size() && mask[p] == Char('*'))
            ++p;
        return p == mask.size();
    }

    // Folded, and by kind: EveryName: empty. Tail: what follows the mask's
    // only '*', its first character. DotlessTail: the mask without its final
    // dots and the stars before them. General: the mask without its final
    // dots.
    enum class Kind { EveryName, Tail, DotlessTail, General };
    Kind FKind = Kind::General;
    std::basic_string<Char> FText;
    Fold FFold;
};

// The masks of the POSIX layer's directory search: bytes, the ASCII letters
// caseless (a name's bytes are not read in any code page there).
using Pattern = BasicPattern<char>;

#ifdef _WIN32
// The case fold of the system for UTF-16 names: the ASCII letters inline,
// every other character by the system's upper case (CharUpperBuffW).
struct SystemFoldW {
    wchar_t operator()(wchar_t c) const {
        if (c < 0x80)
            return AsciiFold<wchar_t>()(c);
        return UpperBeyondAscii(c);
    }
    static wchar_t UpperBeyondAscii(wchar_t c);
};
using PatternW = BasicPattern<wchar_t, SystemFoldW>;
#endif

// A mask for the 8-bit names that the Win32 subset lists, caseless as the
// system has it: on Linux the ASCII letters (names are bytes); on Windows
// also the letters beyond ASCII, a name or mask beyond ASCII being read in
// the ANSI code page (UTF-8 where the program runs in it) and matched in
// UTF-16.
class NameMask {
  public:
    explicit NameMask(std::string_view mask);
    bool Matches(std::string_view name) const;

  private:
    Pattern FBytes;
#ifdef _WIN32
    // The mask in UTF-16, for names beyond ASCII; none when the mask cannot
    // be read in the code page (its bytes are matched as they are then).
    std::optional<PatternW> FWide;
    bool FBeyondAscii = false;
#endif
};

} // namespace wildcard
