// Reading the values a form description gives properties: whole numbers in
// range, colours and character sets by name, and the font's sub-properties.
#pragma once

#include "Forms.h"

#include <string>

namespace vcl {

// An Integer value that fits an int.
bool IntegerValue(const TPropertyValue& value, int& number);
// An Integer, or one of the colour names the library knows (clBtnFace, ...).
bool ColorValue(const TPropertyValue& value, TColor& color);
// `name` is what follows "Font." (Name, Height, Charset, Color, Style, Size).
bool SetFontProperty(TFont& font, const std::string& name, const TPropertyValue& value);

} // namespace vcl
