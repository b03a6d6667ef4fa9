// Whole numbers as text and back, and the ASCII case folds; see SysUtils.h.
#include "SysUtils.h"

#include <algorithm>

namespace vcl {

namespace {

// Being noreturn, it lets the callers go on without a return of their own. The message quotes the
// whole text, leading blanks included.
[[noreturn]] void NotAnInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int32_t StrToInt(const std::string& text) {
    const std::size_t length = text.size();
    std::size_t pos = 0;
    while (pos < length && text[pos] == ' ')
        ++pos;
    if (pos == length)
        NotAnInteger(text);

    bool hex = false;
    // The prefix is looked for before any sign, so "-$10" goes down the decimal path and fails at
    // the "$".
    if (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X') {
        hex = true;
        pos += 1;
    } else if (text[pos] == '0' && pos + 1 < length &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }

    if (hex) {
        const std::size_t first = pos;
        // Leading zeros are passed over so that they do not count towards the eight digits:
        // "$0000000012" is 18.
        while (pos < length && text[pos] == '0')
            ++pos;
        uint32_t value = 0;
        int significant = 0;
        for (; pos < length; ++pos) {
            const int digit = HexDigitValue(text[pos]);
            if (digit < 0)
                NotAnInteger(text);
            // With at most eight digits of four bits each, the shift below never loses a bit.
            if (++significant > 8)
                NotAnInteger(text);
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        // `first` tells a bare prefix from a zero: "$" fails, while "$0" has moved `pos` and gives
        // 0.
        if (pos == first)
            NotAnInteger(text);
        // The top bit becomes the sign: "$FFFFFFFF" is -1.
        return static_cast<int32_t>(value);
    }

    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == length)
        NotAnInteger(text);
    // 2147483648 is only allowed as the magnitude of the most negative value.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; pos < length; ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            NotAnInteger(text);
        magnitude = magnitude * 10 + (c - '0');
        // Tested after every digit, so `magnitude` stays far below the int64_t range however long
        // the text is. "2147483648" fails here, but passes with a minus sign.
        if (magnitude > limit)
            NotAnInteger(text);
    }
    // Negated in 64 bits before narrowing, as 2147483648 does not fit an int32_t.
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::string IntToStr(int64_t value) {
    return std::to_string(value);
}

char AsciiUpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        c = AsciiUpperCase(c);
    return result;
}

bool SameText(const std::string& a, const std::string& b) {
    // Folding never changes a length, so texts of different sizes are told apart without comparing
    // bytes.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareText(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t index = 0; index < common; ++index) {
        // Compared as unsigned, so bytes from 128 up sort after ASCII whether or not char is
        // signed.
        const auto ca = static_cast<unsigned char>(AsciiUpperCase(a[index]));
        const auto cb = static_cast<unsigned char>(AsciiUpperCase(b[index]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "AB" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace vcl
