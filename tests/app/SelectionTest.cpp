// The selection rules from tables of files as values: no file system, no
// window, the same tables on both systems. The program links the rules alone.
#include "Selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint64_t TicksPerMillisecond = 10000;
constexpr uint64_t TicksPerDay = 86400000 * TicksPerMillisecond;

// Days from 1601-01-01 to the given day of the proleptic Gregorian calendar.
int64_t DaysFrom1601(int64_t year, int64_t month, int64_t day) {
    // Counted from a March year, so that the leap day ends it.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = year / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t fromMarch0000 = era * 146097 + dayOfEra;
    return fromMarch0000 - 584694; // 1601-01-01 is day 584694 from 0000-03-01
}

uint64_t TicksAt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int millisecond = 0) {
    const uint64_t days = static_cast<uint64_t>(DaysFrom1601(year, month, day));
    const uint64_t milliseconds =
        ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    return days * TicksPerDay + milliseconds * TicksPerMillisecond;
}

FILETIME Time(uint64_t ticks) {
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The cut-off of the tables: 2026-12-11 12:00 UTC, as a date stamp.
const TDateStamp CutOff = static_cast<double>(DaysFrom1601(2026, 12, 11) - 109205) + 0.5;
const uint64_t AtCutOff = TicksAt(2026, 12, 11, 12);
const uint64_t Old = TicksAt(2026, 11, 1);
const uint64_t Young = TicksAt(2026, 12, 17);

// An ordinary file, read, with all three of its times `ticks`.
TFileCandidate File(uint64_t ticks, uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE) {
    TFileCandidate file;
    file.attributes = attributes;
    file.size = 1;
    file.lastWrite = file.creation = file.lastAccess = Time(ticks);
    file.creationKnown = true;
    return file;
}

TSelectionRules Rules(TDecidingTime decidingTime = TDecidingTime::Modified, uint32_t keepNewest = 0,
                      TDateStamp cutOff = CutOff) {
    TSelectionRules rules;
    rules.cutOff = cutOff;
    rules.decidingTime = decidingTime;
    rules.keepNewest = keepNewest;
    return rules;
}

const char* VerdictName(TVerdict verdict) {
    switch (verdict) {
    case TVerdict::Delete:
        return "Delete";
    case TVerdict::KeepYoung:
        return "KeepYoung";
    case TVerdict::KeepReadOnly:
        return "KeepReadOnly";
    case TVerdict::KeepHidden:
        return "KeepHidden";
    case TVerdict::KeepNewest:
        return "KeepNewest";
    case TVerdict::KeepNoDate:
        return "KeepNoDate";
    case TVerdict::KeepTimeUnread:
        return "KeepTimeUnread";
    }
    return "?";
}

// Every verdict of a folder, each file decided by a TSelection of its own
// and all of them by one in the order given.
std::vector<TVerdict> DecideAll(const TSelectionRules& rules,
                                const std::vector<TFileCandidate>& files,
                                const std::vector<std::size_t>& order) {
    TSelection selection(rules);
    std::vector<TVerdict> verdicts(files.size(), TVerdict::Delete);
    for (const std::size_t index : order)
        verdicts[index] = selection.Decide(7, files, index);
    return verdicts;
}

std::string Names(const std::vector<TVerdict>& verdicts) {
    std::string text;
    for (const TVerdict verdict : verdicts)
        text += std::string(text.empty() ? "" : " ") + VerdictName(verdict);
    return text;
}

} // namespace

void PrintTo(TVerdict verdict, std::ostream* out) {
    *out << VerdictName(verdict);
}

// One file alone: every reason for keeping it, the edges of the cut-off and
// of the calendar, and the three times that may decide.
struct OneFileCase {
    const char* what;
    TFileCandidate file;
    TSelectionRules rules;
    TVerdict expected;
};

class OneFile : public ::testing::TestWithParam<OneFileCase> {};

TEST_P(OneFile, HasItsVerdict) {
    const OneFileCase& row = GetParam();
    TSelection selection(row.rules);
    const std::vector<TFileCandidate> folder = {row.file};
    EXPECT_EQ(selection.Decide(1, folder, 0), row.expected);
    // Alone in its folder, the file is decided alike on a fresh look.
    EXPECT_EQ(selection.DecideAgain(row.file), row.expected);
}

namespace {

TFileCandidate WithTimes(uint64_t lastWrite, uint64_t creation, uint64_t lastAccess,
                         bool creationKnown = true) {
    TFileCandidate file = File(0);
    file.lastWrite = Time(lastWrite);
    file.creation = creationKnown ? Time(creation) : FILETIME{};
    file.lastAccess = Time(lastAccess);
    file.creationKnown = creationKnown;
    return file;
}

TFileCandidate LookFailed(DWORD error) {
    TFileCandidate file;
    file.lookError = error;
    return file;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Selection, OneFile,
    ::testing::Values(
        OneFileCase{"old", File(Old), Rules(), TVerdict::Delete},
        OneFileCase{"young", File(Young), Rules(), TVerdict::KeepYoung},
        OneFileCase{"at the cut-off", File(AtCutOff), Rules(), TVerdict::KeepYoung},
        OneFileCase{"a millisecond before", File(AtCutOff - TicksPerMillisecond), Rules(),
                    TVerdict::Delete},
        OneFileCase{"a tick before", File(AtCutOff - 1), Rules(), TVerdict::Delete},
        OneFileCase{"old read-only", File(Old, FILE_ATTRIBUTE_READONLY), Rules(),
                    TVerdict::KeepReadOnly},
        OneFileCase{"young read-only", File(Young, FILE_ATTRIBUTE_READONLY), Rules(),
                    TVerdict::KeepYoung},
        OneFileCase{"old hidden", File(Old, FILE_ATTRIBUTE_HIDDEN), Rules(),
                    TVerdict::KeepHidden},
        OneFileCase{"old hidden read-only",
                    File(Old, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), Rules(),
                    TVerdict::KeepHidden},
        OneFileCase{"young hidden", File(Young, FILE_ATTRIBUTE_HIDDEN), Rules(),
                    TVerdict::KeepHidden},
        OneFileCase{"look refused", LookFailed(ERROR_ACCESS_DENIED), Rules(),
                    TVerdict::KeepTimeUnread},
        OneFileCase{"gone since listed", LookFailed(ERROR_FILE_NOT_FOUND), Rules(),
                    TVerdict::KeepTimeUnread},
        // Day 0, 1899-12-30 00:00, is what a failed look-up once gave.
        OneFileCase{"day 0", File(TicksAt(1899, 12, 30)), Rules(), TVerdict::KeepNoDate},
        OneFileCase{"day 0 and a millisecond", File(TicksAt(1899, 12, 30, 0, 0, 0, 1)), Rules(),
                    TVerdict::Delete},
        // Before day 0 the calendar subtracts the part of the day: noon of
        // 29 December is -1.5, its midnight -1.
        OneFileCase{"before 1899", File(TicksAt(1899, 12, 29, 12)), Rules(), TVerdict::Delete},
        OneFileCase{"1601 and a tick", File(1), Rules(), TVerdict::Delete},
        // Zeros are a time the system did not give, whichever time decides.
        OneFileCase{"no time given: modified", File(0), Rules(), TVerdict::KeepTimeUnread},
        OneFileCase{"no access time given: accessed", WithTimes(Old, Old, 0),
                    Rules(TDecidingTime::Accessed), TVerdict::KeepTimeUnread},
        OneFileCase{"no creation time given: created", WithTimes(Old, 0, Old),
                    Rules(TDecidingTime::Created), TVerdict::KeepTimeUnread},
        OneFileCase{"noon before 1899 under a cut-off before 1899",
                    File(TicksAt(1899, 12, 29, 12)),
                    Rules(TDecidingTime::Modified, 0, -1.25), TVerdict::Delete},
        OneFileCase{"midnight before 1899 under a cut-off before 1899",
                    File(TicksAt(1899, 12, 29)), Rules(TDecidingTime::Modified, 0, -1.25),
                    TVerdict::KeepYoung},
        OneFileCase{"the last millisecond of 9999",
                    File(TicksAt(10000, 1, 1) - TicksPerMillisecond),
                    Rules(TDecidingTime::Modified, 0, 3000000.0), TVerdict::Delete},
        OneFileCase{"the year 10000", File(TicksAt(10000, 1, 1)),
                    Rules(TDecidingTime::Modified, 0, 3000000.0), TVerdict::KeepNoDate},
        OneFileCase{"past what a calendar time holds", File(0x8000000000000000ULL),
                    Rules(TDecidingTime::Modified, 0, 3000000.0), TVerdict::KeepNoDate},
        OneFileCase{"the last file time", File(UINT64_MAX),
                    Rules(TDecidingTime::Modified, 0, 3000000.0), TVerdict::KeepNoDate},
        // Each time decides alone.
        OneFileCase{"written old, created young: modified", WithTimes(Old, Young, Old),
                    Rules(TDecidingTime::Modified), TVerdict::Delete},
        OneFileCase{"written old, created young: created", WithTimes(Old, Young, Old),
                    Rules(TDecidingTime::Created), TVerdict::KeepYoung},
        OneFileCase{"written old, created young: accessed", WithTimes(Old, Young, Old),
                    Rules(TDecidingTime::Accessed), TVerdict::Delete},
        OneFileCase{"created old, the rest young: modified", WithTimes(Young, Old, Young),
                    Rules(TDecidingTime::Modified), TVerdict::KeepYoung},
        OneFileCase{"created old, the rest young: created", WithTimes(Young, Old, Young),
                    Rules(TDecidingTime::Created), TVerdict::Delete},
        OneFileCase{"created old, the rest young: accessed", WithTimes(Young, Old, Young),
                    Rules(TDecidingTime::Accessed), TVerdict::KeepYoung},
        OneFileCase{"accessed old, the rest young: accessed", WithTimes(Young, Young, Old),
                    Rules(TDecidingTime::Accessed), TVerdict::Delete},
        OneFileCase{"accessed young, the rest old: accessed", WithTimes(Old, Old, Young),
                    Rules(TDecidingTime::Accessed), TVerdict::KeepYoung},
        OneFileCase{"creation far future: created", WithTimes(Old, TicksAt(10000, 1, 1), Old),
                    Rules(TDecidingTime::Created), TVerdict::KeepNoDate},
        // No birth time kept: a failure for the creation time, nothing for
        // the others.
        OneFileCase{"no birth time: created", WithTimes(Old, 0, Old, false),
                    Rules(TDecidingTime::Created), TVerdict::KeepTimeUnread},
        OneFileCase{"no birth time, young: created", WithTimes(Young, 0, Young, false),
                    Rules(TDecidingTime::Created), TVerdict::KeepTimeUnread},
        OneFileCase{"no birth time: modified", WithTimes(Old, 0, Young, false),
                    Rules(TDecidingTime::Modified), TVerdict::Delete},
        OneFileCase{"no birth time: accessed", WithTimes(Young, 0, Old, false),
                    Rules(TDecidingTime::Accessed), TVerdict::Delete},
        OneFileCase{"no birth time, hidden: created",
                    [] {
                        TFileCandidate file = WithTimes(Old, 0, Old, false);
                        file.attributes = FILE_ATTRIBUTE_HIDDEN;
                        return file;
                    }(),
                    Rules(TDecidingTime::Created), TVerdict::KeepHidden}),
    [](const ::testing::TestParamInfo<OneFileCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Whether a verdict keeps a file as a failure of the run: only a time that
// could not be read.
TEST(KeepsAsFailure, OnlyATimeUnread) {
    const std::vector<std::pair<TVerdict, bool>> table = {
        {TVerdict::Delete, false},       {TVerdict::KeepYoung, false},
        {TVerdict::KeepReadOnly, false}, {TVerdict::KeepHidden, false},
        {TVerdict::KeepNewest, false},   {TVerdict::KeepNoDate, false},
        {TVerdict::KeepTimeUnread, true}};
    for (const auto& [verdict, failure] : table)
        EXPECT_EQ(KeepsAsFailure(verdict), failure) << VerdictName(verdict);
}

// Keep-newest over one folder: its files in their sorted order, the rules,
// and the verdict on each. Each table is decided in the sorted order, in the
// reverse order and from the middle out, one selection for all.
struct FolderCase {
    const char* what;
    std::vector<TFileCandidate> files;
    TSelectionRules rules;
    std::vector<TVerdict> expected;
};

namespace {

// Ten old backups, their times not in their names' order: the newest is the
// fourth, then the ninth, then the first.
std::vector<TFileCandidate> TenBackups() {
    const int days[10] = {20, 3, 11, 28, 5, 14, 1, 9, 25, 17};
    std::vector<TFileCandidate> files;
    for (const int day : days)
        files.push_back(File(TicksAt(2026, 10, day, 3)));
    return files;
}

std::vector<TFileCandidate> Changed(std::vector<TFileCandidate> files, std::size_t index,
                                    const TFileCandidate& file) {
    files[index] = file;
    return files;
}

constexpr TVerdict D = TVerdict::Delete;
constexpr TVerdict N = TVerdict::KeepNewest;
constexpr TVerdict Y = TVerdict::KeepYoung;
constexpr TVerdict R = TVerdict::KeepReadOnly;
constexpr TVerdict H = TVerdict::KeepHidden;
constexpr TVerdict U = TVerdict::KeepTimeUnread;
constexpr TVerdict X = TVerdict::KeepNoDate;

} // namespace

class Folder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Folder, KeepsItsNewest) {
    const FolderCase& row = GetParam();
    std::vector<std::size_t> sorted(row.files.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::vector<std::size_t> reverse(sorted.rbegin(), sorted.rend());
    std::vector<std::size_t> middleOut = sorted;
    std::rotate(middleOut.begin(),
                middleOut.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                middleOut.end());
    for (const auto& order : {sorted, reverse, middleOut})
        EXPECT_EQ(Names(DecideAll(row.rules, row.files, order)), Names(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Selection, Folder,
    ::testing::Values(
        FolderCase{"none kept", TenBackups(), Rules(), {D, D, D, D, D, D, D, D, D, D}},
        FolderCase{"three newest",
                   TenBackups(),
                   Rules(TDecidingTime::Modified, 3),
                   {N, D, D, N, D, D, D, D, N, D}},
        FolderCase{"more kept than there are",
                   TenBackups(),
                   Rules(TDecidingTime::Modified, 12),
                   {N, N, N, N, N, N, N, N, N, N}},
        // Equal times go by the sorted order: the earlier name is the newer.
        FolderCase{"ties",
                   {File(Old), File(Old + 1), File(Old + 1), File(Old + 1), File(Old)},
                   Rules(TDecidingTime::Modified, 2),
                   {D, N, N, D, D}},
        FolderCase{"ties at the last place",
                   {File(Old), File(Old), File(Old), File(Old + 1)},
                   Rules(TDecidingTime::Modified, 3),
                   {N, N, D, N}},
        // Young files take their places: they stay as young.
        FolderCase{"young ones count",
                   {File(Young), File(Old), File(Young + 1), File(Old + 1), File(Old + 2)},
                   Rules(TDecidingTime::Modified, 3),
                   {Y, D, Y, D, N}},
        // Read-only files count among the newest; below them they stay anyway.
        FolderCase{
            "read-only among them",
            Changed(TenBackups(), 3, File(TicksAt(2026, 10, 28, 3), FILE_ATTRIBUTE_READONLY)),
            Rules(TDecidingTime::Modified, 3),
            {N, D, D, N, D, D, D, D, N, D}},
        FolderCase{"read-only below them",
                   Changed(TenBackups(), 1, File(TicksAt(2026, 10, 3, 3), FILE_ATTRIBUTE_READONLY)),
                   Rules(TDecidingTime::Modified, 3),
                   {N, R, D, N, D, D, D, D, N, D}},
        // A hidden file, one whose look failed and one without a birth time
        // take no place: the next newest has it.
        FolderCase{"hidden takes no place",
                   Changed(TenBackups(), 3, File(TicksAt(2026, 10, 28, 3), FILE_ATTRIBUTE_HIDDEN)),
                   Rules(TDecidingTime::Modified, 3),
                   {N, D, D, H, D, D, D, D, N, N}},
        FolderCase{"a failed look takes no place",
                   Changed(TenBackups(), 8, LookFailed(ERROR_ACCESS_DENIED)),
                   Rules(TDecidingTime::Modified, 3),
                   {N, D, D, N, D, D, D, D, U, N}},
        // Its values are zeros, older than any time given: even so it takes
        // no place from a file of the oldest time there is.
        FolderCase{"a failed look takes no place at a tie",
                   {LookFailed(ERROR_ACCESS_DENIED), File(1), File(1)},
                   Rules(TDecidingTime::Modified, 1),
                   {U, N, D}},
        FolderCase{"no birth time takes no place",
                   Changed(TenBackups(), 0, WithTimes(Old, 0, Old, false)),
                   Rules(TDecidingTime::Created, 3),
                   {U, D, D, N, D, D, D, D, N, N}},
        // A time that is no date ranks by its ticks, as the newest of all.
        FolderCase{"no date ranks",
                   Changed(TenBackups(), 6, File(TicksAt(10000, 1, 1))),
                   Rules(TDecidingTime::Modified, 3),
                   {D, D, D, N, D, D, X, D, N, D}},
        // Ranked by the time that decides.
        FolderCase{"ranked by creation",
                   {WithTimes(Old + 3, Old + 1, Old), WithTimes(Old + 1, Old + 3, Old),
                    WithTimes(Old + 2, Old + 2, Old)},
                   Rules(TDecidingTime::Created, 1),
                   {D, N, D}},
        FolderCase{"ranked by access",
                   {WithTimes(Old, Old, Old + 1), WithTimes(Old, Old, Old + 2),
                    WithTimes(Old + 9, Old + 9, Old)},
                   Rules(TDecidingTime::Accessed, 2),
                   {N, N, D}},
        FolderCase{"ranked by the last write",
                   {WithTimes(Old + 1, Old + 9, Old + 9), WithTimes(Old + 2, Old, Old),
                    WithTimes(Old, Old + 9, Old + 9)},
                   Rules(TDecidingTime::Modified, 2),
                   {N, N, D}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Each folder is ranked on its own files: decisions that go from one folder
// to another and back find each folder's own newest, also where the folders
// have as many files.
TEST(Selection, RanksEachFolderApart) {
    const std::vector<TFileCandidate> first = {File(Old + 3), File(Old + 1), File(Old + 2)};
    const std::vector<TFileCandidate> second = {File(Old + 1), File(Old + 2), File(Old + 3)};
    const std::vector<TFileCandidate> third = {File(Old + 1), File(Old + 2)};
    TSelection selection(Rules(TDecidingTime::Modified, 1));
    EXPECT_EQ(selection.Decide(1, first, 0), N);
    EXPECT_EQ(selection.Decide(2, second, 0), D);
    EXPECT_EQ(selection.Decide(2, second, 2), N);
    EXPECT_EQ(selection.Decide(1, first, 2), D);
    EXPECT_EQ(selection.Decide(3, third, 1), N);
    EXPECT_EQ(selection.Decide(1, first, 1), D);
    EXPECT_EQ(selection.Decide(2, second, 1), D);
}

// A file chosen for deletion is decided again on its fresh look, on its own
// rules alone: what happened to it since stays it, and keep-newest is not
// asked again.
TEST(Selection, DecidesAgainOnTheFreshLook) {
    const std::vector<TFileCandidate> folder = {File(Old + 2), File(Old + 1), File(Old)};
    TSelection selection(Rules(TDecidingTime::Modified, 1));
    ASSERT_EQ(selection.Decide(4, folder, 2), D);
    const std::vector<std::pair<TFileCandidate, TVerdict>> table = {
        {File(Old), D},
        {File(Young), Y},
        {File(Old, FILE_ATTRIBUTE_READONLY), R},
        {File(Old, FILE_ATTRIBUTE_HIDDEN), H},
        {LookFailed(ERROR_ACCESS_DENIED), U},
        {File(TicksAt(10000, 1, 1)), X},
        // Newer than every other file of the folder now, yet still old.
        {File(Old + 5), D}};
    for (const auto& [fresh, expected] : table)
        EXPECT_EQ(selection.DecideAgain(fresh), expected) << VerdictName(expected);

    // With the creation time deciding, a fresh look that finds no birth time.
    const TSelection created(Rules(TDecidingTime::Created));
    EXPECT_EQ(created.DecideAgain(WithTimes(Old, Old, Old)), D);
    EXPECT_EQ(created.DecideAgain(WithTimes(Old, 0, Old, false)), U);
    EXPECT_EQ(created.DecideAgain(WithTimes(Old, Young, Old)), Y);
}

// The rules keep what they were given.
TEST(Selection, KeepsItsRules) {
    const TSelection selection(Rules(TDecidingTime::Accessed, 4, 12.5));
    EXPECT_EQ(selection.Rules().decidingTime, TDecidingTime::Accessed);
    EXPECT_EQ(selection.Rules().keepNewest, 4u);
    EXPECT_EQ(selection.Rules().cutOff, 12.5);
    EXPECT_TRUE(selection.RanksFolders());
    EXPECT_FALSE(TSelection(Rules()).RanksFolders());
}
