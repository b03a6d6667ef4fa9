// End-to-end test on the bench's slow store (a FUSE pass-through that waits
// in every metadata call and serves many calls at once, as a share does): a
// run with many calls in flight still does all the work, every old matching
// file deleted and logged, every other file left, the count right. The store
// is mounted by the test over a backing folder it made, and unmounted however
// the test ends; without FUSE the test is skipped, saying why.
#include "ProgramRun.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using testsupport::NowTicks;
using testsupport::TempTree;
using Lines = std::vector<std::string>;

namespace {

// The device of a folder, or 0 when it cannot be read.
dev_t DeviceOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

// Starts a program with its standard output thrown away and its standard
// error into `errorPath` ("/dev/null" for none), searched for in PATH; 0,
// or the spawn's error code.
int StartQuietly(const std::vector<std::string>& arguments, const std::string& errorPath,
                 pid_t& child) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

// Runs a program to its end with its output thrown away; its exit code, or
// -1 when it could not be started.
int RunQuietly(const std::vector<std::string>& arguments) {
    pid_t child = -1;
    if (StartQuietly(arguments, "/dev/null", child) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The slow store mounted on `mountPoint` over `backing`, its program in the
// foreground as a child of the test. Mounted() is true from a mount that took
// until Unmount() or the destructor, which unmount it and end the program
// in every case, even after the test has failed; Failure() says why a mount
// did not take.
class MountedStore {
  public:
    MountedStore(const std::string& program, const std::string& backing,
                 const std::string& mountPoint, const std::string& delayMilliseconds,
                 const std::string& statsPath)
        : FMountPoint(mountPoint), FErrorPath(statsPath + ".err") {
        const dev_t outside = DeviceOf(mountPoint);
        const std::vector<std::string> arguments = {program,           "--foreground", "--delay-ms",
                                                    delayMilliseconds, "--stats",      statsPath,
                                                    backing,           mountPoint};
        const int failed = StartQuietly(arguments, FErrorPath, FStore);
        if (failed != 0) {
            FStore = -1;
            FFailure = "the slow store cannot be started: " + std::string(std::strerror(failed));
            return;
        }
        // The mount has taken when the folder shows another device.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (DeviceOf(mountPoint) != outside) {
                FMounted = true;
                return;
            }
            int status = 0;
            if (waitpid(FStore, &status, WNOHANG) == FStore) {
                FStore = -1;
                FFailure = "the slow store did not mount: " + FirstLine(FileContents(FErrorPath));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FFailure = "the slow store did not mount within 10 s";
    }
    ~MountedStore() { Unmount(); }
    MountedStore(const MountedStore&) = delete;
    MountedStore& operator=(const MountedStore&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Failure() const { return FFailure; }

    // Unmounts, and waits for the program to end (it writes its counts then).
    void Unmount() {
        if (FMounted && RunQuietly({"fusermount3", "-u", FMountPoint}) != 0 &&
            umount2(FMountPoint.c_str(), 0) != 0)
            umount2(FMountPoint.c_str(), MNT_DETACH);
        FMounted = false;
        if (FStore < 0)
            return;
        // An unmounted store ends by itself; one that does not is ended.
        for (int signal : {0, SIGTERM, SIGKILL}) {
            if (signal != 0)
                kill(FStore, signal);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (std::chrono::steady_clock::now() < giveUp) {
                if (waitpid(FStore, &status, WNOHANG) == FStore) {
                    FStore = -1;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

  private:
    static std::string FirstLine(const std::string& text) {
        return text.substr(0, text.find('\n'));
    }

    const std::string FMountPoint;
    const std::string FErrorPath;
    pid_t FStore = -1;
    bool FMounted = false;
    std::string FFailure;
};

// The value of `key` in the store's counts ("key value" lines), or -1.
long StoreCount(const std::string& counts, const std::string& key) {
    std::istringstream lines(counts);
    std::string name;
    long value = 0;
    while (lines >> name >> value)
        if (name == key)
            return value;
    return -1;
}

class SlowStore : public ProgramTest {
  protected:
    void SetUp() override {
#ifndef SNIPWOOD_SLOW_STORE
        GTEST_SKIP() << "the slow store was not built (no libfuse3 found by pkg-config)";
#else
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no usable /dev/fuse: " << std::strerror(errno);
        tree.Dir("mount");
        tree.Dir("backing");
        store = std::make_unique<MountedStore>(SNIPWOOD_SLOW_STORE, tree.Path("backing"),
                                               tree.Path("mount"), "1", StatsPath());
        if (!store->Mounted())
            GTEST_SKIP() << store->Failure();
#endif
    }
    void TearDown() override {
        store.reset();
    }

    std::string StatsPath() const {
        return logs.Path("store.counts");
    }

    TempTree logs;
    std::unique_ptr<MountedStore> store;
};

// Whether the program has the option --in-flight (a build before it has not).
bool HasInFlightOption() {
    return RunProgram({"--help"}).out.find("--in-flight") != std::string::npos;
}

} // namespace

TEST_F(SlowStore, ARunWithManyCallsInFlightDoesAllTheWork) {
    // 600 files in 12 folders below 4: .log, .LOG and .txt files, three in
    // four old, and some old .log files read-only, which stay.
    std::set<std::string> kept, deleted;
    for (int top = 0; top < 4; ++top) {
        for (int sub = 0; sub < 3; ++sub) {
            const std::string folder = "f" + std::to_string(top) + "/s" + std::to_string(sub);
            for (int i = 0; i < 50; ++i) {
                const std::string stem = folder + "/file" + std::to_string(i);
                const std::string name = stem + (i % 3 == 0   ? ".txt"
                                                 : i % 3 == 1 ? ".log"
                                                              : ".LOG");
                const bool old = i % 4 != 3;
                tree.File("backing/tree/" + name, old ? Old : NowTicks());
                const bool readOnly = i % 3 != 0 && old && i % 10 == 0;
                if (readOnly)
                    tree.SetReadOnly("backing/tree/" + name);
                (i % 3 != 0 && old && !readOnly ? deleted : kept).insert(name);
            }
        }
    }
    ASSERT_EQ(kept.size() + deleted.size(), 600u);

    Lines arguments = {"--log", logs.Path("run.log")};
    const bool inFlightOption = HasInFlightOption();
    if (inFlightOption)
        arguments.insert(arguments.end(), {"--in-flight", "16"});
    const std::string start = tree.Folder("mount/tree");
    arguments.insert(arguments.end(), {"7", start, "*.log", "-MIN"});
    ProgramOptions options;
    options.deadlineSeconds = 120;
    const auto result = Snipwood(arguments, options);
    EXPECT_EQ(result.err, "");

    // The log names each deleted file once, in the order of the report.
    Lines loggedDeletions;
    const Lines texts = LogTexts(FileContents(logs.Path("run.log")));
    for (const auto& text : texts)
        if (text.rfind("deleted ", 0) == 0)
            loggedDeletions.push_back(text.substr(8));
    std::set<std::string> expectedPaths;
    for (const auto& name : deleted)
        expectedPaths.insert(start + name);
    EXPECT_EQ(std::set<std::string>(loggedDeletions.begin(), loggedDeletions.end()), expectedPaths);
    EXPECT_EQ(loggedDeletions.size(), deleted.size());
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find(std::to_string(deleted.size()) + " files deleted"),
              std::string::npos)
        << texts.back();
    EXPECT_EQ(result.out, ReportText(start, "*.log", "older than 7 days", loggedDeletions,
                                     static_cast<int>(deleted.size())));

    // Through the store to its backing folder: what is left is what the
    // rules keep.
    store->Unmount();
    Lines left;
    for (const auto& path : tree.List())
        if (path.rfind("backing/tree/", 0) == 0 && path.back() != '/')
            left.push_back(path.substr(13));
    EXPECT_EQ(left, Lines(kept.begin(), kept.end()));

    // Every file the wildcards match was looked at through the store; with
    // the option, more than one call was in flight at some moment.
    const std::string counts = FileContents(StatsPath());
    EXPECT_GE(StoreCount(counts, "unlink"), static_cast<long>(deleted.size())) << counts;
    if (inFlightOption) {
        EXPECT_GT(StoreCount(counts, "peak_in_flight"), 1) << counts;
    }
}
