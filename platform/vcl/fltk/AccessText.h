// Captions with access-key marks: a single ampersand marks the next letter
// as the access key (shown underlined), two stand for one ampersand. This
// part knows nothing of FLTK, so it can be checked without a display.
#pragma once

#include <string>

namespace vcl::fltk {

struct TAccessText {
    std::string text;   // what is drawn, marks taken out
    int underline = -1; // byte offset in `text` of the underlined letter, -1 for none
};

// A mark at the very end marks nothing and is dropped; when several letters
// are marked, the last one is the access key.
TAccessText ParseAccessText(const std::string& caption);

// The access key in lower case (ASCII letters and digits only), 0 for none.
char AccessKey(const TAccessText& text);

} // namespace vcl::fltk
