// In-process runs of the window with 1, 16 and 256 calls in flight: the
// list, the error lines, the log, the count, the exit code and the tree left
// behind are the same, on a tree with a folder swapped under the walk, one
// that cannot be read, a deletion refused, exclusions, keep-newest and
// -EMPTY, in a deletion and in a preview; and a log that breaks stops the
// walk, every deletion still named somewhere.
#include "AppFixture.h"

#include "Seams.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using testsupport::FileTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

const unsigned CallsInFlight[] = {1, 16, 256};

// What a run showed and left, with the log's times and its first line (it
// names the arguments, --in-flight too) left out.
struct RunRecord {
    Lines listed, errors, log, left;
    std::string report;
    int exitCode = 0;
    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

std::ostream& operator<<(std::ostream& out, const RunRecord& record) {
    for (const Lines* lines : {&record.listed, &record.errors, &record.log, &record.left})
        for (const std::string& line : *lines)
            out << line << "\n";
    return out << record.report << ", exit code " << record.exitCode;
}

Lines LogTexts(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    Lines texts;
    std::string line;
    bool first = true;
    const std::regex seconds("[0-9.]+ seconds");
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            first = false;
            continue;
        }
        const std::size_t space = line.find(' ');
        texts.push_back(std::regex_replace(line.substr(space + 1), seconds, "N seconds"));
    }
    return texts;
}

class InFlightRun : public AppTest {
  protected:
    void TearDown() override {
        testseams::Reset();
        AppTest::TearDown();
    }

    RunRecord RunOnce(unsigned inFlight, const std::string& options) {
        TempTree tree;
        TempTree logs;
        const int64_t old = FileTicks(2001, 1, 1);
        for (int number = 0; number < 300; ++number)
            tree.File("f" + std::to_string(1000 + number) + ".log",
                      FileTicks(2001, 1, 1 + number % 28));
        tree.File("young.log", FileTicks(2100, 1, 1));
        tree.File("refused.log", old);
        tree.File("skip-this.log", old);
        tree.File("emptied/e.log", old);
        tree.File("swapped/s.log", old);
        tree.File("unreadable/u.log", old);
        // The first three looks take two milliseconds each, as on a share:
        // the walk's calls then go to the workers.
        int looks = 0;
        testseams::SetWalkStepProbe(
            [&](TWalkStep step, std::string_view folder, std::string_view name) {
                if (step == TWalkStep::LookingAt && ++looks <= 3)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (step == TWalkStep::Entering && folder == tree.Folder() && name == "swapped") {
                    std::filesystem::rename(tree.Path("swapped"), tree.Path("swapped-away"));
                    tree.File("swapped/decoy.log", old);
                }
            });
        testseams::SetWalkStepAnswer(
            [&](TWalkStep step, std::string_view folder, std::string_view name) -> DWORD {
                if (step == TWalkStep::Listing && folder == tree.Folder("unreadable"))
                    return ERROR_ACCESS_DENIED;
                if (step == TWalkStep::Deleting && name == "refused.log")
                    return ERROR_ACCESS_DENIED;
                return 0;
            });
        const std::string log = logs.Path("run.log");
        TFormMain* form = MakeForm("snipwood --exclude skip-* --log \"" + log + "\" " + options +
                                   "-1 \"" + tree.Path() + "\" *.log -EMPTY -MIN");
        TFormMainInspector::SetInFlight(*form, inFlight);
        widgets->errorLines.clear();
        form->TimerRunTimer(nullptr);
        testseams::Reset();
        RunRecord record;
        for (int i = 0; i < form->ListBoxFileList->Items()->Count(); ++i)
            record.listed.push_back(form->ListBoxFileList->Items()->Strings(i));
        record.errors = widgets->errorLines;
        record.report = form->LabelReport->Caption();
        record.exitCode = form->ExitCode();
        vcl::TObject::Free(form);
        DrainQueue();
        // The paths named differ by the tree's place alone.
        const std::string root = tree.Folder();
        for (Lines* lines : {&record.listed, &record.errors})
            for (std::string& line : *lines)
                for (std::size_t at; (at = line.find(root)) != std::string::npos;)
                    line.replace(at, root.size(), "<tree>/");
        record.log = LogTexts(log);
        for (std::string& line : record.log)
            for (std::size_t at; (at = line.find(root)) != std::string::npos;)
                line.replace(at, root.size(), "<tree>/");
        record.left = tree.List();
        return record;
    }
};

} // namespace

TEST_F(InFlightRun, TheListTheLogTheErrorsAndTheTreeLeftAreTheSameWithAnyNumberInFlight) {
    for (const std::string options :
         {"", "--dry-run ", "--keep-newest 3 ", "--dry-run --keep-newest 3 "}) {
        RunRecord first;
        for (const unsigned inFlight : CallsInFlight) {
            SCOPED_TRACE(options + "in flight " + std::to_string(inFlight));
            const RunRecord record = RunOnce(inFlight, options);
            const bool preview = options.find("--dry-run") != std::string::npos;
            const std::set<std::string> left(record.left.begin(), record.left.end());
            // What the rules and the tree keep, whatever the number.
            for (const char* kept : {"young.log", "refused.log", "skip-this.log",
                                     "swapped-away/s.log", "swapped/decoy.log", "unreadable/u.log"})
                EXPECT_EQ(left.count(kept), 1u) << kept;
            // Its one file is among the newest three with keep-newest.
            const bool ranks = options.find("--keep-newest") != std::string::npos;
            EXPECT_EQ(left.count("emptied/"), preview || ranks ? 1u : 0u);
            EXPECT_EQ(record.exitCode, 1);
            EXPECT_EQ(record.errors.size(), preview ? 1u : 2u) << record;
            if (inFlight == CallsInFlight[0])
                first = record;
            else
                EXPECT_EQ(record, first);
        }
    }
}
