// The escapes of a line's text; see LineEscapes.h.
#include "LineEscapes.h"

namespace escapes {

namespace {

bool IsControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence of more than one byte that
// starts at `at`, or 0 when none starts there. The ranges of the second
// byte shut out the overlong forms (C0, C1, E0 80-9F, F0 80-8F), the
// surrogates (ED A0-BF) and what lies past U+10FFFF (F4 90-BF, F5-FF).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length || !InRange(byteAt(at + 1), low, high))
        return 0;
    for (std::size_t index = at + 2; index < at + length; ++index)
        if (!InRange(byteAt(index), 0x80, 0xBF))
            return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char byte) {
    const char* const digits = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

} // namespace

std::string Escaped(std::string_view text, TEscapeRule rule) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (IsControl(byte)) {
            AppendHex(out, byte);
            ++at;
        } else if (byte == '\\' && rule.backslash) {
            out += "\\\\";
            ++at;
        } else if (byte < 0x80 || !rule.invalidUtf8) {
            out += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = SequenceLength(text, at); length > 0) {
            out.append(text, at, length);
            at += length;
        } else {
            // Only this byte: whatever follows is read afresh, so a valid
            // sequence after a broken one stays whole.
            AppendHex(out, byte);
            ++at;
        }
    }
    return out;
}

} // namespace escapes
