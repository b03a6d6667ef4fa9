// The whole run over a tree in which a user who may write there swaps a
// folder for a link to a folder outside it, at each moment that matters:
// between the listing of its parent and its walk, during its walk, and just
// before it is removed. The walk's step seam (BeforeWalkStep) makes the swap
// happen at exactly that moment; the run is made as root and as nobody.
// Nothing outside is ever touched.
#include "AppFixture.h"

#include "Privileges.h"
#include "Seams.h"
#include "TempTree.h"

#include <filesystem>
#include <sstream>

using testsupport::FileTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

enum class Moment {
    Entering,
    ListingItsFiles,
    ReadingItsFirstFile,
    DeletingItsFirstFile,
    EnteringItsSubfolder,
    RemovingIt
};

struct SwapCase {
    Moment moment;
    bool asNobody;
};

std::string NameOf(const testing::TestParamInfo<SwapCase>& info) {
    const char* const names[] = {"Entering",
                                 "ListingItsFiles",
                                 "ReadingItsFirstFile",
                                 "DeletingItsFirstFile",
                                 "EnteringItsSubfolder",
                                 "RemovingIt"};
    return std::string(names[static_cast<int>(info.param.moment)]) +
           (info.param.asNobody ? "AsNobody" : "AsRoot");
}

const int64_t Old = FileTicks(2001, 1, 1);

class LinkSwap : public AppTest, public testing::WithParamInterface<SwapCase> {
  protected:
    TempTree tree;
    TempTree outside;

    void TearDown() override {
        testseams::SetWalkStepProbe(nullptr);
        AppTest::TearDown();
    }

    // The step, and the path it is taken on, at which the probe swaps
    // "victim" for a link to `outside`.
    std::pair<TWalkStep, std::string> Trigger() const {
        switch (GetParam().moment) {
        case Moment::Entering:
            return {TWalkStep::Entering, tree.Path("victim")};
        case Moment::ListingItsFiles:
            return {TWalkStep::Listing, tree.Folder("victim")}; // its one listing
        case Moment::ReadingItsFirstFile:
            return {TWalkStep::LookingAt, tree.Path("victim/a.log")};
        case Moment::DeletingItsFirstFile:
            return {TWalkStep::Deleting, tree.Path("victim/a.log")};
        case Moment::EnteringItsSubfolder:
            return {TWalkStep::Entering, tree.Path("victim/sub")};
        default:
            return {TWalkStep::Removing, tree.Path("victim")};
        }
    }

    // Runs the window over the tree with the swap armed; "" when everything
    // came out as it must, else what did not.
    std::string RunAndCheck() {
        bool swapped = false;
        const auto trigger = Trigger();
        testseams::SetWalkStepProbe(
            [&](TWalkStep step, std::string_view folder, std::string_view name) {
                if (swapped || step != trigger.first ||
                    std::string(folder) + std::string(name) != trigger.second)
                    return;
                swapped = true;
                std::filesystem::rename(tree.Path("victim"), tree.Path("victim.moved"));
                std::filesystem::create_directory_symlink(outside.Path(), tree.Path("victim"));
            });
        TFormMain* form = MakeForm("snipwood 7 \"" + tree.Path() + "\" *.log -EMPTY -MIN");
        form->TimerRunTimer(nullptr);

        const bool entered = GetParam().moment != Moment::Entering;
        Lines listed;
        for (int i = 0; i < form->ListBoxFileList->Items()->Count(); ++i)
            listed.push_back(form->ListBoxFileList->Items()->Strings(i));
        const Lines expectedListed =
            entered ? Lines{tree.Path("other/d.log"), tree.Path("victim/a.log"),
                            tree.Path("victim/b.log"), tree.Path("victim/sub/c.log")}
                    : Lines{tree.Path("other/d.log")};
        const Lines expectedTree = entered ? Lines{"victim", "victim.moved/"}
                                           : Lines{"victim",
                                                   "victim.moved/",
                                                   "victim.moved/a.log",
                                                   "victim.moved/b.log",
                                                   "victim.moved/sub/",
                                                   "victim.moved/sub/c.log"};

        std::ostringstream failure;
        if (!swapped)
            failure << "the swap never happened; ";
        if (outside.List() != Lines{"a.log", "b.log", "sub/", "sub/c.log"})
            failure << "outside files were touched; ";
        if (listed != expectedListed)
            failure << "listed " << listed.size() << " paths, not " << expectedListed.size()
                    << "; ";
        if (tree.List() != expectedTree)
            failure << "the tree is not as expected; ";
        return failure.str();
    }
};

TEST_P(LinkSwap, NeverReachesOutsideTheTree) {
    for (const char* file : {"victim/a.log", "victim/b.log", "victim/sub/c.log", "other/d.log"})
        tree.File(file, Old);
    for (const char* file : {"a.log", "b.log", "sub/c.log"})
        outside.File(file, Old);
    if (!GetParam().asNobody) {
        EXPECT_EQ(RunAndCheck(), "");
        return;
    }
    testsupport::GiveToNobody(tree.Path());
    testsupport::GiveToNobody(outside.Path());
    EXPECT_EQ(testsupport::InChildAsNobody([this] { return RunAndCheck(); }), "");
}

std::vector<SwapCase> AllCases() {
    std::vector<SwapCase> cases;
    for (Moment moment :
         {Moment::Entering, Moment::ListingItsFiles, Moment::ReadingItsFirstFile,
          Moment::DeletingItsFirstFile, Moment::EnteringItsSubfolder, Moment::RemovingIt})
        for (bool asNobody : {false, true})
            cases.push_back({moment, asNobody});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, LinkSwap, testing::ValuesIn(AllCases()), NameOf);

} // namespace
