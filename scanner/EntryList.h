// TEntryList: the entries of one folder that the tree scanner reports, in
// the order of a sorted string list, held compactly: their names in one
// block and a small record each.
#pragma once

#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The order is that of a sorted string list that ignores case but tells
// names apart by their exact bytes where the file system does.
//
// Each name is followed in the block by its sort key, and a record carries
// the key's first eight bytes as a number. Most comparisons of a sort are
// settled by those numbers alone, without touching the block; the rest by
// the keys; only names whose keys are equal (the same name in another case,
// or twice) need the list comparison itself. A comparison of two names by
// the system costs some hundred instructions, and a sort of n names makes
// n log n of them, where the keys cost one call per name.
//
// Entries are added in any order; Name and the other readers follow the
// order only once Sort has run after the last Add.
class TEntryList {
  public:
    // Adds a name shorter than MAX_PATH with what its listing said of it,
    // and `extra`: up to MostExtraBytes that the list keeps with the entry
    // for its owner, unread (the walk keeps a folder's identity there, and
    // the name as the system gives it where that is not the name shown).
    static constexpr std::size_t MostExtraBytes = 1024;
    void Add(const char* name, std::size_t length, uint32_t attributes, uint32_t sizeLow,
             const FILETIME& lastWrite, std::string_view extra = {});
    // Adds `name` with a final `delimiter`: folders sort as their paths do.
    void AddFolder(const char* name, std::size_t length, char delimiter,
                   std::string_view extra = {});

    // Sorts the entries; of byte-identical names one stays, with what the
    // one added last said of it.
    void Sort();

    std::size_t Count() const { return FRecords.size(); }
    std::string_view Name(std::size_t index) const {
        const Record& record = FRecords[index];
        return std::string_view(FNames.data() + record.Offset(), record.NameLength());
    }
    // The bytes added with the entry.
    std::string_view Extra(std::size_t index) const;
    uint32_t Attributes(std::size_t index) const { return FRecords[index].attributes; }
    uint32_t SizeLow(std::size_t index) const { return FRecords[index].sizeLow; }
    const FILETIME& LastWrite(std::size_t index) const { return FRecords[index].lastWrite; }

  private:
    // In the block, an entry is its extra bytes, their count in two bytes,
    // its name (where the record's offset points) and its sort key. Names
    // are shorter than MAX_PATH, with room to spare in 12 bits; a key
    // longer than 12 bits allow is kept only in part, and names whose kept
    // parts are equal go to the list comparison. 40 bits of offset hold a
    // block of a terabyte.
    static constexpr unsigned LengthBits = 12;
    static constexpr std::size_t LengthMask = (std::size_t{1} << LengthBits) - 1;
    static constexpr std::size_t HeadBytes = 8;
    struct Record {
        uint64_t head;  // the first bytes of the key, the first one highest
        uint64_t place; // offset in the block, the name's length, the key's length
        uint32_t attributes;
        uint32_t sizeLow;
        FILETIME lastWrite;
        std::size_t Offset() const { return static_cast<std::size_t>(place >> (2 * LengthBits)); }
        std::size_t NameLength() const {
            return static_cast<std::size_t>(place >> LengthBits) & LengthMask;
        }
        std::size_t KeyLength() const { return static_cast<std::size_t>(place) & LengthMask; }
    };
    static uint64_t Place(std::size_t offset, std::size_t nameLength, std::size_t keyLength);
    uint64_t Head(std::size_t keyOffset, std::size_t keyLength) const;
    uint64_t EightAt(std::size_t at, std::size_t length) const;
    int Compare(const Record& a, const Record& b) const;

    std::string FNames;
    std::vector<Record> FRecords;
};
