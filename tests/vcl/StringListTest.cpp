// The string list: plain and sorted, the duplicate rules, the tie-break on
// letter case, and bulk adding that must equal one add after another.
#include "vcl/Classes.h"
#include "win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Items = std::vector<std::string>;

// Checks vcl::TStringList through its public calls, with TextsOf copying the texts out in index
// order so that a whole list compares with one literal. The first tests add a few items and read
// back places, texts and values; a randomized one then takes one Add after another as the
// reference for AddAll. The last tests hold the order of AppendListSortKey's keys against a sorted
// list, and the keys themselves against LCMapStringA. A new list is unsorted, so tests of order
// call SetSorted first.
Items TextsOf(const vcl::TStringList& list) {
    Items items;
    for (int index = 0; index < list.Count(); ++index)
        items.push_back(list.Strings(index));
    return items;
}

TEST(StringList, UnsortedKeepsAddOrderAndDuplicates) {
    vcl::TStringList list;
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(list.Add("B"), 2);
    EXPECT_EQ(list.Add("b"), 3);
    EXPECT_EQ(TextsOf(list), (Items{"b", "a", "B", "b"}));
    // The search ignores case in an unsorted list too: "A" finds the "a" at 1.
    EXPECT_EQ(list.IndexOf("A"), 1);
    EXPECT_EQ(list.IndexOf("c"), -1);
}

TEST(StringList, SortedOrdersIgnoringCase) {
    vcl::TStringList list;
    list.SetSorted(true);
    list.Add("C.txt");
    list.Add("a.txt");
    list.Add("B.txt");
    // In ASCII the underscore lies between the upper and lower case letters, so comparing
    // upper-cased bytes would put it last, not first.
    list.Add("_x");
    EXPECT_EQ(TextsOf(list), (Items{"_x", "a.txt", "B.txt", "C.txt"}));
    EXPECT_EQ(list.IndexOf("b.TXT"), 2);
    EXPECT_EQ(list.IndexOf("d.txt"), -1);
}

TEST(StringList, AddReturnsTheSortedPlace) {
    vcl::TStringList list;
    list.SetSorted(true);
    EXPECT_EQ(list.Add("m"), 0);
    EXPECT_EQ(list.Add("z"), 1);
    // A returned place holds only until the next insertion: "a" moves "m" to 1 and "z" to 2, then
    // "n" takes 2 and "z" ends at 3.
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add("n"), 2);
    EXPECT_EQ(list.Add("Z"), 3); // the listed duplicate's place
}

TEST(StringList, DuplicateKeepsFirstTextAndTakesLastValue) {
    vcl::TStringList list;
    list.SetSorted(true);
    list.Add("Trace.log", 1);
    list.Add("other", 5);
    list.Add("TRACE.LOG", 2);
    list.Add("trace.log", 3);
    ASSERT_EQ(list.Count(), 2);
    // "other" sorts first, so the merged item is at 1, with the text of its first add and the
    // value 3 of its last.
    EXPECT_EQ(list.Strings(1), "Trace.log");
    EXPECT_EQ(list.Values(1), 3);
    EXPECT_EQ(list.Values(0), 5);
}

TEST(StringList, CaseTieBreakKeepsNamesThatDifferInCase) {
    vcl::TStringList list;
    list.SetSorted(true);
    // Letter case now separates texts that are otherwise equal, so "A.txt" and "a.txt" both stay,
    // and only the second "a.txt" merges, replacing the value 2 with 4. IndexOf turns exact as
    // well: "A.TXT" finds nothing.
    list.SetCaseTieBreak(true);
    list.Add("b.txt", 1);
    list.Add("a.txt", 2);
    list.Add("A.txt", 3);
    list.Add("a.txt", 4);
    EXPECT_EQ(TextsOf(list), (Items{"A.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(list.Values(0), 3);
    EXPECT_EQ(list.Values(1), 4);
    EXPECT_EQ(list.IndexOf("a.txt"), 1);
    EXPECT_EQ(list.IndexOf("A.TXT"), -1);
}

#ifdef _WIN32
// Beyond ASCII the order and the caseless equality are the system's: Latin
// before Cyrillic before Chinese, ё beside е, and either case of a letter
// equal. The texts are read in the ANSI code page (UTF-8 here, as in the
// program); bytes, or the locale's own code page, would give another order.
TEST(StringList, SortedFoldsCaseBeyondAsciiAsTheSystemDoes) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    vcl::TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(vcl::TDuplicates::dupIgnore);
    for (const char* text : {"журнал", "日志", "zebra", "Яблоко", "ЖУРНАЛ", "ёж", "Ärger", "ärger"})
        list.Add(text);
    // Eight adds leave six items: "ЖУРНАЛ" and "ärger" equal a text already listed, and the
    // earlier spelling stays.
    EXPECT_EQ(TextsOf(list), (Items{"Ärger", "zebra", "ёж", "журнал", "Яблоко", "日志"}));
    EXPECT_EQ(list.IndexOf("ЖурнаЛ"), 3);

    list.SetCaseTieBreak(true);
    list.Clear();
    for (const char* text : {"журнал", "ЖУРНАЛ", "журнал"})
        list.Add(text);
    // With the tie-break the two spellings are separate items; only the repeated "журнал" is
    // dropped.
    EXPECT_EQ(list.Count(), 2);
}
#endif

TEST(StringList, DupAcceptKeepsEqualItemsInAddOrder) {
    vcl::TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(vcl::TDuplicates::dupAccept);
    list.Add("b", 1);
    list.Add("B", 2);
    list.Add("a", 3);
    list.Add("b", 4);
    // A new item goes behind the ones equal to it, so the "b" with value 4 lands at 3, after "b"
    // and "B".
    EXPECT_EQ(TextsOf(list), (Items{"a", "b", "B", "b"}));
    EXPECT_EQ(list.Values(3), 4);
}

TEST(StringList, DupErrorRaises) {
    vcl::TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(vcl::TDuplicates::dupError);
    list.Add("a");
    EXPECT_THROW(list.Add("A"), vcl::Exception);
    // The refused text must leave the list as it was.
    EXPECT_EQ(list.Count(), 1);
}

TEST(StringList, SortingAnUnsortedListIsStableAndDropsDuplicates) {
    vcl::TStringList list;
    list.Add("b", 1);
    list.Add("A", 2);
    list.Add("B", 3);
    list.Add("a", 4);
    // Sorting a filled list merges as Add does: "A" keeps its text and takes 4 from "a", and "b"
    // takes 3 from "B". Stability matters, as it decides which text is first and which value last.
    list.SetSorted(true);
    EXPECT_EQ(TextsOf(list), (Items{"A", "b"}));
    EXPECT_EQ(list.Values(0), 4);
    EXPECT_EQ(list.Values(1), 3);
}

TEST(StringList, DeleteAndClear) {
    vcl::TStringList list;
    list.Add("a");
    list.Add("b");
    list.Delete(0);
    EXPECT_EQ(TextsOf(list), (Items{"b"}));
    // One item is left, so 0 is the only valid index.
    EXPECT_THROW(list.Delete(1), vcl::Exception);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// A randomized list with many caseless and exact duplicates.
std::vector<vcl::TStringList::Item> RandomItems(std::mt19937& random, int count) {
    // Six characters and lengths 0 to 4 allow 1 + 6 + 36 + 216 + 1296 = 1555 texts. Each length is
    // equally likely, so the empty text alone makes up about a fifth of the items.
    const std::string letters = "abAB._";
    std::vector<vcl::TStringList::Item> items;
    for (int index = 0; index < count; ++index) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < length; ++i)
            text +=
                letters[std::uniform_int_distribution<std::size_t>(0, letters.size() - 1)(random)];
        // The index as value tells equal texts apart, so a comparison shows which duplicate's
        // value was kept.
        items.push_back({text, static_cast<int64_t>(index)});
    }
    return items;
}

// One combination of settings, applied alike to the sequential and the bulk list.
struct BulkCase {
    bool sorted;
    bool tieBreak;
    vcl::TDuplicates duplicates;
};

class AddAllEqualsSequentialAdd : public testing::TestWithParam<BulkCase> {};

TEST_P(AddAllEqualsSequentialAdd, OnARandomizedList) {
    // The fixed seed repeats the same lists on each run with a given standard library; the
    // distributions may differ between libraries.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20; ++round) {
        // Items already present make AddAll merge into a filled list, not just sort its input.
        const auto before = RandomItems(random, 30);
        const auto items = RandomItems(random, 500);
        vcl::TStringList sequential, bulk;
        for (vcl::TStringList* list : {&sequential, &bulk}) {
            list->SetSorted(GetParam().sorted);
            list->SetCaseTieBreak(GetParam().tieBreak);
            list->SetDuplicates(GetParam().duplicates);
            for (const auto& item : before)
                list->Add(item.text, item.value);
        }
        for (const auto& item : items)
            sequential.Add(item.text, item.value);
        bulk.AddAll(items);
        // The counts must agree before the loop, which uses one list's count to index both.
        ASSERT_EQ(bulk.Count(), sequential.Count());
        for (int index = 0; index < bulk.Count(); ++index) {
            ASSERT_EQ(bulk.Strings(index), sequential.Strings(index)) << index;
            ASSERT_EQ(bulk.Values(index), sequential.Values(index)) << index;
        }
    }
}

// dupError has no row: these items repeat texts, so a sorted list would raise partway through.
INSTANTIATE_TEST_SUITE_P(Settings, AddAllEqualsSequentialAdd,
                         testing::Values(BulkCase{true, false, vcl::TDuplicates::dupIgnore},
                                         BulkCase{true, true, vcl::TDuplicates::dupIgnore},
                                         BulkCase{true, false, vcl::TDuplicates::dupAccept},
                                         BulkCase{true, true, vcl::TDuplicates::dupAccept},
                                         BulkCase{false, false, vcl::TDuplicates::dupIgnore}));

TEST(StringList, AddAllOfALargeFolderGivesSortedDistinctNames) {
    std::vector<vcl::TStringList::Item> items;
    const int count = 200000;
    // Counting down, with numbers of unequal width, hands AddAll names that are out of order.
    for (int index = count - 1; index >= 0; --index)
        items.push_back({"/srv/f" + std::to_string(index) + ".log", index});
    // Equals "/srv/f7.log" but for case and comes last, so it adds no item and only replaces that
    // one's value with -1.
    items.push_back({"/SRV/F7.LOG", -1});
    vcl::TStringList list;
    list.SetSorted(true);
    list.AddAll(std::move(items));
    ASSERT_EQ(list.Count(), count);
    // Strictly rising neighbours prove both the order and that no two texts are equal.
    for (int index = 1; index < list.Count(); ++index)
        ASSERT_LT(list.CompareTexts(list.Strings(index - 1), list.Strings(index)), 0);
    const int seven = list.IndexOf("/srv/f7.log");
    ASSERT_GE(seven, 0);
    EXPECT_EQ(list.Strings(seven), "/srv/f7.log");
    EXPECT_EQ(list.Values(seven), -1);
}

// Sort keys put texts in the sorted list's order, the exact bytes deciding
// only between texts whose keys are equal.
TEST(ListSortKeys, OrderTextsAsTheSortedListDoes) {
    const Items texts = {"trace-0002.log",
                         "Trace-0001.LOG",
                         "trace-0001.log",
                         "a_b",
                         "aXb",
                         "a-b",
                         "a b",
                         "a'b",
                         "x/",
                         "x-y/",
                         "X2",
                         "file10",
                         "file2",
                         "FILE10",
                         "журнал",
                         "ЖУРНАЛ",
                         "Ärger",
                         "ärger",
                         "日志",
                         "zebra"};
    vcl::TStringList list;
    list.SetSorted(true);
    // Without the tie-break pairs such as "file10" and "FILE10" would merge, and the list would
    // hold fewer texts than are keyed below.
    list.SetCaseTieBreak(true);
    for (const std::string& text : texts)
        list.Add(text);

    // The block starts filled to show that keys are appended: the returned length must be exactly
    // its growth, and these 17 bytes must survive.
    std::string block = "some bytes before";
    struct Keyed {
        std::string text;
        std::string key;
    };
    std::vector<Keyed> keyed;
    for (const std::string& text : texts) {
        const std::size_t before = block.size();
        const std::size_t length = vcl::AppendListSortKey(block, text.data(), text.size());
        ASSERT_GT(length, 0u) << text;
        ASSERT_EQ(block.size(), before + length);
        keyed.push_back({text, block.substr(before)});
    }
    EXPECT_EQ(block.substr(0, 17), "some bytes before");
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        // std::string compares its characters as unsigned bytes, which is the order sort keys are
        // made for.
        if (a.key != b.key)
            return a.key < b.key;
        // Reached for texts that differ only in case, whose keys are equal; the final `true` asks
        // for the tie-break, as the list does.
        return vcl::CompareListTexts(a.text.data(), a.text.size(), b.text.data(), b.text.size(),
                                     true) < 0;
    });
    Items byKeys;
    for (const Keyed& item : keyed)
        byKeys.push_back(item.text);
    EXPECT_EQ(byKeys, TextsOf(list));
}

TEST(ListSortKeys, AKeyOfAnyLengthIsTheSystemsKey) {
    // Marks with weights of their own make a key far longer than its text.
    for (const std::string& text : {std::string("a"), std::string(200, '-'),
                                    std::string(250, 'x') + "'" + std::string(8, '-')}) {
        constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE | LOCALE_USE_CP_ACP;
        // A call with no buffer returns the size needed, which for a sort key is in bytes and
        // includes its final zero.
        const int needed = LCMapStringA(LOCALE_USER_DEFAULT, flags, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
        ASSERT_GT(needed, 0);
        std::string expected(static_cast<std::size_t>(needed), '\0');
        ASSERT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, flags, text.data(),
                               static_cast<int>(text.size()), expected.data(), needed),
                  needed);
        std::string block;
        EXPECT_EQ(vcl::AppendListSortKey(block, text.data(), text.size()), expected.size());
        EXPECT_EQ(block, expected) << text.size() << " bytes of text";
    }
    std::string block = "kept";
    // An empty text yields length 0 and adds nothing to the block.
    EXPECT_EQ(vcl::AppendListSortKey(block, "", 0), 0u);
    EXPECT_EQ(block, "kept");
}

} // namespace
