// Tests of the walk that applies the rules itself with calls in flight: the
// events, what each file's course did and the tree left behind are the same
// with 1, 16 and 256 calls in flight, on a tree that changes under the walk
// (a folder swapped, a file replaced just before its deletion), with
// folders that cannot be read, exclusions, keep-newest and emptied folders;
// a stop from a handler halfway, or its exception, deletes nothing after it
// and a stop reports what was deleted before it; the calls run on the
// workers, or with one in flight on the calling thread alone; and the next
// folders are read ahead, their courses run with them, within their bound,
// and read again where a handler changed the listing's rules (without rules
// set; with them the listing's rules stay as the search began).
#include "DateStamp.h"
#include "Selection.h"
#include "TempTree.h"
#include "TreeScan.h"
#include "win32.h"

#include "Seams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using testsupport::FileTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

const unsigned CallsInFlight[] = {1, 16, 256};

const char* StepName(TFileStep step) {
    switch (step) {
    case TFileStep::LookFailed:
        return "look failed";
    case TFileStep::Kept:
        return "kept";
    case TFileStep::FreshLookFailed:
        return "fresh look failed";
    case TFileStep::KeptOnFreshLook:
        return "kept on the fresh look";
    case TFileStep::KeptAsLog:
        return "kept as the log";
    case TFileStep::Chosen:
        return "chosen";
    case TFileStep::Deleted:
        return "deleted";
    case TFileStep::DeleteFailed:
        return "delete failed";
    case TFileStep::Stopped:
        return "stopped";
    }
    return "?";
}

TSelection RulesOf(uint32_t keepNewest) {
    FILETIME cutOff{};
    const uint64_t ticks = static_cast<uint64_t>(FileTicks(2050, 1, 1));
    cutOff.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
    cutOff.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TSelection(
        TSelectionRules{*FileTimeDateStamp(cutOff), TDecidingTime::Modified, keepNewest});
}

// A scanner with the rules set, whose handlers write down every event with
// what the walk did, paths relative to `tree`.
struct RuledScan {
    const TempTree& tree;
    TTreeScanner scanner{nullptr};
    Lines events;
    bool removesEmptied = false;

    RuledScan(const TempTree& walked, unsigned inFlight, uint32_t keepNewest, bool deletes)
        : tree(walked) {
        scanner.SetInitialDirectory(tree.Path());
        scanner.SetFileMaskCommaText("*.log");
        scanner.SetExclusions({"skip-*", "cache"});
        scanner.SetSelection(RulesOf(keepNewest));
        scanner.SetDeletesChosen(deletes);
        scanner.SetInFlight(inFlight);
        removesEmptied = deletes;
        scanner.OnDirectoryFound = [this](vcl::TObject*) {
            events.push_back("found " + tree.Relative(scanner.DirectoryFound()));
        };
        scanner.OnDirectoryError = [this](vcl::TObject*) {
            events.push_back("error " + tree.Relative(scanner.FileFound()) + " " +
                             std::to_string(scanner.ErrorCode()));
        };
        scanner.OnFileFound = [this](vcl::TObject*) {
            const TFileResult& result = scanner.FileResult();
            events.push_back("file " + tree.Relative(scanner.FileFound()) + " " +
                             StepName(result.step) + " " +
                             std::to_string(static_cast<int>(result.verdict)) + "/" +
                             std::to_string(static_cast<int>(result.freshVerdict)) + " " +
                             std::to_string(result.error) + " look " +
                             std::to_string(scanner.FoundFile().lookError));
        };
        scanner.OnDirectoryDone = [this](vcl::TObject*) {
            std::string line = "done " + tree.Relative(scanner.FileFound());
            if (removesEmptied && scanner.FileFound() != tree.Folder())
                line += " " + std::to_string(scanner.RemoveDoneDirectory());
            events.push_back(line);
        };
    }
};

// The first three looks take two milliseconds each, as on a share: the
// walk's calls then go to the workers (on a warm cache they stay on the
// calling thread).
void SlowFirstLook(TWalkStep step, int& looks) {
    if (step == TWalkStep::LookingAt && ++looks <= 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The tree of the comparison, and what the walk must have done with it.
struct ChangingTree {
    TempTree tree;
    TempTree outside; // where the swapped folder's link leads
    const int64_t old = FileTicks(2001, 1, 1);
    const int64_t young = FileTicks(2100, 1, 1);

    ChangingTree() {
        tree.File("a.log", old);
        tree.File("b.log", old);
        tree.File("young.log", young);
        tree.File("ro.log", old);
        tree.SetReadOnly("ro.log");
        tree.File("skip-me.log", old);
        tree.File("replaced.log", old);
        for (int number = 0; number < 300; ++number)
            tree.File("many/f" + std::to_string(1000 + number) + ".log", old);
        tree.File("swapped/inner.log", old);
        tree.File("unreadable/u.log", old);
        tree.File("cache/c.log", old);
        for (int day = 1; day <= 4; ++day)
            tree.File("keep/k" + std::to_string(day) + ".log", FileTicks(2001, 1, day));
        tree.File("emptied/e.log", old);
        outside.File("victim.log", old);
    }
    ~ChangingTree() { tree.SetReadOnly("ro.log", false); }

    // The swap of `swapped` when the walk is about to enter it, the
    // replacement of replaced.log at the look that its deletion would use
    // (the first one where that look is the first values' too), and the
    // folder that may not be read.
    void ChangeUnderTheWalk(bool ranked) {
#ifdef _WIN32
        const int deciding = 1; // the first values are the listing's
        (void)ranked;
#else
        const int deciding = ranked ? 2 : 1;
#endif
        testseams::SetWalkStepProbe(
            [this, deciding, looks = 0, steps = 0](TWalkStep step, std::string_view folder,
                                                   std::string_view name) mutable {
                SlowFirstLook(step, steps);
                if (step == TWalkStep::Entering && folder == tree.Folder() && name == "swapped") {
                    std::filesystem::rename(tree.Path("swapped"), tree.Path("swapped-away"));
#ifdef _WIN32
                    tree.File("swapped/decoy.log", old);
#else
                    tree.Symlink(outside.Path(), "swapped");
#endif
                }
                if (step == TWalkStep::LookingAt && folder == tree.Folder() &&
                    name == "replaced.log" && ++looks == deciding) {
                    std::remove(tree.Path("replaced.log").c_str());
                    tree.File("replaced.log", young);
                }
            });
        testseams::SetWalkStepAnswer(
            [this](TWalkStep step, std::string_view folder, std::string_view) -> DWORD {
                return step == TWalkStep::Listing && folder == tree.Folder("unreadable")
                           ? ERROR_ACCESS_DENIED
                           : 0;
            });
    }
};

class InFlight : public ::testing::Test {
  protected:
    void TearDown() override { testseams::Reset(); }
};

} // namespace

TEST_F(InFlight, EventsResultsAndTheTreeLeftAreTheSameWithAnyNumberInFlight) {
    struct Variant {
        const char* name;
        uint32_t keepNewest;
        bool deletes;
    } variants[] = {
        {"deletion", 0, true},
        {"preview", 0, false},
        {"keep-newest", 2, true},
    };
    for (const Variant& variant : variants) {
        Lines first;
        for (const unsigned inFlight : CallsInFlight) {
            SCOPED_TRACE(std::string(variant.name) + ", in flight " + std::to_string(inFlight));
            ChangingTree changing;
            changing.ChangeUnderTheWalk(variant.keepNewest > 0);
            RuledScan run(changing.tree, inFlight, variant.keepNewest, variant.deletes);
            run.scanner.Search();
            testseams::Reset();
            Lines transcript = run.events;
            for (const std::string& left : changing.tree.List())
                transcript.push_back("left " + left);
            for (const std::string& left : changing.outside.List())
                transcript.push_back("outside " + left);

            // What must hold whatever the number: nothing outside the tree,
            // in the swapped folder's place or replaced young goes; the
            // unreadable and excluded ones stay.
            EXPECT_TRUE(changing.outside.Exists("victim.log"));
            EXPECT_TRUE(changing.tree.Exists("swapped-away/inner.log"));
            EXPECT_TRUE(changing.tree.Exists("replaced.log"));
            EXPECT_TRUE(changing.tree.Exists("young.log"));
            EXPECT_TRUE(changing.tree.Exists("ro.log"));
            EXPECT_TRUE(changing.tree.Exists("skip-me.log"));
            EXPECT_TRUE(changing.tree.Exists("cache/c.log"));
            EXPECT_TRUE(changing.tree.Exists("unreadable/u.log"));
            // Of equal times the first in order count as the newest.
            EXPECT_EQ(changing.tree.Exists("a.log"), !variant.deletes || variant.keepNewest > 0);
            EXPECT_EQ(changing.tree.Exists("many/f1299.log"), !variant.deletes);
            EXPECT_EQ(changing.tree.Exists("emptied"), !variant.deletes || variant.keepNewest > 0);
            EXPECT_EQ(changing.tree.Exists("keep/k2.log"), !variant.deletes);
            EXPECT_EQ(changing.tree.Exists("keep/k4.log"),
                      variant.keepNewest > 0 || !variant.deletes);
            EXPECT_EQ(changing.tree.Exists("keep/k3.log"),
                      variant.keepNewest > 0 || !variant.deletes);
            if (inFlight == CallsInFlight[0])
                first = transcript;
            else
                EXPECT_EQ(transcript, first);
        }
    }
}

// A handler that stops the walk halfway: every file reported deleted is
// gone, every other one is there, and no step asked for once the stop was
// made deleted anything.
TEST_F(InFlight, AStopFromAHandlerDeletesNothingAfterItAndReportsWhatWentBefore) {
    for (const unsigned inFlight : CallsInFlight) {
        SCOPED_TRACE("in flight " + std::to_string(inFlight));
        TempTree tree;
        Lines names;
        for (int number = 0; number < 400; ++number) {
            names.push_back("f" + std::to_string(1000 + number) + ".log");
            tree.File(names.back(), FileTicks(2001, 1, 1));
        }
        for (int number = 0; number < 50; ++number) {
            names.push_back("sub/s" + std::to_string(1000 + number) + ".log");
            tree.File(names.back(), FileTicks(2001, 1, 1));
        }
        std::atomic<bool> stopped{false};
        std::set<std::string> askedAfterTheStop;
        int looks = 0;
        testseams::SetWalkStepProbe(
            [&](TWalkStep step, std::string_view folder, std::string_view name) {
                SlowFirstLook(step, looks);
                if (stopped.load())
                    askedAfterTheStop.insert(std::string(folder) + std::string(name));
            });
        TTreeScanner scanner(nullptr);
        scanner.SetInitialDirectory(tree.Path());
        scanner.SetFileMaskCommaText("*.log");
        scanner.SetSelection(RulesOf(0));
        scanner.SetInFlight(inFlight);
        std::set<std::string> reportedDeleted;
        std::vector<TFileStep> steps;
        Lines reported;
        scanner.OnFileFound = [&](vcl::TObject*) {
            reported.push_back(scanner.FileFound());
            steps.push_back(scanner.FileResult().step);
            if (scanner.FileResult().step == TFileStep::Deleted)
                reportedDeleted.insert(scanner.FileFound());
            if (reported.size() == 150) {
                scanner.StopWalk();
                stopped.store(true);
            }
        };
        scanner.Search();
        testseams::Reset();

        for (const std::string& name : names)
            EXPECT_NE(tree.Exists(name), reportedDeleted.count(tree.Path(name)) == 1) << name;
        for (const std::string& path : askedAfterTheStop)
            EXPECT_TRUE(std::filesystem::exists(testsupport::FsPath(path))) << path;
        // The files of the stopped folder are all still reported, in order;
        // the folder below only where it was read ahead, its courses run,
        // before the stop: then all of its files, in order, and never with
        // one in flight.
        ASSERT_TRUE(reported.size() == 400u || (inFlight > 1 && reported.size() == 450u))
            << reported.size();
        for (std::size_t index = 0; index < reported.size(); ++index)
            EXPECT_EQ(reported[index], tree.Path(names[index]));
        // The first 150 went before the stop, the rest only as far as they
        // were done ahead; with one in flight none was.
        for (std::size_t index = 0; index < 150; ++index)
            EXPECT_EQ(steps[index], TFileStep::Deleted) << index;
        if (inFlight == 1) {
            EXPECT_EQ(reportedDeleted.size(), 150u);
            EXPECT_TRUE(tree.Exists("sub/s1000.log"));
            for (std::size_t index = 150; index < steps.size(); ++index)
                EXPECT_EQ(steps[index], TFileStep::Stopped) << index;
        }
        // At most the read-ahead window beyond the stop, and the folder
        // read ahead.
        EXPECT_LE(reportedDeleted.size(), 200u + std::max<std::size_t>(64, 64 * inFlight));
    }
}

// With many in flight, once the calls prove slow (here the first three
// looks, which the seam makes take a few milliseconds), the looks and
// deletions are made on the workers, on more than one at once; with one,
// every call on the calling thread.
TEST_F(InFlight, SlowCallsRunOnTheWorkersAndWithOneInFlightOnTheCallingThreadAlone) {
    for (const unsigned inFlight : CallsInFlight) {
        SCOPED_TRACE("in flight " + std::to_string(inFlight));
        TempTree tree;
        for (int number = 0; number < 600; ++number)
            tree.File("f" + std::to_string(1000 + number) + ".log", FileTicks(2001, 1, 1));
        std::set<std::thread::id> workers;
        const std::thread::id caller = std::this_thread::get_id();
        int onTheCaller = 0;
        int deletions = 0;
        int steps = 0;
        testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view) {
            if (step != TWalkStep::LookingAt && step != TWalkStep::Deleting)
                return;
            deletions += step == TWalkStep::Deleting ? 1 : 0;
            if (std::this_thread::get_id() == caller)
                ++onTheCaller;
            else
                workers.insert(std::this_thread::get_id());
            // Three slow first looks; the last long enough, too, that the
            // other workers take their tasks meanwhile.
            if (step == TWalkStep::LookingAt && ++steps <= 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(steps < 3 ? 2 : 50));
        });
        TTreeScanner scanner(nullptr);
        scanner.SetInitialDirectory(tree.Path());
        scanner.SetFileMaskCommaText("*.log");
        scanner.SetSelection(RulesOf(0));
        scanner.SetInFlight(inFlight);
        scanner.Search();
        testseams::Reset();
        EXPECT_EQ(deletions, 600);
        EXPECT_TRUE(tree.List().empty());
        if (inFlight == 1) {
            EXPECT_EQ(onTheCaller, 1200);
            EXPECT_TRUE(workers.empty());
        } else {
            EXPECT_LE(onTheCaller, 6); // the first three files' looks and deletions
            EXPECT_GT(workers.size(), 1u);
        }
    }
}

// The handler-driven calls belong to a walk without rules.
TEST_F(InFlight, WithRulesSetTheHandlersCallsRefuse) {
    TempTree tree;
    tree.File("a.log", FileTicks(2001, 1, 1));
    TTreeScanner scanner(nullptr);
    scanner.SetInitialDirectory(tree.Path());
    scanner.SetFileMaskCommaText("*.log");
    scanner.SetSelection(RulesOf(0));
    scanner.SetDeletesChosen(false);
    DWORD looked = 0, deleted = 0;
    scanner.OnFileFound = [&](vcl::TObject*) {
        TFoundFileLook look;
        looked = scanner.LookAtFoundFile(look);
        deleted = scanner.DeleteFoundFile(std::move(look));
    };
    scanner.Search();
    EXPECT_EQ(looked, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_EQ(deleted, static_cast<DWORD>(ERROR_INVALID_FUNCTION));
    EXPECT_TRUE(tree.Exists("a.log"));
}

// With many in flight the folders after the one whose events are delivered
// are entered and listed ahead on the workers, at most the read-ahead bound
// of them at once (16 with 16 in flight, 64 with more); with one, each on
// the calling thread, after its own OnDirectoryFound. The events are the
// same either way. The first subfolder answers slowly, as on a share, so
// that the others are read while it is.
TEST_F(InFlight, TheNextFoldersAreEnteredAndListedAheadOnTheWorkersWithinTheirBound) {
    Lines first;
    for (const unsigned inFlight : CallsInFlight) {
        SCOPED_TRACE("in flight " + std::to_string(inFlight));
        TempTree tree;
        for (int number = 10; number < 110; ++number)
            tree.File("d" + std::to_string(number) + "/f.log", FileTicks(2001, 1, 1));
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> found{0}, entered{0}, mostAhead{0}, onTheWorkers{0};
        testseams::SetWalkStepProbe(
            [&](TWalkStep step, std::string_view folder, std::string_view name) {
                if (step != TWalkStep::Entering && step != TWalkStep::Listing)
                    return;
                if (std::this_thread::get_id() != caller)
                    ++onTheWorkers;
                if (step != TWalkStep::Entering)
                    return;
                // The start's own OnDirectoryFound is not one of a subfolder.
                const int ahead = ++entered - (found.load() - 1);
                for (int most = mostAhead.load(); ahead > most;)
                    mostAhead.compare_exchange_weak(most, ahead);
                if (folder == tree.Folder() && name == "d10")
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            });
        RuledScan run(tree, inFlight, 0, false);
        run.scanner.OnDirectoryFound = [&](vcl::TObject*) {
            ++found;
            run.events.push_back("found " + tree.Relative(run.scanner.DirectoryFound()));
        };
        run.scanner.Search();
        testseams::Reset();
        EXPECT_EQ(entered.load(), 100);
        if (inFlight == 1) {
            EXPECT_EQ(onTheWorkers.load(), 0);
            EXPECT_EQ(mostAhead.load(), 0); // each entered after its OnDirectoryFound
            first = run.events;
            continue;
        }
        EXPECT_EQ(run.events, first);
        EXPECT_GT(onTheWorkers.load(), 100);
        EXPECT_GT(mostAhead.load(), 2);
        // The bound, and the folder taken, whose event is still to fire.
        EXPECT_LE(mostAhead.load(), static_cast<int>(std::min(inFlight, 64u)) + 1);
    }
}

// What was read ahead is read again where the handlers changed what a
// listing takes since (hidden files from one folder on, no more subfolders
// from another): the events are those of a walk that reads each folder at
// its turn.
TEST_F(InFlight, AHandlerThatChangesTheListingsRulesIsObeyedOverWhatWasReadAhead) {
    Lines first;
    for (const unsigned inFlight : CallsInFlight) {
        SCOPED_TRACE("in flight " + std::to_string(inFlight));
        TempTree tree;
        for (int number = 10; number < 30; ++number) {
            const std::string folder = "d" + std::to_string(number) + "/";
            tree.File(folder + "f.log");
            tree.File(folder + "inner/g.log");
#ifdef _WIN32
            tree.File(folder + "h.log");
            tree.SetAttributes(folder + "h.log", FILE_ATTRIBUTE_HIDDEN);
#else
            tree.File(folder + ".h.log");
#endif
        }
        TTreeScanner scanner(nullptr);
        scanner.SetInitialDirectory(tree.Path());
        scanner.SetFileMaskCommaText("*.log");
        scanner.SetInFlight(inFlight);
        Lines events;
        scanner.OnDirectoryFound = [&](vcl::TObject*) {
            const std::string found = tree.Relative(scanner.DirectoryFound());
            events.push_back("found " + found);
            if (found.starts_with("d15"))
                scanner.SetFindHiddenFiles(true);
            if (found.starts_with("d20"))
                scanner.SetRecursive(false);
        };
        scanner.OnFileFound = [&](vcl::TObject*) {
            events.push_back("file " + tree.Relative(scanner.FileFound()));
        };
        scanner.Search();
        const auto has = [&events](const std::string& line) {
            return std::find(events.begin(), events.end(), line) != events.end();
        };
#ifdef _WIN32
        const std::string hidden = "h.log";
#else
        const std::string hidden = ".h.log";
#endif
        EXPECT_FALSE(has("file " + tree.Relative(tree.Path("d14/" + hidden))));
        EXPECT_TRUE(has("file " + tree.Relative(tree.Path("d15/" + hidden))));
        EXPECT_TRUE(has("file " + tree.Relative(tree.Path("d19/inner/g.log"))));
        EXPECT_TRUE(has("file " + tree.Relative(tree.Path("d20/f.log"))));
        EXPECT_FALSE(has("file " + tree.Relative(tree.Path("d20/inner/g.log"))));
        EXPECT_FALSE(has("file " + tree.Relative(tree.Path("d21/f.log"))));
        if (inFlight == 1)
            first = events;
        else
            EXPECT_EQ(events, first);
    }
}

// With rules set the courses of the small folders after the visited one run
// with their reads ahead: files are deleted folders before their events,
// which are still delivered one by one, in order, each telling what was
// done; with one in flight each file is dealt with just before its event.
TEST_F(InFlight, TheCoursesOfTheNextFoldersRunAheadAndAreReportedInOrder) {
    Lines first;
    for (const unsigned inFlight : CallsInFlight) {
        SCOPED_TRACE("in flight " + std::to_string(inFlight));
        TempTree tree;
        Lines order;
        for (int folder = 10; folder < 40; ++folder)
            for (int file = 0; file < 3; ++file) {
                order.push_back("d" + std::to_string(folder) + "/f" + std::to_string(file) +
                                ".log");
                tree.File(order.back(), FileTicks(2001, 1, 1));
            }
        std::atomic<int> delivered{0}, mostAhead{0};
        testseams::SetWalkStepProbe(
            [&](TWalkStep step, std::string_view folder, std::string_view name) {
                if (step != TWalkStep::Deleting)
                    return;
                const std::string file = tree.Relative(std::string(folder) + std::string(name));
                const int place =
                    static_cast<int>(std::find(order.begin(), order.end(), file) - order.begin());
                const int ahead = place - delivered.load();
                for (int most = mostAhead.load(); ahead > most;)
                    mostAhead.compare_exchange_weak(most, ahead);
            });
        RuledScan run(tree, inFlight, 0, true);
        run.scanner.OnFileFound = [&](vcl::TObject*) {
            // A window that takes a while over each line.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            run.events.push_back("file " + tree.Relative(run.scanner.FileFound()) + " " +
                                 StepName(run.scanner.FileResult().step));
            ++delivered;
        };
        run.scanner.Search();
        testseams::Reset();
        EXPECT_EQ(tree.List(), Lines{});
        if (inFlight == 1) {
            EXPECT_EQ(mostAhead.load(), 0);
            first = run.events;
            continue;
        }
        EXPECT_EQ(run.events, first);
        EXPECT_GT(mostAhead.load(), 6); // more than two folders ahead
    }
}

// With rules set, the listing's rules keep their values for the search:
// a handler that turns recursion off or hidden files on changes nothing
// until the search has ended, so that no folder whose courses ran ahead is
// left out.
TEST_F(InFlight, WithRulesSetTheListingsRulesKeepTheirValuesForTheSearch) {
    TempTree tree;
    for (int number = 10; number < 20; ++number)
        tree.File("d" + std::to_string(number) + "/sub/f.log", FileTicks(2001, 1, 1));
    RuledScan run(tree, 16, 0, false);
    bool recursiveInTheHandler = false;
    run.scanner.OnDirectoryFound = [&](vcl::TObject*) {
        run.events.push_back("found " + tree.Relative(run.scanner.DirectoryFound()));
        run.scanner.SetRecursive(false);
        run.scanner.SetFindHiddenFiles(true);
        recursiveInTheHandler = run.scanner.Recursive();
    };
    run.scanner.Search();
    EXPECT_TRUE(recursiveInTheHandler);
    EXPECT_EQ(std::count_if(run.events.begin(), run.events.end(),
                            [](const std::string& line) { return line.starts_with("file "); }),
              10);
    // Outside a search the changes are taken.
    run.scanner.SetRecursive(false);
    EXPECT_FALSE(run.scanner.Recursive());
}

// A handler's exception ends the search halfway: whatever was still in
// flight or queued (the folders read ahead and their courses) makes no call
// after it, so that nothing is deleted that no event could report but what
// was asked for before the exception.
TEST_F(InFlight, AHandlersExceptionLeavesNothingDeletedAfterIt) {
    TempTree tree;
    Lines names;
    for (int folder = 10; folder < 50; ++folder)
        for (int file = 0; file < 3; ++file) {
            names.push_back("d" + std::to_string(folder) + "/f" + std::to_string(file) + ".log");
            tree.File(names.back(), FileTicks(2001, 1, 1));
        }
    std::atomic<bool> thrown{false};
    std::mutex askedLock;
    std::set<std::string> askedBeforeTheThrow;
    testseams::SetWalkStepProbe(
        [&](TWalkStep step, std::string_view folder, std::string_view name) {
            // Slow calls, as on a share, so that much is queued at the throw.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (step == TWalkStep::Deleting && !thrown.load()) {
                const std::lock_guard<std::mutex> hold(askedLock);
                askedBeforeTheThrow.insert(std::string(folder) + std::string(name));
            }
        });
    RuledScan run(tree, 16, 0, true);
    run.scanner.OnFileFound = [&](vcl::TObject*) {
        thrown.store(true);
        throw std::runtime_error("the handler failed");
    };
    EXPECT_THROW(run.scanner.Search(), std::runtime_error);
    testseams::Reset();
    std::size_t left = 0;
    for (const std::string& name : names) {
        if (askedBeforeTheThrow.count(tree.Path(name)) == 0) {
            EXPECT_TRUE(tree.Exists(name)) << name;
        }
        left += tree.Exists(name) ? 1 : 0;
    }
    EXPECT_GT(left, 0u) << "the walk ended before the exception";
}
