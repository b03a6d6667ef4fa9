// Reading access-key marks out of captions; see TAccessText in Forms.h.
#include "Forms.h"

namespace vcl {

TAccessText ParseAccessText(const std::string& caption) {
    TAccessText result;
    result.text.reserve(caption.size());
    for (std::size_t index = 0; index < caption.size(); ++index) {
        const char c = caption[index];
        if (c != '&') {
            result.text += c;
            continue;
        }
        // A lone '&' at the end marks nothing and is dropped.
        if (index + 1 >= caption.size())
            break;
        // A doubled mark is one literal '&': "A && B" becomes "A & B".
        if (caption[index + 1] == '&') {
            result.text += '&';
            ++index;
            continue;
        }
        // The marked character is not appended yet, so the length is its index: "Save &As" gives
        // 5. A later mark replaces an earlier one.
        result.underline = static_cast<int>(result.text.size());
    }
    return result;
}

char AccessKey(const TAccessText& text) {
    if (text.underline < 0 || text.underline >= static_cast<int>(text.text.size()))
        return 0;
    const char c = AsciiLowerCase(text.text[text.underline]);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return c;
    // A marked space or punctuation character keeps its index but yields no key.
    return 0;
}

} // namespace vcl
