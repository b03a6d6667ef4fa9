// CompareStringA: byte order, with ASCII letters folded to lower case when
// asked to ignore case. It sorts lists of a million names, so it neither
// allocates nor asks the locale anything.
#include "ascii_case.h"
#include "errors.h"

#include <cstdint>
#include <cstring>

namespace {

inline uint64_t Word(const unsigned char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

int Result(int difference) {
    return difference < 0 ? CSTR_LESS_THAN : (difference > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL);
}

} // namespace

// CompareStringA, as Windows answers it, apart from the order itself (byte
// order here, the locale's word sort on Windows; the program needs only a
// stable order and caseless equality):
//   equal texts                        -> CSTR_EQUAL (caseless with
//                                         NORM_IGNORECASE)
//   a length of -1                     -> the text up to its null
//   a length below -1, or a null text  -> 0, ERROR_INVALID_PARAMETER
//   a text that is the start of the other -> it sorts first
int CompareStringA(LCID locale, DWORD flags, LPCSTR text1, int length1, LPCSTR text2, int length2) {
    (void)locale;
    if (length1 < -1 || length2 < -1 || text1 == nullptr || text2 == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t size1 = length1 == -1 ? std::strlen(text1) : static_cast<size_t>(length1);
    const size_t size2 = length2 == -1 ? std::strlen(text2) : static_cast<size_t>(length2);
    const size_t common = size1 < size2 ? size1 : size2;
    const auto* a = reinterpret_cast<const unsigned char*>(text1);
    const auto* b = reinterpret_cast<const unsigned char*>(text2);
    if ((flags & NORM_IGNORECASE) != 0) {
        size_t i = 0;
        while (i < common) {
            // Equal bytes are equal folded too: pass over them a word at a
            // time (sorted paths share long folder prefixes).
            while (i + sizeof(uint64_t) <= common && Word(a + i) == Word(b + i))
                i += sizeof(uint64_t);
            while (i < common && a[i] == b[i])
                ++i;
            if (i == common)
                break;
            const int difference = posix::FoldAscii(a[i]) - posix::FoldAscii(b[i]);
            if (difference != 0)
                return Result(difference);
            ++i;
        }
    } else if (common != 0) {
        const int difference = std::memcmp(a, b, common);
        if (difference != 0)
            return Result(difference);
    }
    return Result(size1 < size2 ? -1 : (size1 > size2 ? 1 : 0));
}
