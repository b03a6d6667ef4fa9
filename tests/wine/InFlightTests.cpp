// End-to-end runs of Snipwood.exe with --in-flight N: a count outside 1 to
// 256 runs nothing and touches nothing; the same run with 1, 16 and 256
// calls in flight over the same tree gives the same error lines, the same
// log, the same exit code, the same list in the window and the same tree
// left behind, and the run with 1 is held to what the tree was made for; a
// run whose window is closed halfway has deleted exactly what its log names.
// No symbolic link goes into these trees: Wine follows one on every open,
// and a deletion through it removes its target.
#include "SnipwoodProcess.h"
#include "LineDifference.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

using namespace winetest;
using testsupport::TempTree;

namespace {

using Names = std::vector<std::string>;
using testsupport::FirstDifference;

constexpr int64_t TicksPerMinute = 60 * 1000 * testsupport::TicksPerMillisecond;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The lines of a log or of a standard error, without their "\r\n"; a last
// line that is not whole is a failure.
Names LinesOf(const std::string& text) {
    Names lines;
    if (!WholeLines(text, lines))
        ADD_FAILURE() << "the last line is not whole: " << text.substr(text.rfind('\n') + 1);
    return lines;
}

// The texts of a log's lines after their UTC time (2026-12-17T03:15:00Z);
// a line without one gives "".
Names LogTexts(const std::string& log) {
    static const std::regex timed("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z (.*)");
    Names texts;
    for (const std::string& line : LinesOf(FileContents(log))) {
        std::smatch match;
        texts.push_back(std::regex_match(line, match, timed) ? match[1].str() : "");
    }
    return texts;
}

std::string Started(const std::string& arguments) {
    return std::string("Snipwood ") + SNIPWOOD_TEST_VERSION + " started: " + arguments;
}

// Waits until a line of the log reads `text` after its time (true), or
// `timeoutMs` passed.
bool WaitForLogText(const std::string& log, const std::string& text, DWORD timeoutMs = 120000) {
    const std::string line = "Z " + text + "\r\n";
    const DWORD start = GetTickCount();
    while (FileContents(log).find(line) == std::string::npos) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

class EndToEndInFlightTest : public ::testing::Test {
  protected:
    // The trees of the runs, each at "start/" while it goes.
    TempTree tree;
    // The log and the standard error of each run, out of the trimmed tree.
    TempTree logs;
};

// A count refused runs nothing, also where -MIN asks for no window: the
// error line on standard error and in the log, exit code 2, the tree as it
// was.
TEST_F(EndToEndInFlightTest, ACountOutsideOneTo256RunsNothing) {
    tree.File("old/a.log", testsupport::NowTicks() - 30 * testsupport::TicksPerDay);
    const Names before = tree.List();
    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    for (const std::string count : {"0", "257"}) {
        SCOPED_TRACE("--in-flight " + count);
        DeleteFileA(log.c_str());
        const std::string rest = " --in-flight " + count + " 7 ";
        SnipwoodProcess process(
            "--log " + Quoted(log) + rest + Quoted(tree.Path("old")) + " *.log -MIN", -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(60000, code)) << "the program waits for nobody";
        EXPECT_EQ(code, 2u);
        const std::string refusal =
            "snipwood: --in-flight needs a whole number from 1 to 256, not " + count +
            ": nothing was run; snipwood --help lists the options";
        EXPECT_EQ(FileContents(errors), refusal + "\r\n");
        const Names texts = LogTexts(log);
        ASSERT_EQ(texts.size(), 3u) << FileContents(log);
        EXPECT_EQ(texts[0], Started("--log " + log + rest + tree.Path("old") + " *.log -MIN"));
        EXPECT_EQ(texts[1], refusal);
        EXPECT_TRUE(std::regex_match(
            texts[2], std::regex("nothing was run; \\d+\\.\\d{3} seconds; exit code 2")))
            << texts[2];
        EXPECT_EQ(tree.List(), before);
    }
}

// One thing a run does to the tree, placed in the walk's order: a file
// listed (deleted, or named by a preview), the deletion of a file refused,
// or a folder removed. `path` is relative to the start folder, '/' between
// names, a folder's with a final '/'.
struct Event {
    enum Kind { Listed, Refused, Removed } kind;
    std::string path;
};

Names NamesOf(const std::string& path) {
    Names names;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        names.push_back(path.substr(start, slash - start));
    if (start < path.size())
        names.push_back(path.substr(start));
    return names;
}

std::string Lowered(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// Whether `a` comes before `b` in the walk: a folder's files first, in
// caseless order, then its subfolders, each walked whole, then the folder's
// own removal. The names of the tree are chosen so that the caseless order
// of their ASCII letters is the system's.
bool BeforeInTheWalk(const Event& a, const Event& b) {
    const Names namesOfA = NamesOf(a.path), namesOfB = NamesOf(b.path);
    const bool aIsFolder = a.kind == Event::Removed, bIsFolder = b.kind == Event::Removed;
    for (std::size_t at = 0; at < std::min(namesOfA.size(), namesOfB.size()); ++at) {
        if (namesOfA[at] == namesOfB[at])
            continue;
        const bool aFile = !aIsFolder && at + 1 == namesOfA.size();
        const bool bFile = !bIsFolder && at + 1 == namesOfB.size();
        if (aFile != bFile)
            return aFile;
        return Lowered(namesOfA[at]) < Lowered(namesOfB[at]);
    }
    // One lies within the other: the folder's removal comes after it.
    return namesOfA.size() > namesOfB.size();
}

// The tree of the runs, made afresh for each at "start/" of the test's
// tree, so that every line of every run names the same paths; a run's tree
// is put away under another name after it. It holds every case the walk
// decides on that Windows has: old and young files, a few folders of
// hundreds, files hidden, read-only and system, a system folder, an excluded
// file and folder, a file in use that cannot be deleted, folders that are
// empty or left empty. What it records of a run is for the run with
// --keep-newest `keepNewest` (0 for none) and --exclude keep --exclude
// *-keep.log, a preview or not.
class InFlightTree {
  public:
    InFlightTree(TempTree& base, uint32_t keepNewest, bool preview)
        : FBase(base), FKeepNewest(keepNewest), FPreview(preview) {}
    ~InFlightTree() { Release(); }
    InFlightTree(const InFlightTree&) = delete;
    InFlightTree& operator=(const InFlightTree&) = delete;

    // Makes the tree, the padding that the list is read during (PadTree)
    // and the expected events, and opens the file in use.
    void Make() {
        FEvents.clear();
        FOld = testsupport::NowTicks() - 30 * testsupport::TicksPerDay;
        // The start folder's own files: an old one and a young one, which
        // keep-newest counts among the newest.
        OldFile("top.log", 0, OldKept(1) == 0);
        FBase.File("start/young-top.log", testsupport::NowTicks());
        // Three folders of hundreds, so that many calls are in flight; the
        // first holds a hidden file, the newest, which keep-newest must not
        // count and which keeps its folder; the others are left empty
        // without keep-newest.
        for (int folder = 0; folder < 3; ++folder) {
            const std::string path = "big/b" + std::to_string(folder) + "/";
            for (int file = 0; file < 250; ++file)
                OldFile(path + "f" + std::to_string(1000 + file).substr(1) + ".log", file,
                        file < 250 - OldKept(0));
            if (folder > 0 && FKeepNewest == 0)
                RemovedFolder(path);
        }
        OldFile("big/b0/hidden.log", 24 * 60, false);
        Attributes("big/b0/hidden.log", FILE_ATTRIBUTE_HIDDEN);
        // Folders empty from the start, one inside another.
        FBase.Dir("start/empty/a/b/c");
        FBase.Dir("start/empty/x/y");
        for (const char* folder :
             {"empty/a/b/c/", "empty/a/b/", "empty/a/", "empty/x/y/", "empty/x/", "empty/"})
            RemovedFolder(folder);
        // A file in use that cannot be deleted, the oldest of its folder: a
        // run names it on standard error and in the log; a preview, which
        // deletes nothing, lists it.
        OldFile("held/h0.log", 0, FPreview);
        if (!FPreview)
            FEvents.push_back({Event::Refused, "held/h0.log"});
        OldFile("held/h1.log", 1, 1 < 3 - OldKept(0));
        OldFile("held/h2.log", 2, 2 < 3 - OldKept(0));
        // An excluded folder, never entered.
        OldFile("keep/k1.log", 0, false);
        OldFile("keep/sub/k2.log", 0, false);
        // Twelve folders of 3 to 7 old files each, a young one and one that
        // no wildcard matches. In the first an old file excluded by name,
        // the newest, which keep-newest must not count; in the second a
        // hidden one, the same; in the third a system file, the oldest,
        // which goes like any other.
        for (int folder = 0; folder < 12; ++folder) {
            const std::string path = "many/d" + std::to_string(100 + folder).substr(1) + "/";
            const int old = 3 + folder % 5;
            for (int file = 0; file < old; ++file)
                OldFile(path + "o" + std::to_string(100 + file).substr(1) + ".log", file,
                        file < old - OldKept(1));
            FBase.File("start/" + path + "young.log", testsupport::NowTicks());
            OldFile(path + "notes.txt", 0, false);
        }
        OldFile("many/d00/a-keep.log", 24 * 60, false);
        OldFile("many/d01/hidden.log", 24 * 60, false);
        Attributes("many/d01/hidden.log", FILE_ATTRIBUTE_HIDDEN);
        OldFile("many/d02/system.log", -1, true);
        Attributes("many/d02/system.log", FILE_ATTRIBUTE_SYSTEM);
        // A read-only file, the oldest, kept by its attribute and not among
        // the newest.
        OldFile("ro/fixed.log", 0, false);
        Attributes("ro/fixed.log", FILE_ATTRIBUTE_READONLY);
        OldFile("ro/old1.log", 1, 1 < 3 - OldKept(0));
        OldFile("ro/old2.log", 2, 2 < 3 - OldKept(0));
        // A system folder, never entered.
        OldFile("sysdir/inside.log", 0, false);
        Attributes("sysdir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
        std::stable_sort(FEvents.begin(), FEvents.end(), BeforeInTheWalk);

        PadTree(FBase.Path("start"));
        FHeld = CreateFileA(FBase.Path("start/held/h0.log").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(FHeld, INVALID_HANDLE_VALUE);
    }

    // Closes the file in use.
    void Release() {
        if (FHeld != INVALID_HANDLE_VALUE)
            CloseHandle(FHeld);
        FHeld = INVALID_HANDLE_VALUE;
    }

    // Moves the tree of the run that is over to "done-`name`", out of the
    // way of the next one's.
    void PutAway(const std::string& name) {
        Release();
        ASSERT_TRUE(MoveFileA(FBase.Path("start").c_str(), FBase.Path("done-" + name).c_str()))
            << GetLastError();
    }

    // What a run does, in the walk's order.
    const std::vector<Event>& Events() const { return FEvents; }

  private:
    // How many of a folder's old matching files keep-newest keeps, when
    // `younger` matching files of the folder are newer than all of them.
    int OldKept(uint32_t younger) const {
        return FKeepNewest > younger ? static_cast<int>(FKeepNewest - younger) : 0;
    }
    // An old file, `minutes` after the oldest time, and whether the run
    // lists it.
    void OldFile(const std::string& path, int minutes, bool listed) {
        FBase.File("start/" + path, FOld + minutes * TicksPerMinute);
        if (listed)
            FEvents.push_back({Event::Listed, path});
    }
    void RemovedFolder(const std::string& path) {
        if (!FPreview)
            FEvents.push_back({Event::Removed, path});
    }
    void Attributes(const std::string& path, DWORD attributes) {
        FBase.SetAttributes("start/" + path, attributes);
        // What the tree was made for means nothing if the file system
        // dropped them.
        ASSERT_EQ(GetFileAttributesA(FBase.Path("start/" + path).c_str()) & attributes, attributes)
            << path;
    }

    TempTree& FBase;
    const uint32_t FKeepNewest;
    const bool FPreview;
    int64_t FOld = 0;
    std::vector<Event> FEvents;
    // h0.log, held open without sharing its deletion while the tree is in use.
    HANDLE FHeld = INVALID_HANDLE_VALUE;
};

// What one run gave, with what the count changes taken out: the log's first
// line (the arguments) is kept apart, and the seconds of its last line are
// left out.
struct RunOutcome {
    DWORD exitCode = 12345;
    Names errorLines;
    std::string started;
    Names logTexts;
    std::string report;
    ListBoxReading list;
    Names left; // below the start folder, without the padding
};

struct Variant {
    const char* name;
    uint32_t keepNewest;
    bool preview;
};

// Named by its name in the test's name and in its failures.
void PrintTo(const Variant& variant, std::ostream* out) {
    *out << variant.name;
}

class EndToEndInFlightRunTest : public EndToEndInFlightTest,
                                public ::testing::WithParamInterface<Variant> {
  protected:
    // Runs the program over the tree with its window, and reads the list
    // once the log names the last file it lists (in the padding after it).
    RunOutcome Run(const std::string& arguments, const std::string& lastListed) {
        RunOutcome outcome;
        const std::string log = logs.Path("run.log");
        const std::string errors = logs.Path("errors.txt");
        DeleteFileA(log.c_str());
        SnipwoodProcess process(arguments, -1, errors);
        HWND form = process.WaitForMainForm();
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(WaitForLogText(log, lastListed)) << lastListed;
            HWND list = ChildAt(form, 8, 72);
            // A hundred questions at a time, each hundred answered at one
            // look at the messages, so that a few of the padding folders serve.
            outcome.list = ReadListBox(list, {});
            for (int first = 0; first < outcome.list.count; first += 100) {
                std::vector<int> indices;
                for (int index = first; index < std::min(first + 100, outcome.list.count); ++index)
                    indices.push_back(index);
                const ListBoxReading part = ReadListBox(list, indices);
                outcome.list.lines.insert(outcome.list.lines.end(), part.lines.begin(),
                                          part.lines.end());
            }
            outcome.report = WaitForTextEnding(ChildAt(form, 8, 240), " deleted", 120000);
        }
        EXPECT_TRUE(process.WaitForExit(120000, outcome.exitCode)) << "the program did not end";
        outcome.errorLines = LinesOf(FileContents(errors));
        const Names texts = LogTexts(log);
        if (!texts.empty())
            outcome.started = texts.front();
        if (texts.size() > 1) {
            outcome.logTexts.assign(texts.begin() + 1, texts.end());
            outcome.logTexts.back() = std::regex_replace(
                outcome.logTexts.back(), std::regex("; \\d+\\.\\d{3} seconds;"), "; seconds;");
        }
        outcome.left = BelowStart();
        return outcome;
    }

    // What the test's tree holds below the start folder, without the padding.
    Names BelowStart() const {
        Names below;
        for (const std::string& path : tree.List())
            if (path.rfind("start/", 0) == 0 && !IsPadding(path))
                below.push_back(path);
        return below;
    }
};

TEST_P(EndToEndInFlightRunTest, OneSixteenAnd256GiveTheSameRun) {
    const Variant variant = GetParam();
    InFlightTree made(tree, variant.keepNewest, variant.preview);
    const std::string log = logs.Path("run.log");
    const std::string start = tree.Path("start");
    RunOutcome first;
    for (const unsigned inFlight : {1u, 16u, 256u}) {
        SCOPED_TRACE("--in-flight " + std::to_string(inFlight));
        made.Make();
        if (HasFatalFailure())
            return;
        const Names before = BelowStart();
        const std::vector<Event>& events = made.Events();
        std::string lastListed;
        for (const Event& event : events)
            if (event.kind == Event::Listed)
                lastListed = (variant.preview ? "would delete " : "deleted ") +
                             tree.Path("start/" + event.path);
        const std::string options = "--in-flight " + std::to_string(inFlight) + " --log ";
        std::string rules = " --exclude keep --exclude *-keep.log";
        if (variant.keepNewest > 0)
            rules += " --keep-newest " + std::to_string(variant.keepNewest);
        if (variant.preview)
            rules += " --dry-run";
        const std::string rest = " 7 ";
        const RunOutcome outcome =
            Run(options + Quoted(log) + rules + rest + Quoted(start) + " *.log -EMPTY", lastListed);
        EXPECT_EQ(outcome.started,
                  Started(options + log + rules + rest + start + " *.log -EMPTY" +
                          "; deciding by the last-write time" +
                          (variant.keepNewest > 0
                               ? "; keeping the newest " + std::to_string(variant.keepNewest) +
                                     " of each folder"
                               : "")));
        made.PutAway(std::to_string(inFlight));
        if (HasFatalFailure())
            return;

        if (inFlight > 1) {
            EXPECT_EQ(outcome.exitCode, first.exitCode);
            EXPECT_EQ(FirstDifference(outcome.errorLines, first.errorLines), "") << "errors";
            EXPECT_EQ(FirstDifference(outcome.logTexts, first.logTexts), "") << "log";
            EXPECT_EQ(outcome.report, first.report);
            EXPECT_EQ(outcome.list.count, first.list.count);
            EXPECT_EQ(FirstDifference(outcome.list.lines, first.list.lines), "") << "list";
            EXPECT_EQ(FirstDifference(outcome.left, first.left), "") << "tree left";
            continue;
        }
        // The run with one call at a time, today's walk, against what the
        // tree was made for: so that the others are held to a run that did
        // right.
        first = outcome;
        Names listed, logged;
        Names left = before;
        std::string refused;
        for (const Event& event : events) {
            const std::string path = tree.Path("start/" + event.path);
            switch (event.kind) {
            case Event::Listed:
                listed.push_back(path);
                logged.push_back((variant.preview ? "would delete " : "deleted ") + path);
                if (!variant.preview)
                    std::erase(left, "start/" + event.path);
                break;
            case Event::Refused:
                refused = "snipwood: cannot delete " + path + ": ";
                logged.push_back(refused);
                break;
            case Event::Removed:
                logged.push_back(
                    "removed folder " +
                    tree.Folder("start/" + event.path.substr(0, event.path.size() - 1)));
                std::erase(left, "start/" + event.path);
                break;
            }
        }
        const std::string report = std::to_string(listed.size()) +
                                   (variant.preview ? " files would be deleted" : " files deleted");
        const DWORD exitCode = refused.empty() ? 0 : 1;
        logged.push_back(report + "; seconds; exit code " + std::to_string(exitCode));
        EXPECT_EQ(outcome.exitCode, exitCode);
        if (refused.empty()) {
            EXPECT_EQ(outcome.errorLines, Names{});
        } else {
            ASSERT_EQ(outcome.errorLines.size(), 1u);
            EXPECT_EQ(outcome.errorLines[0].rfind(refused, 0), 0u) << outcome.errorLines[0];
            EXPECT_GT(outcome.errorLines[0].size(), refused.size()) << "no reason";
            EXPECT_NE(
                std::find(outcome.logTexts.begin(), outcome.logTexts.end(), outcome.errorLines[0]),
                outcome.logTexts.end())
                << "the refusal is on record";
        }
        // The log without the padding's removals; the refusal as on
        // standard error, with the system's reason.
        Names texts;
        const std::string removedPrefix = "removed folder " + tree.Folder("start");
        for (const std::string& text : outcome.logTexts) {
            if (text.rfind(removedPrefix, 0) == 0) {
                std::string relative = text.substr(removedPrefix.size());
                std::replace(relative.begin(), relative.end(), '\\', '/');
                if (IsPadding(relative))
                    continue;
            }
            texts.push_back(!refused.empty() && text.rfind(refused, 0) == 0 ? refused : text);
        }
        EXPECT_EQ(FirstDifference(texts, logged), "") << "log";
        EXPECT_EQ(outcome.report, report);
        EXPECT_EQ(outcome.list.count, static_cast<int>(listed.size()));
        EXPECT_EQ(FirstDifference(outcome.list.lines, listed), "") << "list";
        EXPECT_EQ(FirstDifference(outcome.left, left), "") << "tree left";
        EXPECT_GT(listed.size(), 700u) << "hundreds of files in flight";
        EXPECT_LT(listed.size(), 1000u) << "the whole list is read back";
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, EndToEndInFlightRunTest,
                         ::testing::Values(Variant{"KeepNewest2", 2, false},
                                           Variant{"EveryOldFile", 0, false},
                                           Variant{"PreviewKeepNewest2", 2, true}),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return std::string(info.param.name);
                         });

// A run whose window is closed halfway, with calls in flight or one at a
// time: every file it deleted is named in its log and every file named
// there is gone, the count of its last line theirs; nothing young or
// unmatched is gone.
class EndToEndInFlightCloseTest : public EndToEndInFlightTest,
                                  public ::testing::WithParamInterface<unsigned> {};

TEST_P(EndToEndInFlightCloseTest, AWindowClosedHalfwayDeletedExactlyWhatItsLogNames) {
    // Far more than any read-ahead holds, so that the close comes halfway.
    constexpr int Folders = 100;
    constexpr int OldPerFolder = 30;
    const int64_t old = testsupport::NowTicks() - 30 * testsupport::TicksPerDay;
    Names oldFiles, kept;
    for (int folder = 0; folder < Folders; ++folder) {
        const std::string path = "start/d" + std::to_string(1000 + folder).substr(1) + "/";
        for (int file = 0; file < OldPerFolder; ++file) {
            oldFiles.push_back(path + "f" + std::to_string(100 + file).substr(1) + ".log");
            tree.File(oldFiles.back(), old + file * TicksPerMinute);
        }
        kept.push_back(path + "young.log");
        tree.File(kept.back(), testsupport::NowTicks());
        kept.push_back(path + "notes.txt");
        tree.File(kept.back(), old);
    }
    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    SnipwoodProcess process("--in-flight " + std::to_string(GetParam()) + " --log " + Quoted(log) +
                                " 7 " + Quoted(tree.Path("start")) + " *.log -MIN",
                            -1, errors);
    // The close once the log shows some deletions; the window takes it at
    // its next look at the messages.
    constexpr std::size_t Named = 10;
    const std::string deleted = "deleted ";
    const DWORD giveUp = GetTickCount() + 60000;
    for (;;) {
        const std::string text = FileContents(log);
        std::size_t named = 0;
        for (std::size_t at = 0; (at = text.find("Z " + deleted, at)) != std::string::npos; ++at)
            ++named;
        if (named >= Named)
            break;
        ASSERT_LT(static_cast<int32_t>(GetTickCount() - giveUp), 0) << "the log shows no deletions";
        Sleep(5);
    }
    // Below the screen with -MIN, and minimized: there all the same.
    HWND form = process.WaitForWindow(MainCaption);
    ASSERT_NE(form, nullptr);
    PostMessageA(form, WM_CLOSE, 0, 0);
    DWORD code = 12345;
    ASSERT_TRUE(process.WaitForExit(120000, code)) << "the program did not end";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(FileContents(errors), "");

    const Names texts = LogTexts(log);
    ASSERT_GE(texts.size(), 2u);
    Names named;
    for (const std::string& text : texts)
        if (text.rfind(deleted, 0) == 0)
            named.push_back(text.substr(deleted.size()));
    EXPECT_GE(named.size(), Named);
    EXPECT_TRUE(std::regex_match(texts.back(),
                                 std::regex(std::to_string(named.size()) +
                                            " files deleted; \\d+\\.\\d{3} seconds; exit code 0")))
        << texts.back();
    // Named in the order of the walk, each once.
    std::size_t namedOld = 0;
    for (const std::string& path : oldFiles) {
        const bool isNamed = namedOld < named.size() && named[namedOld] == tree.Path(path);
        EXPECT_NE(tree.Exists(path), isNamed)
            << (isNamed ? "named deleted, still there: " : "gone, not named deleted: ") << path;
        namedOld += isNamed ? 1 : 0;
    }
    EXPECT_EQ(namedOld, named.size()) << "a file named deleted that the rules did not choose";
    for (const std::string& path : kept)
        EXPECT_TRUE(tree.Exists(path)) << "young or unmatched, gone: " << path;
}

INSTANTIATE_TEST_SUITE_P(Counts, EndToEndInFlightCloseTest, ::testing::Values(1u, 16u, 256u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return "InFlight" + std::to_string(info.param);
                         });

} // namespace
