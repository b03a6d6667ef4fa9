// The string list: plain or sorted by the locale's caseless order, with the
// duplicate rules of the sorted list and the comma-text form of a list.
#include "Classes.h"

#include "../win32.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace vcl {

namespace {

int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Control characters and the space count as blanks; bytes from 128 up do not.
bool IsBlank(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool NeedsQuotes(const std::string& text) {
    for (char c : text)
        if (IsBlank(c) || c == '"' || c == ',')
            return true;
    return false;
}

// The list's order on raw texts: the locale's caseless comparison, with the
// exact bytes deciding a tie when asked. The texts are read in the ANSI code
// page, the one the file names come in, not in the locale's own code page:
// the two differ where the system's code page is not the user's (and always
// when the program runs in UTF-8), and reading a name in the wrong one
// leaves its non-ASCII letters unfolded.
int CompareRaw(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
               bool caseTieBreak) {
    const int answer = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | LOCALE_USE_CP_ACP, a,
                                      static_cast<int>(aLength), b, static_cast<int>(bLength));
    int order;
    if (answer == CSTR_LESS_THAN)
        order = -1;
    else if (answer == CSTR_GREATER_THAN)
        order = 1;
    else if (answer == CSTR_EQUAL)
        order = 0;
    else
        order = 2; // the comparison failed: fall back to bytes
    if (order == 2 || (order == 0 && caseTieBreak))
        order = Sign(std::string_view(a, aLength).compare(std::string_view(b, bLength)));
    return order;
}

} // namespace

int CompareListTexts(const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                     bool caseTieBreak) {
    return CompareRaw(a, aLength, b, bLength, caseTieBreak);
}

std::size_t AppendListSortKey(std::string& block, const char* text, std::size_t length) {
    // The same flags as CompareRaw, so that the keys order as it does.
    constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE | LOCALE_USE_CP_ACP;
    if (length > static_cast<std::size_t>(INT_MAX / 4))
        return 0;
    const int textLength = static_cast<int>(length);
    const std::size_t start = block.size();
    // Room for the key of most names in one call: a Windows key has two or
    // three bytes per letter and a few more at its end, but no fixed length;
    // a longer one is asked for its length and made in a second call.
    int room = textLength * 2 + 16;
    block.resize(start + static_cast<std::size_t>(room));
    int written =
        LCMapStringA(LOCALE_USER_DEFAULT, flags, text, textLength, block.data() + start, room);
    if (written == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        room = LCMapStringA(LOCALE_USER_DEFAULT, flags, text, textLength, nullptr, 0);
        if (room > 0) {
            block.resize(start + static_cast<std::size_t>(room));
            written = LCMapStringA(LOCALE_USER_DEFAULT, flags, text, textLength,
                                   block.data() + start, room);
        }
    }
    block.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
    return block.size() - start;
}

int TStringList::CompareTexts(const std::string& a, const std::string& b) const {
    return CompareRaw(a.data(), a.size(), b.data(), b.size(), FCaseTieBreak);
}

int TStringList::FindSorted(const std::string& text, bool& found) const {
    // The first item not less than `text`.
    int low = 0, high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (CompareTexts(FItems[middle].text, text) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    found = low < Count() && CompareTexts(FItems[low].text, text) == 0;
    return low;
}

int TStringList::Add(const std::string& text, int64_t value) {
    if (!FSorted) {
        FItems.push_back(Item{text, value});
        return Count() - 1;
    }
    bool found = false;
    int index = FindSorted(text, found);
    if (found) {
        switch (FDuplicates) {
        case TDuplicates::dupIgnore:
            FItems[index].value = value;
            return index;
        case TDuplicates::dupError:
            throw Exception("String list does not allow duplicates");
        case TDuplicates::dupAccept:
            // After the equal ones, so that equal items keep the order added.
            while (index < Count() && CompareTexts(FItems[index].text, text) == 0)
                ++index;
            break;
        }
    }
    FItems.insert(FItems.begin() + index, Item{text, value});
    return index;
}

void TStringList::SortAndMerge() {
    // The texts are copied, in list order, into one block and sorted through
    // small keys: comparing texts scattered over the heap in random order
    // costs a cache miss per comparison, which dominates a million items.
    struct Key {
        std::size_t offset;
        uint32_t length;
        uint32_t index;
    };
    const std::size_t count = FItems.size();
    if (count < 2)
        return;
    std::string block;
    std::size_t total = 0;
    for (const Item& item : FItems)
        total += item.text.size();
    block.reserve(total);
    std::vector<Key> keys;
    keys.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        keys.push_back({block.size(), static_cast<uint32_t>(FItems[index].text.size()),
                        static_cast<uint32_t>(index)});
        block += FItems[index].text;
    }
    const char* texts = block.data();
    const bool tieBreak = FCaseTieBreak;
    auto compare = [texts, tieBreak](const Key& a, const Key& b) {
        return CompareRaw(texts + a.offset, a.length, texts + b.offset, b.length, tieBreak);
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&compare](const Key& a, const Key& b) { return compare(a, b) < 0; });

    // One key for each run of equal texts: the first text, the last value.
    if (FDuplicates == TDuplicates::dupIgnore) {
        std::size_t kept = 0;
        for (std::size_t index = 0; index < count; ++index) {
            if (kept > 0 && compare(keys[kept - 1], keys[index]) == 0)
                FItems[keys[kept - 1].index].value = FItems[keys[index].index].value;
            else
                keys[kept++] = keys[index];
        }
        keys.resize(kept);
    }
    std::string().swap(block);

    std::vector<Item> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys)
        sorted.push_back(std::move(FItems[key.index]));
    FItems = std::move(sorted);
}

void TStringList::AddAll(std::vector<Item> items) {
    if (!FSorted || FDuplicates == TDuplicates::dupError) {
        // Unsorted: plain appending. A list that refuses duplicates must stop
        // at the first one, exactly where sequential adds would.
        if (!FSorted) {
            FItems.reserve(FItems.size() + items.size());
            for (Item& item : items)
                FItems.push_back(std::move(item));
        } else {
            for (Item& item : items)
                Add(item.text, item.value);
        }
        return;
    }
    // The listed items are sorted and distinct and come first, so a stable
    // sort keeps each of them ahead of the new items equal to it.
    FItems.reserve(FItems.size() + items.size());
    for (Item& item : items)
        FItems.push_back(std::move(item));
    SortAndMerge();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const std::string& text) const {
    if (FSorted) {
        bool found = false;
        const int index = FindSorted(text, found);
        return found ? index : -1;
    }
    for (int index = 0; index < Count(); ++index)
        if (CompareTexts(FItems[index].text, text) == 0)
            return index;
    return -1;
}

void TStringList::SetSorted(bool sorted) {
    if (sorted && !FSorted) {
        FSorted = true;
        SortAndMerge();
    }
    FSorted = sorted;
}

std::string TStringList::CommaText() const {
    if (Count() == 1 && FItems[0].text.empty())
        return "\"\"";
    std::string result;
    for (int index = 0; index < Count(); ++index) {
        if (index > 0)
            result += ',';
        const std::string& text = FItems[index].text;
        if (!NeedsQuotes(text)) {
            result += text;
            continue;
        }
        result += '"';
        for (char c : text) {
            if (c == '"')
                result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

void TStringList::SetCommaText(const std::string& text) {
    Clear();
    const std::size_t length = text.size();
    std::size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < length && IsBlank(text[pos]))
            ++pos;
    };
    skipBlanks();
    while (pos < length) {
        std::string item;
        if (text[pos] == '"') {
            ++pos;
            // An unclosed quote runs to the end of the text.
            while (pos < length) {
                if (text[pos] == '"') {
                    if (pos + 1 < length && text[pos + 1] == '"') {
                        item += '"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text[pos++];
            }
        } else {
            const std::size_t start = pos;
            while (pos < length && !IsBlank(text[pos]) && text[pos] != ',')
                ++pos;
            item = text.substr(start, pos - start);
        }
        Add(item);
        skipBlanks();
        if (pos < length && text[pos] == ',') {
            ++pos;
            skipBlanks();
        }
    }
}

} // namespace vcl
