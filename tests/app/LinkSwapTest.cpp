// The whole run over a tree in which a user who may write there swaps a
// folder for a link to a folder outside it, at each moment that matters:
// between the listing of its parent and its walk, during its walk, and just
// before it is removed. The platform's walk probe makes the swap happen at
// exactly that moment; the run is made as root and as nobody. Nothing
// outside is ever touched.
#include "AppFixture.h"

#include "Privileges.h"
#include "TempTree.h"
#include "posix/folder_chain.h"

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
    EnteringItsSubfolder,
    RemovingIt
};

struct SwapCase {
    Moment moment;
    bool asNobody;
};

std::string NameOf(const testing::TestParamInfo<SwapCase>& info) {
    const char* const names[] = {"Entering", "ListingItsFiles", "ReadingItsFirstFile",
                                 "EnteringItsSubfolder", "RemovingIt"};
    return std::string(names[static_cast<int>(info.param.moment)]) +
           (info.param.asNobody ? "AsNobody" : "AsRoot");
}

const int64_t Old = FileTicks(2001, 1, 1);

class LinkSwap : public AppTest, public testing::WithParamInterface<SwapCase> {
  protected:
    TempTree tree;
    TempTree outside;

    void TearDown() override {
        posix::SetWalkProbeForTests(nullptr);
        AppTest::TearDown();
    }

    // The path at which the probe swaps "victim" for a link to `outside`.
    std::string Trigger() const {
        switch (GetParam().moment) {
        case Moment::Entering:
            return tree.Folder("victim");
        case Moment::ListingItsFiles:
            return tree.Folder("victim") + "*"; // its one listing
        case Moment::ReadingItsFirstFile:
            return tree.Path("victim/a.log");
        case Moment::EnteringItsSubfolder:
            return tree.Folder("victim/sub");
        default:
            return tree.Path("victim");
        }
    }

    // Runs the window over the tree with the swap armed; "" when everything
    // came out as it must, else what did not.
    std::string RunAndCheck() {
        bool swapped = false;
        const std::string trigger = Trigger();
        posix::SetWalkProbeForTests([&](const std::string& path) {
            if (swapped || path != trigger)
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
    for (Moment moment : {Moment::Entering, Moment::ListingItsFiles, Moment::ReadingItsFirstFile,
                          Moment::EnteringItsSubfolder, Moment::RemovingIt})
        for (bool asNobody : {false, true})
            cases.push_back({moment, asNobody});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, LinkSwap, testing::ValuesIn(AllCases()), NameOf);

} // namespace
