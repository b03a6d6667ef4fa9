// End-to-end runs of Snipwood.exe on trees that only the Unix side under
// Wine can make or change while the run goes on: a chain of folders far
// deeper than MAX_PATH and than a recursive walk's stack would allow, and a
// folder swapped for a symbolic link to a folder outside the tree during
// the run, also with calls in flight; and a log on a file system that fills
// during the run. All need Wine's Unix side and skip elsewhere.
#include "SnipwoodProcess.h"
#include "TempTree.h"
#include "UnixSide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace winetest;
using testsupport::TempTree;
using testsupport::UnixNameOf;
using testsupport::Wide;

namespace {

using Names = std::vector<std::string>;

bool Exists(const std::string& path) {
    return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs `script` in /bin/sh on the Unix side. Wine does not let a Windows
// program wait for a Unix process, so the script ends by making the file
// `marker` (a Windows path) when all went well, or `marker` with ".failed"
// when not: true once the first is there, false once the second is or
// neither came within `timeoutMs`. The script's paths are Unix paths in
// single quotes and it holds no double quote.
bool RunShell(const std::string& script, const std::string& marker, DWORD timeoutMs = 120000) {
    const std::string unixMarker = UnixNameOf(marker);
    if (unixMarker.empty())
        return false;
    const std::string failed = marker + ".failed";
    std::wstring command = Wide("/bin/sh -c \"(" + script + ") && : > '" + unixMarker +
                                "' || : > '" + unixMarker + ".failed'\"");
    if (!testsupport::StartUnixProgram(command))
        return false;
    for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
        if (Exists(marker))
            return true;
        if (Exists(failed))
            return false;
        Sleep(20);
    }
    return false;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The Unix side of a test's temporary folders, and a folder of its own for
// the markers and logs. `unixTree` stays "" off Wine, where these tests skip.
class UnixSideTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unixTree = UnixNameOf(tree.Path());
        if (unixTree.empty()) {
            GTEST_SKIP() << "no Unix side to make or change the tree from (not under Wine)";
        }
    }

    // Whatever happened, what the Unix side made goes from there, as the
    // Windows side may not reach it (too deep) or would follow a link out.
    void TearDown() override {
        if (!cleanUp.empty()) {
            EXPECT_TRUE(RunShell(cleanUp, logs.Path("cleaned-up")))
                << "the tree could not be removed from the Unix side";
        }
    }

    std::string Marker(const std::string& name) { return logs.Path(name); }

    TempTree tree;
    TempTree logs;
    std::string unixTree;
    std::string cleanUp; // a script that undoes the Unix side's work
};

// A chain of nested folders "d", each holding an old x.log, its paths far
// past MAX_PATH: the walk reaches each folder through its parent's handle,
// by one name. Only 700 levels, as Wine's time for a level grows with the
// square of its depth, and a chain's nearly with the cube: Wine turns every
// open, even one relative to a held handle, into a whole Unix path, which
// its server resolves a component at a time (a readlink of every prefix),
// and it stats every folder up to the drive's root for the volume serial
// that tells an entered folder's identity. Measured with other work on the
// machine, the whole run: 300 levels in 6 s, 600 in 37 s, 900 in 135 s,
// 1,100 in 217 s, 1,250 in 322 s. A recursive walk's stack is out of any
// Wine test's reach: Wine gives the main thread the 2 MB this build
// reserves, 2,300 levels or more of such a walk (768 to 912 bytes a level),
// and a Unix path may hold 4,096 bytes, some 2,000 levels of "d/" (the
// folders deeper are out of Wine's reach: the next test).
// The chain is made from the Unix side, as the 8-bit API takes no such path.
TEST_F(UnixSideTest, AChainOfSevenHundredFoldersIsTrimmedAndRemovedWhole) {
    constexpr int Levels = 700;
    cleanUp = "rm -rf '" + unixTree + "'";
    // Made in one Perl process, level by level from inside the one above:
    // the shell's cd would put the whole path together and fail past 4,096
    // bytes.
    const std::string make =
        "my $t = time - 30 * 86400; for (1.." + std::to_string(Levels) +
        ") { mkdir q(d) or die; chdir q(d) or die; open(my $f, q(>), q(x.log)) or die; "
        "close $f; utime($t, $t, q(x.log)) or die }";
    ASSERT_TRUE(RunShell("cd '" + unixTree + "' && perl -e '" + make + "'", Marker("chain-made")))
        << "the chain could not be made";

    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    {
        SnipwoodProcess process("--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) +
                                    " *.log -EMPTY -MIN",
                                -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(240000, code)) << "the program did not end";
        EXPECT_EQ(code, 0u);
    }
    EXPECT_EQ(FileContents(errors), "");
    const std::vector<std::string> lines = Lines(FileContents(log));
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    EXPECT_NE(last.find(" " + std::to_string(Levels) + " files deleted; "), std::string::npos)
        << last;
    EXPECT_NE(last.find("; exit code 0"), std::string::npos) << last;
    // The start line, a deletion and a removed folder for each level, the
    // start folder removed, the report.
    EXPECT_EQ(lines.size(), 2u * Levels + 3u);
    EXPECT_FALSE(Exists(tree.Path())) << "the emptied chain should be gone, its start too";
}

// A chain whose Unix paths pass the 4,096 bytes Wine can open: the folders
// beyond are listed in their parents but cannot be entered. That is a
// failure of the run, named on standard error and in the exit code, never a
// folder taken for gone since its listing (the run once ended with 0 and no
// word, a third of the chain left).
TEST_F(UnixSideTest, AListedFolderThatCannotBeEnteredIsAFailureNotAFolderGone) {
    constexpr int Levels = 30; // of 200 characters: past 4,096 bytes at about 20
    cleanUp = "rm -rf '" + unixTree + "'";
    const std::string make = "my $t = time - 30 * 86400; my $n = q(n) x 200; for (1.." +
                             std::to_string(Levels) +
                             ") { mkdir $n or die; chdir $n or die; open(my $f, q(>), q(x.log)) "
                             "or die; close $f; utime($t, $t, q(x.log)) or die }";
    ASSERT_TRUE(RunShell("cd '" + unixTree + "' && perl -e '" + make + "'", Marker("chain-made")))
        << "the chain could not be made";
    const std::string errors = logs.Path("errors.txt");
    {
        SnipwoodProcess process("7 " + Quoted(tree.Path()) + " *.log -EMPTY -MIN", -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(240000, code)) << "the program did not end";
        EXPECT_EQ(code, 1u) << FileContents(errors);
    }
    const std::vector<std::string> lines = Lines(FileContents(errors));
    ASSERT_EQ(lines.size(), 1u) << FileContents(errors);
    EXPECT_EQ(lines[0].rfind("snipwood: cannot read folder " + tree.Path(), 0), 0u) << lines[0];
    EXPECT_TRUE(Exists(tree.Path())) << "a chain that could not be walked whole stays";
}

// A folder of the tree swapped, from the Unix side, for a symbolic link to
// a folder outside it, after the start folder was listed and before the
// walk comes to it. Wine follows such a link on every open and shows it as
// no reparse point, so what keeps the run out is the identity the listing
// gave: the folder found at that name is not the one listed. The outside
// holds only this test's own old files, since Wine deletes through a link.
//
// With the program's default of calls in flight (0 below: no --in-flight),
// and with 1, 16 and 256. With calls in flight the walk may have listed,
// entered and trimmed the folder ahead of the swap, through the folder it
// held, which the swap only renames; or it meets the link at the name:
// either way nothing outside the tree is touched, and whatever of the folder
// is gone the log names. Any exit code will do (0 is seen: the folder
// listed is gone, as if removed by another program, which is no failure of
// the run).
class EndToEndSwapInFlightTest : public UnixSideTest,
                                 public ::testing::WithParamInterface<unsigned> {};

TEST_P(EndToEndSwapInFlightTest, AFolderSwappedForALinkOutLeadsNowhere) {
    constexpr int BigFiles = 3000;
    const int64_t old = testsupport::NowTicks() - 30 * testsupport::TicksPerDay;
    for (int i = 0; i < BigFiles; ++i)
        tree.File("a-big/f" + std::to_string(10000 + i) + ".log", old);
    tree.File("m-target/x.log", old);
    tree.File("m-target/sub/y.log", old);
    tree.File("z-after/z.log", old);
    TempTree outside;
    outside.File("keep.log", old);
    outside.File("sub/deep.log", old);
    const std::string unixOutside = UnixNameOf(outside.Path());
    ASSERT_FALSE(unixOutside.empty());
    // The link goes from the Unix side: Wine would remove what it leads to.
    cleanUp = "cd '" + unixTree + "' && if [ -L m-target ]; then rm m-target; fi && " +
              "if [ -d m-held ]; then mv m-held m-target; fi";

    const std::string first = tree.Path("a-big/f10000.log");
    const std::string lastBig =
        tree.Path("a-big/f" + std::to_string(10000 + BigFiles - 1) + ".log");
    const std::string log = logs.Path("run.log");
    const std::string errors = logs.Path("errors.txt");
    DWORD code = 12345;
    bool swappedInTime = false;
    {
        const std::string inFlight =
            GetParam() == 0 ? std::string() : "--in-flight " + std::to_string(GetParam()) + " ";
        SnipwoodProcess process(inFlight + "--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) +
                                    " *.log -EMPTY -MIN",
                                -1, errors);
        ASSERT_TRUE(WaitUntilGone({first}, 120000)) << "the run did not begin";
        ASSERT_TRUE(RunShell("cd '" + unixTree + "' && mv m-target m-held && ln -s '" +
                                 unixOutside + "' m-target",
                             Marker("swapped")))
            << "the folder could not be swapped";
        swappedInTime = Exists(lastBig);
        ASSERT_TRUE(process.WaitForExit(240000, code)) << "the program did not end";
    }
    RecordProperty("exit_code", static_cast<int>(code));
    EXPECT_TRUE(swappedInTime) << "the walk was done with a-big before the swap: nothing was shown";
    EXPECT_EQ(outside.List(), (Names{"keep.log", "sub/", "sub/deep.log"}));
    EXPECT_FALSE(Exists(tree.Path("a-big"))) << "a-big, never swapped, should be trimmed and gone";
    EXPECT_FALSE(Exists(tree.Path("z-after"))) << "z-after, never swapped, should be gone";
    ASSERT_TRUE(RunShell(cleanUp, Marker("restored")));
    cleanUp.clear();
    // What the log names of the swapped folder's tree, as the tree lists it.
    std::set<std::string> gone;
    for (const std::string& line : Lines(FileContents(log)))
        for (const std::string what : {"Z deleted ", "Z removed folder "}) {
            const std::string::size_type at = line.find(what + tree.Folder() + "m-target");
            if (at == std::string::npos)
                continue;
            std::string relative = line.substr(at + what.size() + tree.Folder().size());
            std::replace(relative.begin(), relative.end(), '\\', '/');
            gone.insert(relative);
        }
    Names left;
    for (const char* path : {"m-target/", "m-target/sub/", "m-target/sub/y.log", "m-target/x.log"})
        if (gone.count(path) == 0)
            left.push_back(path);
    EXPECT_EQ(tree.List(), left) << "what is gone of the folder is what the log names";
}

INSTANTIATE_TEST_SUITE_P(Counts, EndToEndSwapInFlightTest, ::testing::Values(0u, 1u, 16u, 256u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return info.param == 0 ? std::string("TheDefault")
                                                    : "InFlight" + std::to_string(info.param);
                         });

// A log on a file system that fills in the middle of a run: a tmpfs of
// 128 KiB mounted from the Unix side (as root; elsewhere the test skips).
// Every file gone is named once, in the log or on the one error line; the
// log holds whole lines only, and once there is room the next run's block
// starts on a line of its own.
TEST_F(UnixSideTest, AFullDiskLosesNoDeletionAndLeavesNoTornLine) {
    constexpr int Files = 2500;
    const std::string small = logs.Path("small");
    ASSERT_TRUE(CreateDirectoryA(small.c_str(), nullptr));
    const std::string unixSmall = UnixNameOf(small);
    if (!RunShell("[ $(id -u) = 0 ] && mount -t tmpfs -o size=128k snipwood-test '" + unixSmall +
                      "'",
                  Marker("mounted")))
        GTEST_SKIP() << "no tmpfs could be mounted on the Unix side (that needs root)";
    cleanUp = "umount -l '" + unixSmall + "'";
    const std::string make = "my $t = time - 30 * 86400; for (10000.." +
                             std::to_string(10000 + Files - 1) +
                             ") { my $n = qq(f$_-with-a-longer-name.log); open(my $f, q(>), $n) "
                             "or die; close $f; utime($t, $t, $n) or die }";
    ASSERT_TRUE(RunShell("cd '" + unixTree + "' && perl -e '" + make + "'", Marker("files-made")))
        << "the files could not be made";
    const std::string filler = small + "\\filler";
    std::ofstream(filler, std::ios::binary) << std::string(16384, 'x');

    const std::string log = small + "\\run.log";
    const std::string errors = logs.Path("errors.txt");
    {
        // One call at a time, the break stops the run at the file it could
        // not record: one error line (with calls in flight, one per file
        // deleted ahead of the break: the Linux end-to-end tests).
        SnipwoodProcess process("--in-flight 1 --log " + Quoted(log) + " 7 " + Quoted(tree.Path()) +
                                    " *.log -MIN",
                                -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(240000, code)) << "the program did not end";
        EXPECT_EQ(code, 1u) << FileContents(errors);
    }
    const std::string text = FileContents(log);
    ASSERT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        << "the last line is not whole";
    const std::regex form("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ (.*)");
    std::set<std::string> named;
    for (const std::string& line : Lines(text)) {
        std::smatch parts;
        if (!std::regex_match(line, parts, form)) {
            ADD_FAILURE() << "a line without its time: " << line;
            continue;
        }
        const std::string record = parts[1];
        if (record.rfind("deleted ", 0) == 0) {
            EXPECT_TRUE(named.insert(record.substr(8)).second) << record;
        }
    }
    const std::vector<std::string> errorLines = Lines(FileContents(errors));
    ASSERT_EQ(errorLines.size(), 1u) << FileContents(errors);
    const std::string head = "snipwood: cannot write the log " + log + ": ";
    const std::string::size_type at = errorLines[0].find("; not recorded there: ");
    ASSERT_EQ(errorLines[0].rfind(head, 0), 0u) << errorLines[0];
    ASSERT_NE(at, std::string::npos) << errorLines[0];
    EXPECT_TRUE(named.insert(errorLines[0].substr(at + 22)).second) << errorLines[0];
    int gone = 0;
    for (int i = 0; i < Files; ++i) {
        const std::string path =
            tree.Path("f" + std::to_string(10000 + i) + "-with-a-longer-name.log");
        const bool there = Exists(path);
        gone += there ? 0 : 1;
        EXPECT_NE(there, named.count(path) == 1) << path;
    }
    EXPECT_EQ(named.size(), static_cast<std::size_t>(gone));
    EXPECT_LT(gone, Files) << "the log never stopped the run";

    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    {
        SnipwoodProcess process(
            "--log " + Quoted(log) + " 7 " + Quoted(tree.Path()) + " nothing.log -MIN", -1, errors);
        DWORD code = 12345;
        ASSERT_TRUE(process.WaitForExit(240000, code)) << "the program did not end";
        EXPECT_EQ(code, 0u) << FileContents(errors);
    }
    const std::string after = FileContents(log);
    ASSERT_EQ(after.compare(0, text.size(), text), 0);
    const std::vector<std::string> next = Lines(after.substr(text.size()));
    ASSERT_EQ(next.size(), 2u) << after.substr(text.size());
    EXPECT_NE(next[0].find(" started: "), std::string::npos) << next[0];
}

} // namespace
