// The reading of the age; see AgeReading.h.
#include "AgeReading.h"

#include "vcl/SysUtils.h"

#include <cmath>
#include <optional>

namespace {

// The age's whole number by the number rules, or nothing.
std::optional<int32_t> WholeNumber(const std::string& text) {
    try {
        return vcl::StrToInt(text);
    } catch (const vcl::EConvertError&) {
        return std::nullopt;
    }
}

} // namespace

TAgeReading ReadAge(const std::string& age, TDateStamp now) {
    TAgeReading reading;
    if (const std::optional<int32_t> days = WholeNumber(age)) {
        const auto today = static_cast<int64_t>(std::trunc(now));
        reading.cutOff = static_cast<TDateStamp>(today - static_cast<int64_t>(*days));
        reading.cutOffSet = true;
        reading.usable = true;
        reading.label = "older than " + vcl::IntToStr(*days) + " days";
        return reading;
    }
    // The M is looked for in the upper-cased text, the number read from the
    // text as given.
    if (!EndsWith("M", vcl::UpperCase(age)))
        return reading;
    const std::optional<int32_t> minutes = WholeNumber(age.substr(0, age.size() - 1));
    if (!minutes)
        return reading;
    reading.label = "older than " + vcl::IntToStr(*minutes) + " minutes";
    if (*minutes > 0) {
        reading.cutOff = now - *minutes / 1440.0;
        reading.cutOffSet = true;
        reading.usable = true;
    }
    return reading;
}
