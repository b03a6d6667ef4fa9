// The program, as root and as nobody, on trees that try to lead its walk out
// of them: a folder swapped for a link to an outside folder again and again
// while the run goes on, file systems mounted inside the tree, and a chain
// of folders deeper than any path can name.
#include "DeepChain.h"
#include "Mounts.h"
#include "Privileges.h"
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using testsupport::DeepChain;
using testsupport::FileTicks;
using testsupport::ScopedMount;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

std::string Numbered(const std::string& prefix, int number) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.log", number);
    return prefix + name;
}

class HostileTree : public testing::TestWithParam<bool> {
  protected:
    TempTree tree;

    bool AsNobody() const { return GetParam(); }
    unsigned Owner() const { return AsNobody() ? testsupport::NobodyId : 0; }
    // The program must be able to change what it is to trim.
    void Own(const TempTree& owned) const {
        if (AsNobody())
            testsupport::GiveToNobody(owned.Path());
    }

    ProgramResult Snipwood(const Lines& arguments) {
        ProgramOptions options;
        options.unprivileged = AsNobody();
        ProgramResult result = RunProgram(arguments, options);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        return result;
    }
};

std::string UserName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "AsNobody" : "AsRoot";
}

// With one call at a time, and with many in flight, when the walk lists,
// looks and deletes ahead of its events: each folder is still reached only
// through its held parent.
TEST_P(HostileTree, AFolderSwappedForALinkEveryTwoMillisecondsLosesNothingOutside) {
    TempTree outside;
    for (int i = 0; i < 2000; ++i)
        outside.File(Numbered("f", i), Old);
    Own(outside);
    const std::string victim = tree.Path("victim");
    const std::string away = tree.Path("victim.away");
    for (const char* inFlight : {"1", "16", "256"}) {
        SCOPED_TRACE(std::string("--in-flight ") + inFlight);
        for (int i = 0; i < 2000; ++i)
            tree.File(Numbered("victim/f", i), Old);
        Own(tree);
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop) {
                if (rename(victim.c_str(), away.c_str()) == 0 &&
                    symlink(outside.Path().c_str(), victim.c_str()) == 0)
                    ++swaps;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                unlink(victim.c_str());
                rename(away.c_str(), victim.c_str());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const auto result =
            Snipwood({"--in-flight", inFlight, "7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
        stop = true;
        swapper.join();
        EXPECT_GT(swaps.load(), 0);
        EXPECT_EQ(outside.List().size(), 2000u) << "files outside the tree were deleted";
        EXPECT_NE(result.out.find(" files deleted\n"), std::string::npos);
    }
}

TEST_P(HostileTree, MountedFileSystemsInsideAreNeitherTrimmedNorRemoved) {
    TempTree outside;
    outside.File("bound.log", Old);
    tree.File("start/plain/old.log", Old);
    tree.Dir("start/tmp");
    tree.Dir("start/bind");
    ScopedMount tmpfs(ScopedMount::Kind::Tmpfs, tree.Path("start/tmp"));
    if (!tmpfs.Mounted())
        GTEST_SKIP() << tmpfs.Failure();
    ScopedMount bind(ScopedMount::Kind::Bind, tree.Path("start/bind"), outside.Path());
    if (!bind.Mounted())
        GTEST_SKIP() << bind.Failure();
    tree.File("start/tmp/old.log", Old);
    tree.File("start/tmp/sub/old.log", Old);
    Own(tree);
    Own(outside);

    const auto result = Snipwood({"7", tree.Path("start"), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(result.out, ReportText(tree.Folder("start"), "*.log", "older than 7 days",
                                     {tree.Path("start/plain/old.log")}, 1));
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/bind/", "start/bind/bound.log", "start/tmp/",
                                  "start/tmp/old.log", "start/tmp/sub/", "start/tmp/sub/old.log"}));

    // Named as the start, a mounted folder is walked like any other.
    const auto inside = Snipwood({"7", tree.Path("start/tmp"), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(inside.out,
              ReportText(tree.Folder("start/tmp"), "*.log", "older than 7 days",
                         {tree.Path("start/tmp/old.log"), tree.Path("start/tmp/sub/old.log")}, 2));
    EXPECT_EQ(tree.List(), (Lines{"start/", "start/bind/", "start/bind/bound.log", "start/tmp/"}));
}

TEST_P(HostileTree, AChainOf1200FoldersIsTrimmedAndEmptiedToTheBottom) {
    constexpr int Levels = 1200;
    Own(tree); // the root only: the chain is made with its owner
    DeepChain chain(tree.Path(), Levels, "level", Old, Owner());
    ASSERT_GT(chain.Folder(Levels).size(), 4096u);

    Lines listed;
    for (int level = 1; level <= 1000; ++level)
        listed.push_back(chain.Folder(level) + "file.log");
    listed.push_back("More files deleted than listed");
    const auto trimmed = Snipwood({"7", tree.Path(), "*.log", "-MIN"});
    EXPECT_EQ(trimmed.out, ReportText(tree.Folder(), "*.log", "older than 7 days", listed, Levels));
    EXPECT_EQ(chain.FilesLeft(), 0);
    EXPECT_EQ(chain.FoldersLeft(), Levels);

    const auto emptied = Snipwood({"7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(emptied.out, ReportText(tree.Folder(), "*.log", "older than 7 days", {}, 0));
    EXPECT_EQ(chain.FoldersLeft(), 0);
    EXPECT_FALSE(tree.Exists("")) << "the emptied start folder goes too";
}

INSTANTIATE_TEST_SUITE_P(Users, HostileTree, testing::Bool(), UserName);

// The walk keeps its own stack of levels, a few hundred bytes each, and holds
// a bounded number of folders open: a chain far deeper than any stack of
// calls could walk is trimmed and emptied in one run, in little memory.
TEST(DeepTree, AChainOf100000FoldersIsTrimmedAndEmptiedInOneRunInLittleMemory) {
    constexpr int Levels = 100000;
    TempTree tree;
    DeepChain chain(tree.Path(), Levels, "level", Old);
    Lines listed;
    for (int level = 1; level <= 1000; ++level)
        listed.push_back(chain.Folder(level) + "file.log");
    listed.push_back("More files deleted than listed");
    const auto result = RunProgram({"7", tree.Path(), "*.log", "-EMPTY", "-MIN"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ReportText(tree.Folder(), "*.log", "older than 7 days", listed, Levels));
    EXPECT_EQ(chain.FoldersLeft(), 0);
    EXPECT_FALSE(tree.Exists("")) << "the emptied start folder goes too";
    // The peak of every process this test waited for, the run's included: a
    // few hundred bytes per level on top of a run's usual 6 MB (the sanitizer
    // build keeps shadow memory and freed blocks besides).
#ifdef __SANITIZE_ADDRESS__
    constexpr long MostKilobytes = 256L * 1024;
#else
    constexpr long MostKilobytes = 64L * 1024;
#endif
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, MostKilobytes) << "kilobytes at the peak";
}

} // namespace
