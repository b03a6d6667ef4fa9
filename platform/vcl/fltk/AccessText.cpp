// Reading access-key marks out of captions; see AccessText.h.
#include "AccessText.h"

namespace vcl::fltk {

// Turns a caption with ampersand marks into the text to draw plus the byte offset of the marked
// letter, and derives the shortcut character from that pair.
TAccessText ParseAccessText(const std::string& caption) {
    TAccessText result;
    result.text.reserve(caption.size());
    for (std::size_t index = 0; index < caption.size(); ++index) {
        const char c = caption[index];
        if (c != '&') {
            result.text += c;
            continue;
        }
        if (index + 1 >= caption.size())
            break;
        if (caption[index + 1] == '&') {
            result.text += '&';
            ++index;
            continue;
        }
        // The mark is not copied, so the length so far is the offset the next letter gets: "E&xit"
        // gives "Exit" and 1.
        result.underline = static_cast<int>(result.text.size());
    }
    return result;
}

char AccessKey(const TAccessText& text) {
    if (text.underline < 0 || text.underline >= static_cast<int>(text.text.size()))
        return 0;
    const unsigned char c = static_cast<unsigned char>(text.text[text.underline]);
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return static_cast<char>(c);
    // Other characters can still be underlined but give no key.
    return 0;
}

} // namespace vcl::fltk
