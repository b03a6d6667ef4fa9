// In-process tests of the run: what happens to files that vanish or appear
// while it goes on, presses of Run, errors, the error lines, the preview, and
// the queue peeks of KeepAlive.
#include "AppFixture.h"

#include "TempTree.h"
#include "Seams.h"
#include "Utils.h"

#include <filesystem>

using testsupport::FileTicks;
using testsupport::TempTree;

namespace {

std::string TreeBase() {
    // Where file times before 1901 and after 9999 can be set, when there is such a place.
    const std::string wide = testsupport::WideTimeRangeBase();
    return wide.empty() ? std::filesystem::temp_directory_path().string() : wide;
}

class Run : public AppTest {
  protected:
    TempTree tree{TreeBase()};

    // A window set to delete every matching file written before tomorrow.
    TFormMain* Window(const std::string& masks = "*.log", const std::string& folder = "",
                      const std::string& options = "") {
        return MakeForm("snipwood " + options + "-1 \"" + (folder.empty() ? tree.Path() : folder) +
                        "\" " + masks + " -MIN");
    }

    static std::vector<std::string> Listed(TFormMain* form) {
        std::vector<std::string> lines;
        for (int i = 0; i < form->ListBoxFileList->Items()->Count(); ++i)
            lines.push_back(form->ListBoxFileList->Items()->Strings(i));
        return lines;
    }

    // Runs `before` ahead of the window's own handler for each reported file.
    static void BeforeEachFile(TFormMain* form, std::function<void(const std::string&)> before) {
        auto own = form->TreeScanner->OnFileFound;
        form->TreeScanner->OnFileFound = [form, own, before](vcl::TObject* sender) {
            before(form->TreeScanner->FileFound());
            own(sender);
        };
    }
};

} // namespace

TEST_F(Run, FilesThatVanishOrAppearDuringTheRun) {
    tree.File("a.log", FileTicks(2001, 1, 1));
    tree.File("b.log", FileTicks(2001, 1, 1));
    tree.File("c.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    // At the first look, whichever file's it is: the listing is done, and no
    // file is looked at yet (the walk looks ahead of the events).
    bool changed = false;
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view) {
        if (step != TWalkStep::LookingAt || changed)
            return;
        changed = true;
        std::remove(tree.Path("c.log").c_str());   // vanishes after the listing
        tree.File("d.log", FileTicks(2001, 1, 1)); // appears after it
    });
    form->TimerRunTimer(nullptr);
    testseams::Reset();
    EXPECT_EQ(Listed(form), (std::vector<std::string>{tree.Path("a.log"), tree.Path("b.log")}));
    EXPECT_EQ(TFormMainInspector::DeletedCount(*form), 2);
    EXPECT_EQ(form->LabelReport->Caption(), "2 files deleted");
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"d.log"}));
    EXPECT_TRUE(widgets->errorLines.empty()); // the vanished file needs no deleting
}

// Whether a file goes is decided on its time as the walk read it and, if
// that is old, as the look made just before its deletion reads it: a file is
// never deleted on an older time than the one it was first read with. Where
// the listing gives no time (Linux), the walk's look at the file's event is
// the first read and the look for the deletion alike.
TEST_F(Run, FilesWhoseTimeChangesBetweenTheListingAndTheDecision) {
    const int64_t old = FileTicks(2001, 1, 1);
    const int64_t young = testsupport::NowTicks() + 2 * testsupport::TicksPerDay;
    struct Case {
        const char* name;
        int64_t listed, decided;
        bool deleted;
    } cases[] = {
        {"old-then-young.log", old, young, false}, // written since the listing
#ifdef _WIN32
        {"young-then-old.log", young, old, false}, // set back since the listing
#else
        {"young-then-old.log", young, old, true}, // old when first looked at
#endif
        {"old-then-old.log", old, old, true},
        {"young-then-young.log", young, young, false},
    };
    for (const Case& c : cases)
        tree.File(c.name, c.listed);
    TFormMain* form = Window();
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view name) {
        for (const Case& c : cases)
            if (step == TWalkStep::LookingAt && name == c.name)
                tree.SetTime(c.name, c.decided);
    });
    form->TimerRunTimer(nullptr);
    testseams::Reset();
    for (const Case& c : cases)
        EXPECT_EQ(!tree.Exists(c.name), c.deleted) << c.name;
#ifdef _WIN32
    EXPECT_EQ(Listed(form), (std::vector<std::string>{tree.Path("old-then-old.log")}));
#else
    EXPECT_EQ(Listed(form), (std::vector<std::string>{tree.Path("old-then-old.log"),
                                                      tree.Path("young-then-old.log")}));
#endif
}

// A file that the rules chose is decided again on the look made just before
// its deletion, alike on both systems: made read-only or written since it
// was listed, it stays, silently, and a preview does not list it either.
TEST_F(Run, AFileChangedJustBeforeItsDeletionIsDecidedOnWhatItIsNow) {
    for (const std::string options : {"", "--dry-run "}) {
        SCOPED_TRACE(options);
        TempTree changing{TreeBase()};
        changing.File("a-fixed.log", FileTicks(2001, 1, 1));
        changing.File("b-written.log", FileTicks(2001, 1, 1));
        changing.File("c-plain.log", FileTicks(2001, 1, 1));
        TFormMain* form = Window("*.log", changing.Path(), options);
        testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view name) {
            if (step != TWalkStep::LookingAt)
                return;
            if (name == "a-fixed.log")
                changing.SetReadOnly("a-fixed.log");
            if (name == "b-written.log")
                changing.SetTime("b-written.log",
                                 testsupport::NowTicks() + 2 * testsupport::TicksPerDay);
        });
        form->TimerRunTimer(nullptr);
        testseams::Reset();
        changing.SetReadOnly("a-fixed.log", false);
        EXPECT_TRUE(widgets->errorLines.empty());
        EXPECT_EQ(form->ExitCode(), 0);
        EXPECT_EQ(Listed(form), std::vector<std::string>{changing.Path("c-plain.log")});
        EXPECT_EQ(changing.List(),
                  options.empty()
                      ? (std::vector<std::string>{"a-fixed.log", "b-written.log"})
                      : (std::vector<std::string>{"a-fixed.log", "b-written.log", "c-plain.log"}));
        vcl::TObject::Free(form);
        DrainQueue();
    }
}

// A file that cannot be looked at for a reason other than being gone stays
// and fails the run: its path and the reason on an error line, exit code 1;
// the run goes on with the next file.
TEST_F(Run, AFileThatCannotBeLookedAtIsAnErrorLine) {
    tree.File("a.log", FileTicks(2001, 1, 1));
    tree.File("b.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    testseams::SetWalkStepAnswer(
        [&](TWalkStep step, std::string_view, std::string_view name) -> DWORD {
            return step == TWalkStep::LookingAt && name == "a.log" ? ERROR_ACCESS_DENIED : 0;
        });
    form->TimerRunTimer(nullptr);
    testseams::Reset();
    EXPECT_EQ(widgets->errorLines,
              std::vector<std::string>{"snipwood: cannot look at " + tree.Path("a.log") + ": " +
                                       vcl::SysErrorMessage(ERROR_ACCESS_DENIED)});
    EXPECT_EQ(form->ExitCode(), 1);
    EXPECT_EQ(tree.List(), std::vector<std::string>{"a.log"});
    EXPECT_EQ(Listed(form), std::vector<std::string>{tree.Path("b.log")});
}

// Keeping the newest of each folder ranks the folder's files as the walk
// read them before the first is decided, each folder on its own; a file
// chosen is decided again on a look made just before its deletion, so one
// written since the folder was read stays.
TEST_F(Run, KeepingTheNewestRanksEachFolderAndDecidesAgainOnAFreshLook) {
    for (int day = 1; day <= 5; ++day)
        tree.File("backup-" + std::to_string(day) + ".log", FileTicks(2001, 1, day));
    for (int day = 1; day <= 3; ++day)
        tree.File("host/backup-" + std::to_string(day) + ".log", FileTicks(2001, 2, day));
    TFormMain* form = Window();
    TFormMainInspector::SetKeepNewest(*form, 2);
    // The second look at backup-1.log is the one for its deletion (on Linux
    // the first read the whole folder).
    int looksAtTheOldest = 0;
    testseams::SetWalkStepProbe(
        [&](TWalkStep step, std::string_view folder, std::string_view name) {
            if (step == TWalkStep::LookingAt && folder == tree.Folder() && name == "backup-1.log") {
#ifdef _WIN32
                const int deciding = 1;
#else
                const int deciding = 2;
#endif
                if (++looksAtTheOldest == deciding)
                    tree.SetTime("backup-1.log",
                                 testsupport::NowTicks() + 2 * testsupport::TicksPerDay);
            }
        });
    form->TimerRunTimer(nullptr);
    testseams::Reset();
    EXPECT_EQ(tree.List(),
              (std::vector<std::string>{"backup-1.log", "backup-4.log", "backup-5.log", "host/",
                                        "host/backup-2.log", "host/backup-3.log"}));
    EXPECT_EQ(Listed(form),
              (std::vector<std::string>{tree.Path("backup-2.log"), tree.Path("backup-3.log"),
                                        tree.Path("host/backup-1.log")}));
    EXPECT_TRUE(widgets->errorLines.empty());
    EXPECT_EQ(form->ExitCode(), 0);
}

TEST_F(Run, PressesOfRunDuringOrAfterTheRunAreIgnored) {
    tree.File("a.log", FileTicks(2001, 1, 1));
    tree.File("sub/b.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    int nested = 0;
    BeforeEachFile(form, [&](const std::string&) {
        ++nested;
        form->TimerRunTimer(nullptr); // as a click dispatched during the walk
    });
    form->TimerRunTimer(nullptr);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(TFormMainInspector::DeletedCount(*form), 2);
    tree.File("late.log", FileTicks(2001, 1, 1));
    form->TimerRunTimer(nullptr);
    EXPECT_TRUE(tree.Exists("late.log"));
    EXPECT_EQ(form->LabelReport->Caption(), "2 files deleted");
}

TEST_F(Run, AnErrorThatEndsTheRunStillRestoresListPriorityAndCursor) {
    tree.File("a.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    const DWORD priority = GetPriorityClass(GetCurrentProcess());
    BeforeEachFile(form, [&](const std::string&) { throw vcl::Exception("disk on fire"); });
    EXPECT_THROW(form->TimerRunTimer(nullptr), vcl::Exception);
    EXPECT_FALSE(form->ListBoxFileList->Items()->Updating());
    EXPECT_EQ(widgets->redraws, (std::vector<bool>{false, true}));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), priority);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    EXPECT_EQ(form->LabelReport->Caption(), "Report");
}

// A line that the list refuses to take is no deletion undone: it is
// counted, and the run fails, naming what it could not show.
TEST_F(Run, ARefusedListLineStillCountsTheDeletionAndFailsTheRun) {
    struct Refusing : RecordingWidgetSet {
        bool ListBoxAdd(vcl::TListBox*, const std::string&) override { return false; }
    };
    auto refusing = std::make_unique<Refusing>();
    widgets = refusing.get(); // in the place of the fixture's own
    vcl::SetWidgetSet(std::move(refusing));
    tree.File("a.log", FileTicks(2001, 1, 1));
    tree.File("b.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    form->TimerRunTimer(nullptr);
    EXPECT_EQ(TFormMainInspector::DeletedCount(*form), 2);
    EXPECT_TRUE(Listed(form).empty());
    EXPECT_TRUE(tree.List().empty());
    EXPECT_EQ(form->ExitCode(), 1);
    EXPECT_EQ(widgets->errorLines,
              (std::vector<std::string>{"snipwood: cannot show in the list: " + tree.Path("a.log") +
                                            ": Unable to insert a line",
                                        "snipwood: cannot show in the list: " + tree.Path("b.log") +
                                            ": Unable to insert a line"}));
}

TEST_F(Run, TimesAtTheEdgesOfTheCalendar) {
    if (testsupport::WideTimeRangeBase().empty())
        GTEST_SKIP() << "no file system here keeps times before 1901";
    tree.File("zero.log", FileTicks(1899, 12, 30));     // reads as 0: left alone
    tree.File("before.log", FileTicks(1850, 6, 1, 12)); // negative: compared as usual
    tree.File("future.log", FileTicks(10000, 1, 1));    // no date: left alone
    tree.File("after.log", FileTicks(2001, 1, 1));      // the run goes on past it
    TFormMain* form = Window();
    form->TimerRunTimer(nullptr);
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"future.log", "zero.log"}));
    EXPECT_EQ(form->LabelReport->Caption(), "2 files deleted");
}

TEST_F(Run, TheWalkRunsAtIdlePriorityWithTheWaitCursorAndASuspendedList) {
    tree.File("a.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    const DWORD priority = GetPriorityClass(GetCurrentProcess());
    DWORD during = 0;
    vcl::TCursor cursor = vcl::crDefault;
    bool updating = false;
    BeforeEachFile(form, [&](const std::string&) {
        during = GetPriorityClass(GetCurrentProcess());
        cursor = vcl::Screen->Cursor();
        updating = form->ListBoxFileList->Items()->Updating();
    });
    form->TimerRunTimer(nullptr);
    EXPECT_EQ(during, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
    EXPECT_EQ(cursor, vcl::crHourGlass);
    EXPECT_TRUE(updating);
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), priority);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
    EXPECT_FALSE(form->TimerRun->Enabled());
    // The run ends by closing the main window, which asks the application to end.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

namespace {

DWORD FakeTick = 0;
int Peeks = 0;
DWORD WINAPI FakeTickCount() {
    return FakeTick;
}
BOOL WINAPI CountingPeek(LPMSG, HWND, UINT, UINT, UINT) {
    ++Peeks;
    return FALSE;
}

} // namespace

TEST_F(Run, KeepAlivePeeksAtMostOncePer1500Milliseconds) {
    TFormMain* form = Window();
    testseams::UtilsCalls().TickCount = FakeTickCount;
    testseams::UtilsCalls().PeekMessage = CountingPeek;
    LastQueueTick = 0;
    Peeks = 0;
    struct Step {
        DWORD tick;
        int peeks;
    } steps[] = {
        {1000, 0},        {1500, 0},        {1501, 1},        {2000, 1}, {3001, 1},
        {3002, 2},        {0xFFFFFF00u, 3}, {0x00000400u, 3}, // 1280 across the wrap
        {0x000004DCu, 3}, {0x000004DDu, 4},                   // 1500, then 1501 across the wrap
    };
    for (const auto& step : steps) {
        FakeTick = step.tick;
        TFormMainInspector::KeepAlive(*form);
        EXPECT_EQ(Peeks, step.peeks) << std::hex << step.tick;
    }
    testseams::Reset();
}

// The run's own log stays under every name the walk finds it by, listed
// once as kept and counted nowhere, also where the system knows no serial
// of the volume (Wine's, for a tmpfs that it has no drive of).
TEST_F(Run, TheRunsOwnLogIsKeptUnderEveryName) {
    tree.File("a.log", FileTicks(2001, 1, 1));
    tree.Dir("sub");
    const std::string log = tree.Path("run.log");
    TFormMain* form = Window("*.log", "", "--log \"" + log + "\" ");
    std::filesystem::create_hard_link(testsupport::FsPath(log),
                                      testsupport::FsPath(tree.Path("sub/link.log")));
    form->TimerRunTimer(nullptr);
    const std::string why = ": it is this run's log";
    EXPECT_EQ(Listed(form), (std::vector<std::string>{tree.Path("a.log"), "kept " + log + why,
                                                      "kept " + tree.Path("sub/link.log") + why}));
    EXPECT_EQ(TFormMainInspector::DeletedCount(*form), 1);
    EXPECT_EQ(form->LabelReport->Caption(), "1 files deleted");
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"run.log", "sub/", "sub/link.log"}));
    EXPECT_TRUE(widgets->errorLines.empty());
    EXPECT_EQ(form->ExitCode(), 0);
}

TEST_F(Run, APreviewDeletesAndRemovesNothingAndListsWhatWouldGo) {
    for (const std::string switches : {"", " -EMPTY"}) {
        SCOPED_TRACE(switches);
        TempTree preview{TreeBase()};
        preview.File("b.log", FileTicks(2001, 1, 1));
        preview.File("A.log", FileTicks(2001, 1, 1));
        preview.File("fixed.log", FileTicks(2001, 1, 1));
        preview.SetReadOnly("fixed.log");
        preview.File("young.log", FileTicks(2100, 1, 1));
        preview.File("other.txt", FileTicks(2001, 1, 1));
        preview.File("sub/deep/c.log", FileTicks(2001, 1, 1));
        preview.Dir("empty");
        const std::vector<std::string> before = preview.List();
        TFormMain* form = Window("*.log" + switches, preview.Path(), "--dry-run ");
        form->TimerRunTimer(nullptr);
        EXPECT_EQ(preview.List(), before);
        EXPECT_EQ(Listed(form),
                  (std::vector<std::string>{preview.Path("A.log"), preview.Path("b.log"),
                                            preview.Path("sub/deep/c.log")}));
        EXPECT_EQ(form->LabelReport->Caption(), "3 files would be deleted");
        EXPECT_TRUE(widgets->errorLines.empty());
        preview.SetReadOnly("fixed.log", false);
        vcl::TObject::Free(form);
        DrainQueue();
    }
}

TEST_F(Run, APreviewListsAThousandPathsThenItsOwnOverflowLine) {
    for (int i = 0; i < 1002; ++i)
        tree.File("f" + std::to_string(10000 + i) + ".log", FileTicks(2001, 1, 1));
    TFormMain* form = Window("*.log", "", "--dry-run ");
    form->TimerRunTimer(nullptr);
    const std::vector<std::string> lines = Listed(form);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[999], tree.Path("f10999.log"));
    EXPECT_EQ(lines[1000], "More files would be deleted than listed");
    EXPECT_EQ(form->LabelReport->Caption(), "1002 files would be deleted");
    EXPECT_EQ(tree.List().size(), 1002u);
}

TEST_F(Run, AStartFolderThatIsMissingOrNoFolderIsAnErrorLine) {
    tree.File("plain.log", FileTicks(2001, 1, 1));
    struct Case {
        std::string folder, line;
    } cases[] = {
        {tree.Path("missing"), "snipwood: no such folder: " + tree.Folder("missing")},
        {tree.Path("missing/deeper"), "snipwood: no such folder: " + tree.Folder("missing/deeper")},
        {tree.Path("plain.log"), "snipwood: not a folder: " + tree.Folder("plain.log")},
    };
    for (const Case& c : cases) {
        for (const std::string options : {"", "--dry-run "}) {
            SCOPED_TRACE(c.folder + " " + options);
            widgets->errorLines.clear();
            TFormMain* form = Window("*.log", c.folder, options);
            form->TimerRunTimer(nullptr);
            EXPECT_EQ(widgets->errorLines, std::vector<std::string>{c.line});
            // The window says what it always said.
            EXPECT_EQ(form->LabelReport->Caption(),
                      options.empty() ? "0 files deleted" : "0 files would be deleted");
            EXPECT_TRUE(Listed(form).empty());
            vcl::TObject::Free(form);
            DrainQueue();
        }
    }
    EXPECT_TRUE(tree.Exists("plain.log"));
    EXPECT_TRUE(widgets->errorBoxes.empty());
}

TEST_F(Run, FilesKeptByTheRulesAreNoError) {
    tree.File("fixed.log", FileTicks(2001, 1, 1));
    tree.SetReadOnly("fixed.log");
    tree.File("young.log", FileTicks(2100, 1, 1));
    tree.File("gone.log", FileTicks(2001, 1, 1));
    TFormMain* form = Window();
    // Gone after the listing, before any look (the walk looks ahead).
    bool removed = false;
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view) {
        if (step == TWalkStep::LookingAt && !removed) {
            removed = true;
            std::remove(tree.Path("gone.log").c_str());
        }
    });
    form->TimerRunTimer(nullptr);
    testseams::Reset();
    tree.SetReadOnly("fixed.log", false);
    EXPECT_TRUE(widgets->errorLines.empty());
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"fixed.log", "young.log"}));
    EXPECT_EQ(form->LabelReport->Caption(), "0 files deleted");
}
