// GetACP from the character set of the user's locale.
#include "code_page.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>

namespace {

// Upper case, without '-', '_', ' ' and '.', so that spellings meet.
std::string Canonical(const std::string& name) {
    std::string result;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ' || c == '.')
            continue;
        result += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return result;
}

// The number that follows `prefix` in `name` when nothing but digits follows.
bool NumberAfter(const std::string& name, const std::string& prefix, UINT& number) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = static_cast<UINT>(std::strtoul(digits.c_str(), nullptr, 10));
    return true;
}

struct Known {
    const char* name; // canonical form
    UINT codePage;
};

constexpr Known KnownCharsets[] = {
    {"UTF8", 65001},     {"ANSIX341968", 20127}, {"ASCII", 20127},     {"USASCII", 20127},
    {"SHIFTJIS", 932},   {"SJIS", 932},          {"MSKANJI", 932},     {"GBK", 936},
    {"GB2312", 936},     {"GB18030", 936},       {"EUCCN", 936},       {"BIG5", 950},
    {"BIG5HKSCS", 950},  {"EUCKR", 51949},       {"EUCJP", 20932},     {"EUCTW", 51950},
    {"KOI8R", 20866},    {"KOI8U", 21866},       {"TIS620", 874},      {"ISO885911", 874},
    {"ISO88591", 28591}, {"LATIN1", 28591},      {"ISO885915", 28605},
};

} // namespace

namespace posix {

UINT CodePageForCharset(const std::string& charset) {
    const std::string name = Canonical(charset);
    for (const Known& known : KnownCharsets)
        if (name == known.name)
            return known.codePage;
    UINT number = 0;
    // ISO-8859-n: 28590 + n (28591 Latin-1 ... 28605 Latin-9).
    if (NumberAfter(name, "ISO8859", number) && number >= 1 && number <= 16)
        return 28590 + number;
    if (NumberAfter(name, "WINDOWS", number) || NumberAfter(name, "CP", number) ||
        NumberAfter(name, "IBM", number) || NumberAfter(name, "MS", number))
        return number != 0 ? number : 20127;
    return 20127;
}

} // namespace posix

// GetACP, as Windows answers it: the ANSI code page, fixed for the process's
// life (read once from the user's locale; 65001 for UTF-8, 20127 for plain
// ASCII and for a character set that has no code page).
UINT GetACP() {
    static const UINT codePage = [] {
        // Read the user's character set without leaving the process in the
        // user's locale: the program's own text handling stays in "C".
        const char* previous = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = previous != nullptr ? previous : "C";
        std::string charset = "ANSI_X3.4-1968";
        if (std::setlocale(LC_CTYPE, "") != nullptr)
            charset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, saved.c_str());
        return posix::CodePageForCharset(charset);
    }();
    return codePage;
}
