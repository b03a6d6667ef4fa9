// Tests of the sorted entry list of a folder: the order of a sorted string
// list, one entry for byte-identical names with the later one's data, names
// that differ only in case both kept, and keys past the head that a record
// holds.
#include "EntryList.h"
#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

FILETIME Time(uint32_t low) {
    FILETIME time{};
    time.dwLowDateTime = low;
    time.dwHighDateTime = 7;
    return time;
}

void AddAll(TEntryList& list, const Names& names) {
    for (std::size_t index = 0; index < names.size(); ++index)
        list.Add(names[index].data(), names[index].size(), 0, static_cast<uint32_t>(index),
                 Time(static_cast<uint32_t>(index)));
}

Names NamesOf(const TEntryList& list) {
    Names names;
    for (std::size_t index = 0; index < list.Count(); ++index)
        names.emplace_back(list.Name(index));
    return names;
}

// The order the list owes: that of a sorted string list that breaks ties by
// the exact bytes.
Names ListOrder(Names names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return vcl::CompareListTexts(a.data(), a.size(), b.data(), b.size(), true) < 0;
    });
    return names;
}

// Sorted, the list holds each of `names` once, in the list's order.
void ExpectSortedOnceEach(const Names& names) {
    TEntryList list;
    AddAll(list, names);
    list.Sort();
    Names expected = ListOrder(names);
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(NamesOf(list), expected);
}

TEST(EntryList, SortsIgnoringCase) {
    TEntryList list;
    AddAll(list, {"c.log", "B.log", "a.log", "A.LOG2", "b.txt"});
    list.Sort();
    EXPECT_EQ(NamesOf(list), (Names{"a.log", "A.LOG2", "B.log", "b.txt", "c.log"}));
}

TEST(EntryList, NamesEqualButForCaseAreBothKept) {
    const Names names = {"readme", "README", "ReadMe", "other"};
    TEntryList list;
    AddAll(list, names);
    list.Sort();
    EXPECT_EQ(NamesOf(list), ListOrder(names));
    EXPECT_EQ(list.Count(), 4u);
}

// A file found twice stays once, with what was said of it last.
TEST(EntryList, ByteIdenticalNamesKeepTheLaterEntrysData) {
    TEntryList list;
    list.Add("x.log", 5, FILE_ATTRIBUTE_ARCHIVE, 1, Time(10));
    list.Add("a.log", 5, 0, 2, Time(20));
    list.Add("X.log", 5, 0, 3, Time(30));
    list.Add("x.log", 5, FILE_ATTRIBUTE_READONLY, 4, Time(40));
    list.Sort();
    ASSERT_EQ(NamesOf(list), ListOrder({"a.log", "x.log", "X.log"}));
    for (std::size_t index = 0; index < list.Count(); ++index) {
        if (list.Name(index) != "x.log")
            continue;
        EXPECT_EQ(list.SizeLow(index), 4u);
        EXPECT_EQ(list.Attributes(index), static_cast<uint32_t>(FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(list.LastWrite(index).dwLowDateTime, 40u);
        EXPECT_EQ(list.LastWrite(index).dwHighDateTime, 7u);
    }
}

// Names alike in their first letters are told apart past the head of their
// keys: by the rest of the key, by length where one begins the other.
TEST(EntryList, KeysLongerThanTheHeadOrderByTheirWholeLength) {
    const Names names = {"common-prefix-2.log",
                         "common-prefix-10.log",
                         "Common-Prefix-1.log",
                         "common-prefix",
                         "common-prefix-1.log.old",
                         "common-prefix-1.log",
                         "commo",
                         std::string(200, 'z'),
                         std::string(199, 'z') + "Y"};
    TEntryList list;
    AddAll(list, names);
    list.Sort();
    EXPECT_EQ(NamesOf(list), ListOrder(names));
}

TEST(EntryList, FoldersSortAsTheirPaths) {
    TEntryList list;
    for (const std::string name : {"a b", "a", "a-b", "A"})
        list.AddFolder(name.data(), name.size(), '/');
    list.Sort();
    EXPECT_EQ(NamesOf(list), ListOrder({"a b/", "a/", "a-b/", "A/"}));
    for (std::size_t index = 0; index < list.Count(); ++index)
        EXPECT_EQ(list.SizeLow(index), 0u);
}

// Many names from a small alphabet: long runs of equal heads and keys.
TEST(EntryList, ManyNamesInTheListsOrder) {
    std::mt19937 random(21);
    const std::string letters = "aAbB.-_1";
    Names names;
    for (int count = 0; count < 3000; ++count) {
        std::string name(1 + random() % 14, ' ');
        for (char& c : name)
            c = letters[random() % letters.size()];
        names.push_back(name);
    }
    ExpectSortedOnceEach(names);
}

// Numbered names, as a log folder holds: most pairs share their first eight
// key bytes and many the first sixteen, so their order is settled past the
// head, in the next eight bytes or beyond them.
TEST(EntryList, NumberedNamesInTheListsOrder) {
    std::mt19937 random(7);
    Names names;
    for (int count = 0; count < 3000; ++count) {
        std::string number = std::to_string(random() % 100000);
        if (count % 3 == 0)
            number = std::to_string(random()) + std::to_string(random() % 1000);
        const char* const tails[] = {".log", ".LOG", ".log.1", "", "-a.log"};
        names.push_back((count % 2 ? "file" : "File") + number + tails[random() % 5]);
    }
    ExpectSortedOnceEach(names);
}

} // namespace
