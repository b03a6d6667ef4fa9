// Property values of form descriptions; see PropertyValues.h.
#include "PropertyValues.h"

#include <climits>
#include <utility>

namespace vcl {

namespace {

// Turns parsed property values into numbers, colours and font settings. Each function returns
// false for a name or value it does not accept and writes its target only on success, so a refused
// value leaves the old setting in place. SetFontProperty builds on the other two and on the name
// tables, whose names match case-sensitively. Plain colours keep red in the lowest byte: clRed is
// 0x0000FF.
constexpr std::pair<const char*, TColor> ColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clNavy", 0x800000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clBlue", 0xFF0000},
    {"clWhite", 0xFFFFFF},
    {"clWindow", static_cast<TColor>(0xFF000005)},
    {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},
    {"clBtnText", static_cast<TColor>(0xFF000012)},
};

constexpr std::pair<const char*, int> CharsetNames[] = {
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", 2},
    {"OEM_CHARSET", 255},
};

constexpr std::pair<const char*, TFontStyles> FontStyleNames[] = {
    {"fsBold", fsBold},
    {"fsItalic", fsItalic},
    {"fsUnderline", fsUnderline},
    {"fsStrikeOut", fsStrikeOut},
};

} // namespace

bool IntegerValue(const TPropertyValue& value, int& number) {
    // The range test comes before the cast, which would otherwise silently change a number too
    // large for int.
    if (value.kind != TPropertyValue::Integer || value.integer < INT_MIN || value.integer > INT_MAX)
        return false;
    number = static_cast<int>(value.integer);
    return true;
}

bool ColorValue(const TPropertyValue& value, TColor& color) {
    if (value.kind == TPropertyValue::Integer) {
        // No range test here, unlike IntegerValue: 4278190095 (0xFF00000F) becomes the negative
        // number that clBtnFace holds.
        color = static_cast<TColor>(value.integer);
        return true;
    }
    if (value.kind != TPropertyValue::Identifier)
        return false;
    for (const auto& [name, named] : ColorNames)
        if (value.text == name) {
            color = named;
            return true;
        }
    return false;
}

bool SetFontProperty(TFont& font, const std::string& name, const TPropertyValue& value) {
    int number = 0;
    if (name == "Name" && value.kind == TPropertyValue::String) {
        font.Name = value.text;
        return true;
    }
    if (name == "Height" && IntegerValue(value, number)) {
        font.Height = number;
        return true;
    }
    if (name == "Size" && IntegerValue(value, number)) {
        // Points at the designer's 96 pixels per inch.
        font.Height = -(number * 96 + 36) / 72;
        return true;
    }
    if (name == "Color")
        return ColorValue(value, font.Color);
    if (name == "Charset") {
        if (IntegerValue(value, number)) {
            font.Charset = number;
            return true;
        }
        if (value.kind != TPropertyValue::Identifier)
            return false;
        for (const auto& [charsetName, code] : CharsetNames)
            if (value.text == charsetName) {
                font.Charset = code;
                return true;
            }
        return false;
    }
    if (name == "Style" && value.kind == TPropertyValue::Set) {
        // Collected apart from the font, so one unknown member refuses the whole set. Bold with
        // underline gives 1 | 4 = 5; an empty set clears every style.
        TFontStyles style = 0;
        for (const std::string& member : value.set) {
            bool known = false;
            for (const auto& [styleName, bit] : FontStyleNames)
                if (member == styleName) {
                    style |= bit;
                    known = true;
                }
            if (!known)
                return false;
        }
        font.Style = style;
        return true;
    }
    return false;
}

} // namespace vcl
