// CompareStringA: byte order, with ASCII letters folded to lower case when
// asked to ignore case, and LCMapStringA's sort keys for that order. They
// sort lists of a million names, so they neither allocate nor ask the locale
// anything.
#include "ascii_case.h"
#include "errors.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t EveryByte = 0x0101010101010101ULL;

inline uint64_t Word(const unsigned char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// The eight bytes of `word` with their ASCII capitals (0x41 to 0x5A) made
// small, all at once: with the top bits cleared, adding 0x3F sets a byte's
// top bit from 'A' up and adding 0x25 from past 'Z', and neither carries
// into the next byte. Bytes from 0x80 up stay as they are.
inline uint64_t FoldWord(uint64_t word) {
    const uint64_t low = word & (0x7F * EveryByte);
    const uint64_t fromA = low + (0x80 - 'A') * EveryByte;
    const uint64_t pastZ = low + (0x80 - 'Z' - 1) * EveryByte;
    const uint64_t capitals = fromA & ~pastZ & ~word & (0x80 * EveryByte);
    return word | (capitals >> 2); // each capital's top bit becomes its 0x20
}

// A word read from memory as a number whose order is that of its bytes.
inline uint64_t InTextOrder(uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(word);
    else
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
        // A word at a time (names share long prefixes, and this decides the
        // order of every sorted listing), then the bytes that are left.
        size_t i = 0;
        for (; i + sizeof(uint64_t) <= common; i += sizeof(uint64_t)) {
            const uint64_t x = Word(a + i);
            const uint64_t y = Word(b + i);
            if (x == y)
                continue;
            const uint64_t foldedX = InTextOrder(FoldWord(x));
            const uint64_t foldedY = InTextOrder(FoldWord(y));
            if (foldedX != foldedY)
                return foldedX < foldedY ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
        }
        for (; i < common; ++i) {
            if (a[i] == b[i])
                continue;
            const int difference = posix::FoldAscii(a[i]) - posix::FoldAscii(b[i]);
            if (difference != 0)
                return Result(difference);
        }
    } else if (common != 0) {
        const int difference = std::memcmp(a, b, common);
        if (difference != 0)
            return Result(difference);
    }
    return Result(size1 < size2 ? -1 : (size1 > size2 ? 1 : 0));
}

// LCMapStringA, as Windows answers it for sort keys (the only mapping here):
//   LCMAP_SORTKEY                      -> the key's length in bytes, its final
//                                         0 counted; keys compared bytewise
//                                         (memcmp) order their texts as
//                                         CompareStringA with the same flags
//                                         does (here: the text's bytes, ASCII
//                                         letters folded with NORM_IGNORECASE,
//                                         then the 0)
//   a destination length of 0          -> the length the key needs
//   a destination too short            -> 0, ERROR_INSUFFICIENT_BUFFER
//   a negative source length           -> the text up to its null
//   a null source, a source length of 0, a negative destination length
//                                      -> 0, ERROR_INVALID_PARAMETER
//   other mappings                     -> Windows maps the case or the kind
//                                         of characters; here 0,
//                                         ERROR_INVALID_FLAGS
int LCMapStringA(LCID locale, DWORD flags, LPCSTR source, int sourceLength, LPSTR destination,
                 int destinationLength) {
    (void)locale;
    if ((flags & ~(LCMAP_SORTKEY | NORM_IGNORECASE | LOCALE_USE_CP_ACP)) != 0 ||
        (flags & LCMAP_SORTKEY) == 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (source == nullptr || sourceLength == 0 || destinationLength < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t size = sourceLength < 0 ? std::strlen(source) : static_cast<size_t>(sourceLength);
    if (size >= static_cast<size_t>(INT_MAX)) { // the key's length would not fit the answer
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t keyLength = size + 1;
    if (destinationLength == 0)
        return static_cast<int>(keyLength);
    if (static_cast<size_t>(destinationLength) < keyLength) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(source);
    auto* key = reinterpret_cast<unsigned char*>(destination);
    if ((flags & NORM_IGNORECASE) != 0) {
        for (size_t i = 0; i < size; ++i)
            key[i] = posix::FoldAscii(text[i]);
    } else {
        std::memcpy(key, text, size);
    }
    key[size] = 0;
    return static_cast<int>(keyLength);
}
