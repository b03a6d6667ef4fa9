// The start folder made plain; see StartFolder.h.
#include "StartFolder.h"

#include "win32.h"

#include <vector>

namespace {

bool IsDelimiter(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The length in bytes of the character at `index`: 2 for the lead byte of a
// double-byte character (never on Linux).
std::size_t CharacterLength(const std::string& text, std::size_t index, unsigned codePage) {
#ifdef _WIN32
    if (index + 1 < text.size() &&
        IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[index])) != FALSE)
        return 2;
#else
    (void)text;
    (void)index;
    (void)codePage;
#endif
    return 1;
}

// A component and the delimiter written after it ('\0' at the end).
struct Component {
    std::string name;
    char delimiter = '\0';
};

// Reads the components from `index` on: a run of delimiters counts as the
// first of them, an empty component is none.
std::vector<Component> ComponentsFrom(const std::string& text, std::size_t index,
                                      unsigned codePage) {
    std::vector<Component> components;
    Component current;
    while (index < text.size()) {
        const std::size_t length = CharacterLength(text, index, codePage);
        if (length == 1 && IsDelimiter(text[index])) {
            if (!current.name.empty()) {
                current.delimiter = text[index];
                components.push_back(current);
                current = Component();
            }
            ++index;
            continue;
        }
        current.name.append(text, index, length);
        index += length;
    }
    if (!current.name.empty())
        components.push_back(current);
    return components;
}

#ifdef _WIN32
// The index after the component that starts at `index` and its delimiters,
// or text.size() when it is the last.
std::size_t AfterComponent(const std::string& text, std::size_t index, unsigned codePage) {
    while (index < text.size() && !IsDelimiter(text[index]))
        index += CharacterLength(text, index, codePage);
    while (index < text.size() && IsDelimiter(text[index]))
        ++index;
    return index;
}

bool SameLetters(const std::string& text, std::size_t index, const char* word) {
    for (std::size_t offset = 0; word[offset] != '\0'; ++offset) {
        if (index + offset >= text.size())
            return false;
        char c = text[index + offset];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[offset])
            return false;
    }
    return true;
}
#endif

// How long the root at the front of `text` is, and whether it is one that
// ".." cannot climb above (an absolute root; not a drive alone, as in
// C:..\x, which is relative to that drive's current folder).
std::size_t RootLength(const std::string& text, unsigned codePage, bool& absolute) {
    absolute = false;
    if (text.empty())
        return 0;
#ifdef _WIN32
    if (text.size() >= 2 && IsDelimiter(text[0]) && IsDelimiter(text[1])) {
        absolute = true;
        // \\?\ and \\.\: the prefix, then the volume (C:, Volume{...}) or
        // UNC\server\share.
        if (text.size() >= 4 && (text[2] == '?' || text[2] == '.') && IsDelimiter(text[3])) {
            std::size_t index = AfterComponent(text, 4, codePage);
            if (SameLetters(text, 4, "UNC") && (text.size() == 7 || IsDelimiter(text[7])))
                index = AfterComponent(text, AfterComponent(text, index, codePage), codePage);
            return index;
        }
        // \\server\share
        return AfterComponent(text, AfterComponent(text, 2, codePage), codePage);
    }
    if (text.size() >= 2 && text[1] == ':' && CharacterLength(text, 0, codePage) == 1) {
        absolute = text.size() >= 3 && IsDelimiter(text[2]);
        return absolute ? 3 : 2;
    }
#else
    (void)codePage;
#endif
    if (IsDelimiter(text[0])) {
        absolute = true;
        return 1;
    }
    return 0;
}

// The root as the plain form writes it: a run of delimiters in it counts as
// its first, as between components, except the two that open \\server and
// \\?\.
std::string PlainRoot(const std::string& text, std::size_t length, unsigned codePage) {
    std::string root;
    bool afterDelimiter = false;
    std::size_t index = 0;
    while (index < length) {
        const std::size_t characterLength = CharacterLength(text, index, codePage);
        const bool delimiter = characterLength == 1 && IsDelimiter(text[index]);
        if (!(delimiter && afterDelimiter && index >= 2))
            root.append(text, index, characterLength);
        afterDelimiter = delimiter;
        index += characterLength;
    }
    return root;
}

} // namespace

std::string PlainFolder(const std::string& folder, unsigned codePage) {
    bool absolute = false;
    const std::size_t rootLength = RootLength(folder, codePage, absolute);
    const std::string root = PlainRoot(folder, rootLength, codePage);
    // Delimiters after the root belong to it.
    std::size_t index = rootLength;
    while (index < folder.size() && IsDelimiter(folder[index]))
        ++index;

    std::vector<Component> kept;
    for (const Component& component : ComponentsFrom(folder, index, codePage)) {
        // Only the last component has no delimiter after it, so the one
        // before a "." always keeps its own.
        if (component.name == ".")
            continue;
#ifdef _WIN32
        if (component.name == "..") {
            if (!kept.empty() && kept.back().name != "..") {
                kept.pop_back();
                continue;
            }
            if (absolute)
                continue;
        }
#endif
        kept.push_back(component);
    }

    std::string plain = root;
    for (std::size_t number = 0; number < kept.size(); ++number) {
        plain += kept[number].name;
        if (kept[number].delimiter != '\0')
            plain += kept[number].delimiter;
    }
    if (plain.empty() && !folder.empty())
        return ".";
    return plain;
}
