// The masks of the 8-bit names the Win32 subset lists, and on Windows the
// system's upper case for the letters beyond ASCII.
#include "Wildcard.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace wildcard {

#ifdef _WIN32

// The invariant upper case: what the file systems' upcase tables hold, and
// the same for every user's locale.
wchar_t SystemFoldW::UpperBeyondAscii(wchar_t c) {
    wchar_t upper = c;
    if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &c, 1, &upper, 1) != 1)
        return c;
    return upper;
}

namespace {

bool IsBeyondAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// `text` read in the ANSI code page into `wide` (room for `room`
// characters); its length, or -1 when it does not fit or is no text of the
// code page.
int Widen(std::string_view text, wchar_t* wide, int room) {
    if (text.empty())
        return 0;
    const int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), wide, room);
    return length > 0 ? length : -1;
}

// A listed name has fewer than MAX_PATH bytes, and no more UTF-16 units
// than bytes.
constexpr int NameRoom = 2 * MAX_PATH;

} // namespace

NameMask::NameMask(std::string_view mask) : FBytes(mask), FBeyondAscii(IsBeyondAscii(mask)) {
    std::wstring wide(mask.size(), L'\0');
    const int length = Widen(mask, wide.data(), static_cast<int>(wide.size()));
    if (length >= 0)
        FWide.emplace(std::wstring_view(wide.data(), static_cast<std::size_t>(length)));
}

bool NameMask::Matches(std::string_view name) const {
    if (!FBeyondAscii && !IsBeyondAscii(name))
        return FBytes.Matches(name);
    wchar_t wide[NameRoom];
    const int length = FWide ? Widen(name, wide, NameRoom) : -1;
    if (length < 0)
        return FBytes.Matches(name);
    return FWide->Matches(std::wstring_view(wide, static_cast<std::size_t>(length)));
}

#else

NameMask::NameMask(std::string_view mask) : FBytes(mask) {}

bool NameMask::Matches(std::string_view name) const {
    return FBytes.Matches(name);
}

#endif

} // namespace wildcard
