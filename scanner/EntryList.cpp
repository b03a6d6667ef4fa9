// TEntryList; see EntryList.h.
#include "EntryList.h"

#include "vcl/Classes.h"

#include <algorithm>
#include <bit>
#include <cstring>

void TEntryList::Add(const char* name, std::size_t length, uint32_t attributes, uint32_t sizeLow,
                     const FILETIME& lastWrite, std::string_view extra) {
    const std::size_t extraLength = std::min(extra.size(), MostExtraBytes);
    FNames.append(extra.data(), extraLength);
    FNames.push_back(static_cast<char>(extraLength & 0xff));
    FNames.push_back(static_cast<char>(extraLength >> 8));
    const std::size_t offset = FNames.size();
    FNames.append(name, length);
    const std::size_t keyLength = vcl::AppendListSortKey(FNames, name, length);
    FRecords.push_back({Head(offset + length, keyLength), Place(offset, length, keyLength),
                        attributes, sizeLow, lastWrite});
}

void TEntryList::AddFolder(const char* name, std::size_t length, char delimiter,
                           std::string_view extra) {
    // A name the system shows in UTF-8 may pass MAX_PATH bytes.
    std::string path;
    path.reserve(length + 1);
    path.append(name, length).push_back(delimiter);
    Add(path.data(), path.size(), 0, 0, FILETIME{}, extra);
}

std::string_view TEntryList::Extra(std::size_t index) const {
    const std::size_t offset = FRecords[index].Offset();
    const auto* count = reinterpret_cast<const unsigned char*>(FNames.data() + offset - 2);
    const std::size_t length = count[0] | static_cast<std::size_t>(count[1]) << 8;
    return std::string_view(FNames.data() + offset - 2 - length, length);
}

void TEntryList::Sort() {
    // Room for EightAt past the last key.
    FNames.append(HeadBytes, '\0');
    // Stable, so the last one added is the last of its run; and a merge sort
    // stays within its range whatever the locale's comparison says.
    std::stable_sort(FRecords.begin(), FRecords.end(),
                     [this](const Record& a, const Record& b) { return Compare(a, b) < 0; });
    std::size_t kept = 0;
    for (std::size_t index = 0; index < FRecords.size(); ++index) {
        if (kept > 0 && Compare(FRecords[kept - 1], FRecords[index]) == 0) {
            FRecords[kept - 1] = FRecords[index]; // the same bytes: the later one's word
        } else {
            FRecords[kept++] = FRecords[index];
        }
    }
    FRecords.resize(kept);
}

// 64 bits wide also where std::size_t has 32.
uint64_t TEntryList::Place(std::size_t offset, std::size_t nameLength, std::size_t keyLength) {
    return static_cast<uint64_t>(offset) << (2 * LengthBits) |
           static_cast<uint64_t>(nameLength) << LengthBits | std::min(keyLength, LengthMask);
}

// The key's first bytes, zeros after a shorter key: heads that differ order
// as the keys do.
uint64_t TEntryList::Head(std::size_t keyOffset, std::size_t keyLength) const {
    const auto* key = reinterpret_cast<const unsigned char*>(FNames.data() + keyOffset);
    uint64_t head = 0;
    for (std::size_t index = 0; index < HeadBytes; ++index)
        head = head << 8 | (index < keyLength ? key[index] : 0u);
    return head;
}

// The `length` (1 to 8) bytes at `at` as a number, the first one highest:
// one load where Head takes a byte at a time. The block holds HeadBytes
// more past the last key from Sort on (and those read past `length` count
// as zeros), so the load stays within it.
uint64_t TEntryList::EightAt(std::size_t at, std::size_t length) const {
    uint64_t bytes;
    std::memcpy(&bytes, FNames.data() + at, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little)
        bytes = __builtin_bswap64(bytes);
    return length >= HeadBytes ? bytes : bytes & ~(~uint64_t{0} >> (8 * length));
}

// The list's order: by the keys, a shorter key first where one begins the
// other, and names with equal keys by the list comparison.
int TEntryList::Compare(const Record& a, const Record& b) const {
    if (a.head != b.head)
        return a.head < b.head ? -1 : 1;
    const std::size_t aLength = a.KeyLength();
    const std::size_t bLength = b.KeyLength();
    const std::size_t common = std::min(aLength, bLength);
    if (common > HeadBytes) {
        // Names that share their first eight key bytes (file1234..., as
        // numbered names do) mostly differ in the next eight: those are
        // compared as numbers too, without a call.
        const std::size_t aKey = a.Offset() + a.NameLength();
        const std::size_t bKey = b.Offset() + b.NameLength();
        const std::size_t next = std::min(common - HeadBytes, HeadBytes);
        const uint64_t aNext = EightAt(aKey + HeadBytes, next);
        const uint64_t bNext = EightAt(bKey + HeadBytes, next);
        if (aNext != bNext)
            return aNext < bNext ? -1 : 1;
        if (common > 2 * HeadBytes) {
            const char* names = FNames.data();
            const int order = std::memcmp(names + aKey + 2 * HeadBytes,
                                          names + bKey + 2 * HeadBytes, common - 2 * HeadBytes);
            if (order != 0)
                return order;
        }
    }
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    return vcl::CompareListTexts(FNames.data() + a.Offset(), a.NameLength(),
                                 FNames.data() + b.Offset(), b.NameLength(), true);
}
