// Tests of the tree scanner on real temporary trees: the order of events,
// which entries qualify, the mask list, and the properties at each event.
#include "TempTree.h"
#include "TreeScan.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include "Seams.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "DeepChain.h"
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using testsupport::TempTree;

namespace {

// Runs a scanner over a tree and writes down its events, with paths made
// relative to the tree ("" for the root) and '/' as the delimiter.
class ScanLog : public ::testing::Test {
  protected:
    TempTree tree;
    TTreeScanner scanner{nullptr};
    std::vector<std::string> events;

    void SetUp() override {
        scanner.OnDirectoryFound = [this](vcl::TObject*) {
            Write("found " + tree.Relative(scanner.DirectoryFound()) + " @" +
                  tree.Relative(scanner.FileFound()));
        };
        scanner.OnFileFound = [this](vcl::TObject*) {
            Write("file " + tree.Relative(scanner.FileFound()));
        };
        scanner.OnDirectoryDone = [this](vcl::TObject*) {
            Write("done " + tree.Relative(scanner.FileFound()));
        };
        scanner.OnSearchDone = [this](vcl::TObject*) { Write("search done"); };
    }

    void Write(const std::string& line) { events.push_back(line); }

    std::vector<std::string> Run(const std::string& masks, const std::string& start = "") {
        scanner.SetInitialDirectory(start.empty() ? tree.Path() : start);
        scanner.SetFileMaskCommaText(masks);
        events.clear();
        scanner.Search();
        return events;
    }

    std::vector<std::string> Files(const std::string& masks) {
        std::vector<std::string> files;
        for (const auto& event : Run(masks))
            if (event.rfind("file ", 0) == 0)
                files.push_back(event.substr(5));
        return files;
    }
};

using Events = std::vector<std::string>;

int64_t Ticks(const FILETIME& time) {
    return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 |
                                time.dwLowDateTime);
}

} // namespace

TEST_F(ScanLog, ReportsFilesThenSubfoldersInCaselessOrderAndTheStartFolderLast) {
    tree.File("B.txt");
    tree.File("a.txt");
    tree.File("Z/z1.txt");
    tree.File("y/y1.txt");
    tree.Dir("y/inner");
    EXPECT_EQ(Run("*.*"), (Events{
                              "found  @<>",
                              "file a.txt",
                              "file B.txt",
                              "found y/ @B.txt",
                              "file y/y1.txt",
                              "found y/inner/ @y/y1.txt",
                              "done y/inner/",
                              "done y/",
                              "found Z/ @y/",
                              "file Z/z1.txt",
                              "done Z/",
                              "done ",
                              "search done",
                          }));
    EXPECT_EQ(scanner.FileFound(), tree.Folder());
    EXPECT_FALSE(scanner.SearchInProgress());
}

TEST_F(ScanLog, PropertiesAtEachEvent) {
    tree.File("data.bin", std::string(1234, 'x'));
    tree.Dir("sub");
    struct Seen {
        std::string directory, file;
        int32_t size;
        bool inProgress;
    };
    std::vector<Seen> seen;
    auto note = [&](vcl::TObject* sender) {
        EXPECT_EQ(sender, &scanner);
        seen.push_back({tree.Relative(scanner.DirectoryFound()), tree.Relative(scanner.FileFound()),
                        scanner.FileSize(), scanner.SearchInProgress()});
    };
    scanner.OnDirectoryFound = scanner.OnFileFound = scanner.OnDirectoryDone =
        scanner.OnSearchDone = note;
    Run("*.bin");
    ASSERT_EQ(seen.size(), 6u);
    const Seen expected[] = {
        {"", "<>", 0, true},           // start folder: FileFound still empty
        {"", "data.bin", 1234, true},  // the file
        {"sub/", "data.bin", 0, true}, // subfolder begins: the parent's last file
        {"sub/", "sub/", 0, true},     // subfolder done
        {"sub/", "", 0, true},         // start folder done
        {"sub/", "", 0, false},        // search done
    };
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].directory, expected[i].directory) << i;
        EXPECT_EQ(seen[i].file, expected[i].file) << i;
        EXPECT_EQ(seen[i].size, expected[i].size) << i;
        EXPECT_EQ(seen[i].inProgress, expected[i].inProgress) << i;
    }
}

// Files and subfolders come in the order of their whole paths in a sorted
// list, a subfolder's path with its final delimiter: a name that another
// begins with sorts after it where the delimiter sorts after the next
// character ("x-y/" before "x/").
TEST_F(ScanLog, FilesAndSubfoldersComeInTheOrderOfTheirPaths) {
    const std::vector<std::string> names = {"x", "x-y", "x.z", "x_y", "X2", "xa", "x y", "x~"};
    for (const auto& name : names) {
        tree.File(name + ".txt");
        tree.File(name + "/inner.txt");
    }
    auto sortedPaths = [](std::vector<std::string> paths) {
        vcl::TStringList list;
        list.SetSorted(true);
        list.SetCaseTieBreak(true);
        for (const auto& path : paths)
            list.Add(path);
        std::vector<std::string> order;
        for (const auto& item : list.Items())
            order.push_back(item.text);
        return order;
    };
    std::vector<std::string> files, folders;
    for (const auto& name : names) {
        files.push_back(tree.Folder() + name + ".txt");
        folders.push_back(tree.Folder() + name + vcl::PathDelimiter);
    }
    std::vector<std::string> seenFiles, seenFolders;
    scanner.OnFileFound = [&](vcl::TObject*) {
        if (tree.Relative(scanner.FileFound()).find('/') == std::string::npos)
            seenFiles.push_back(scanner.FileFound());
    };
    scanner.OnDirectoryFound = [&](vcl::TObject*) {
        if (scanner.DirectoryFound() != tree.Folder())
            seenFolders.push_back(scanner.DirectoryFound());
    };
    Run("*.txt");
    ASSERT_EQ(seenFiles.size(), names.size());
    EXPECT_EQ(seenFiles, sortedPaths(files));
    EXPECT_EQ(seenFolders, sortedPaths(folders));
}

TEST_F(ScanLog, AFileTwoMasksMatchIsReportedOnce) {
    tree.File("trace.log");
    tree.File("other.txt");
    EXPECT_EQ(Files("*.log,trace*,*.txt"), (Events{"other.txt", "trace.log"}));
}

TEST_F(ScanLog, MatchingIgnoresCaseAndStarDotStarMatchesNamesWithoutADot) {
    tree.File("TRACE.LOG");
    tree.File("readme");
    tree.File("trace.txt");
    EXPECT_EQ(Files("trace*.log"), (Events{"TRACE.LOG"}));
    EXPECT_EQ(Files("*.*"), (Events{"readme", "TRACE.LOG", "trace.txt"}));
    EXPECT_EQ(Files("?????"), Events{});
    EXPECT_EQ(Files("??????"), (Events{"readme"}));
}

// The masks are matched against the long names of one listing, by the
// system's long-name rules: on Windows a mask ending in a dot is the mask
// without it, and "*." takes the names without a dot; on Linux a dot is a
// dot (and a name may end in one).
TEST_F(ScanLog, MasksMatchTheListedNamesByTheLongNameRules) {
    for (const char* name : {"a.log", "f.logx", "g.log1", "longfilename.logfile", "b.html",
                             "page.html", "keep.txt", "noext", "Notes"})
        tree.File(name);
#ifndef _WIN32
    tree.File("trailing.");
#endif
    struct Case {
        const char* masks;
        Events files;
    };
    const Case cases[] = {
        {"*.log", {"a.log"}},
        {"*.htm", {}},
        {"*.html", {"b.html", "page.html"}},
        {"LONGFI~1.LOG", {}},
#ifdef _WIN32
        {"*.", {"noext", "Notes"}},
        {"notes.", {"Notes"}},
        {"*.log.", {"a.log"}},
#else
        {"*.", {"trailing."}},
        {"notes.", {}},
        {"*.log.", {}},
#endif
        {"?.*", {"a.log", "b.html", "f.logx", "g.log1"}},
        {"keep.txt,KEEP.TXT,k*", {"keep.txt"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Files(c.masks), c.files) << c.masks;
}

// One listing of each folder gives its subfolders and the files of every
// mask.
TEST_F(ScanLog, EachFolderIsListedOnce) {
    tree.File("a.log");
    tree.File("b.txt");
    tree.File("sub/c.log");
    tree.File("sub/deeper/d.txt");
    tree.Dir("other");
    std::vector<std::string> listed;
    testseams::SetWalkStepProbe(
        [&](TWalkStep step, std::string_view folder, std::string_view name) {
            if (step == TWalkStep::Listing)
                listed.push_back(std::string(folder) + std::string(name));
        });
    EXPECT_EQ(Files("*.log,*.txt,a*,plain.name"),
              (Events{"a.log", "b.txt", "sub/c.log", "sub/deeper/d.txt"}));
    testseams::Reset();
    EXPECT_EQ(listed, (std::vector<std::string>{tree.Folder(), tree.Folder("other"),
                                                tree.Folder("sub"), tree.Folder("sub/deeper")}));
}

TEST_F(ScanLog, AnEmptyMaskListWalksTheTreeWithoutFiles) {
    tree.File("a.txt");
    tree.File("sub/b.txt");
    EXPECT_EQ(Run(""), (Events{"found  @<>", "found sub/ @", "done sub/", "done ", "search done"}));
}

TEST_F(ScanLog, RecursiveFalseFromTheStartReportsOnlyTheStartFolder) {
    tree.File("a.txt");
    tree.File("sub/b.txt");
    scanner.SetRecursive(false);
    EXPECT_EQ(Run("*.txt"), (Events{"found  @<>", "file a.txt", "done ", "search done"}));
}

TEST_F(ScanLog, RecursiveSetFalseByAHandlerReportsWaitingSubfoldersWithoutEnteringThem) {
    tree.File("a/a1.txt");
    tree.File("a/x/deep.txt");
    tree.File("a/y/deep.txt");
    tree.File("b/b1.txt");
    auto previous = scanner.OnFileFound;
    scanner.OnFileFound = [&](vcl::TObject* sender) {
        previous(sender);
        scanner.SetRecursive(false);
    };
    EXPECT_EQ(Run("*.txt"), (Events{
                                "found  @<>",
                                "found a/ @",
                                "file a/a1.txt",
                                "found a/ @a/x/", // listed below a, not entered
                                "found a/ @a/y/",
                                "done a/",
                                "found a/ @b/", // still waiting at the top
                                "done ",
                                "search done",
                            }));
}

TEST_F(ScanLog, AMissingStartFolderGivesItsTwoEventsAndNoError) {
    const std::string missing = tree.Path("missing");
    EXPECT_EQ(Run("*.*", missing), (Events{"found missing/ @<>", "done missing/", "search done"}));
}

// Folders the system would not list, told apart from folders with nothing
// to find.
class ScanErrors : public ScanLog {
  protected:
    void SetUp() override {
        ScanLog::SetUp();
        scanner.OnDirectoryError = [this](vcl::TObject*) {
            codes.push_back(scanner.ErrorCode());
            Write("error " + tree.Relative(scanner.FileFound()));
        };
    }
    std::vector<uint32_t> codes;
};

TEST_F(ScanErrors, AMissingStartFolderIsReportedOnceBetweenItsTwoEvents) {
    for (const bool recursive : {true, false}) {
        scanner.SetRecursive(recursive);
        codes.clear();
        EXPECT_EQ(Run("*.log,*.txt,named.txt", tree.Path("missing")),
                  (Events{"found missing/ @<>", "error missing/", "done missing/", "search done"}))
            << recursive;
        EXPECT_EQ(codes, std::vector<uint32_t>{ERROR_PATH_NOT_FOUND}) << recursive;
        EXPECT_EQ(scanner.ErrorCode(), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    }
}

// Only the finished folder whose error fired is told unread at its done
// event, and nothing is at any other event.
TEST_F(ScanErrors, TheDoneEventTellsAFolderThatCouldNotBeRead) {
    tree.File("a/one.log");
    tree.File("b/two.log");
    std::vector<std::string> unread;
    const auto done = scanner.OnDirectoryDone;
    scanner.OnDirectoryDone = [&](vcl::TObject* sender) {
        if (scanner.DoneDirectoryUnread())
            unread.push_back(tree.Relative(scanner.FileFound()));
        done(sender);
    };
    scanner.OnFileFound = [&](vcl::TObject*) { EXPECT_FALSE(scanner.DoneDirectoryUnread()); };
    Run("*.log");
    EXPECT_EQ(unread, std::vector<std::string>{});
    Run("*.log", tree.Path("missing"));
    EXPECT_EQ(unread, std::vector<std::string>{"missing/"});
    EXPECT_FALSE(scanner.DoneDirectoryUnread()) << "after the search";
}

TEST_F(ScanErrors, AStartFolderThatIsAFileIsReported) {
    tree.File("plain.txt");
    Run("*.txt", tree.Path("plain.txt"));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_NE(codes[0], 0u);
    EXPECT_EQ(events[1], "error plain.txt/");
}

TEST_F(ScanErrors, FoldersWithNothingToFindAreNoError) {
    tree.Dir("empty");
    tree.File("other/readme.md");
    tree.File("some/a.txt");
    EXPECT_EQ(Files("*.txt,*.log,named.txt"), Events{"some/a.txt"});
    EXPECT_TRUE(codes.empty());
    scanner.SetRecursive(false);
    Run("*.log", tree.Path("empty"));
    EXPECT_TRUE(codes.empty());
}

#ifndef _WIN32
TEST_F(ScanErrors, AFolderThatCannotBeReadIsReportedAndTheWalkGoesOn) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    tree.File("locked/a.txt");
    tree.File("open/b.txt");
    std::filesystem::permissions(tree.Path("locked"), std::filesystem::perms::none);
    const Events events = Run("*.txt");
    std::filesystem::permissions(tree.Path("locked"), std::filesystem::perms::owner_all);
    EXPECT_EQ(events, (Events{"found  @<>", "found locked/ @", "error locked/", "done locked/",
                              "found open/ @locked/", "file open/b.txt", "done open/", "done ",
                              "search done"}));
    EXPECT_EQ(codes, std::vector<uint32_t>{ERROR_ACCESS_DENIED});
}
#endif

TEST_F(ScanLog, FileAttributesComeWithEachFile) {
    tree.File("plain.txt");
    tree.File("fixed.txt");
    tree.SetReadOnly("fixed.txt");
    std::vector<uint32_t> readOnly;
    scanner.OnFileFound = [&](vcl::TObject*) {
        EXPECT_EQ(scanner.FoundFile().attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
        readOnly.push_back(scanner.FoundFile().attributes & FILE_ATTRIBUTE_READONLY);
    };
    scanner.OnDirectoryDone = [&](vcl::TObject*) { EXPECT_EQ(scanner.FoundFile().attributes, 0u); };
    Run("*.txt");
    tree.SetReadOnly("fixed.txt", false);
    EXPECT_EQ(readOnly, (std::vector<uint32_t>{FILE_ATTRIBUTE_READONLY, 0}));
}

// The time each file had when its folder was listed, and none at other
// events. Where the listing gives names alone (Linux), the time is read
// just before the file's own event.
TEST_F(ScanLog, TheListedLastWriteTimeComesWithEachFile) {
    const int64_t old = testsupport::FileTicks(2001, 2, 3, 4, 5, 6, 7);
    const int64_t young = testsupport::FileTicks(2030, 1, 1);
    tree.File("a.txt", old);
    tree.File("b.txt", young);
    std::vector<int64_t> times;
    scanner.OnFileFound = [&](vcl::TObject*) {
        times.push_back(Ticks(scanner.FoundFile().lastWrite));
        if (times.size() == 1)
            tree.SetTime("b.txt", old); // written after the listing
    };
    scanner.OnDirectoryDone = [&](vcl::TObject*) {
        EXPECT_EQ(Ticks(scanner.FoundFile().lastWrite), 0);
    };
    Run("*.txt");
#ifdef _WIN32
    EXPECT_EQ(times, (std::vector<int64_t>{old, young}));
#else
    EXPECT_EQ(times, (std::vector<int64_t>{old, old}));
#endif
}

// Through the held folder of the event: the look for a deletion, which on
// Linux is the one the walk made for the event, and the deletion of exactly
// the looked file, which uses the look up; outside their events both are
// refused.
TEST_F(ScanLog, AHandlerLooksAtAndDeletesTheFoundFileThroughItsHeldFolder) {
    const int64_t old = testsupport::FileTicks(2001, 2, 3);
    tree.File("a.txt", old);
    tree.File("sub/b.txt", old);
    std::vector<std::string> steps;
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view name) {
        if (step == TWalkStep::LookingAt || step == TWalkStep::Deleting)
            steps.push_back((step == TWalkStep::LookingAt ? "look " : "delete ") +
                            std::string(name));
    });
    std::vector<DWORD> results;
    std::vector<int64_t> times;
    scanner.OnFileFound = [&](vcl::TObject*) {
        TFoundFileLook look;
        results.push_back(scanner.LookAtFoundFile(look));
        times.push_back(Ticks(look.Facts().lastWrite));
        results.push_back(scanner.DeleteFoundFile(std::move(look)));
        EXPECT_FALSE(look.Taken());
        results.push_back(scanner.DeleteFoundFile(std::move(look))); // used up
    };
    scanner.OnDirectoryDone = [&](vcl::TObject*) {
        TFoundFileLook look;
        results.push_back(scanner.LookAtFoundFile(look));
        results.push_back(scanner.DeleteFoundFile(std::move(look)));
    };
    Run("*.txt");
    testseams::Reset();
    const DWORD none = ERROR_INVALID_FUNCTION;
    EXPECT_EQ(results, (std::vector<DWORD>{0, 0, ERROR_INVALID_PARAMETER, 0, 0,
                                           ERROR_INVALID_PARAMETER, none, none, none, none}));
    EXPECT_EQ(times, (std::vector<int64_t>{old, old}));
    EXPECT_EQ(steps, (std::vector<std::string>{"look a.txt", "delete a.txt", "look b.txt",
                                               "delete b.txt"}));
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"sub/"}));
}

// A look is for the event it was made at: kept for a later file's event,
// it deletes nothing there, and neither file goes by it.
TEST_F(ScanLog, ALookKeptPastItsEventDeletesNothingAtALaterOne) {
    tree.File("a.txt");
    tree.File("b.txt");
    TFoundFileLook kept;
    std::vector<DWORD> results;
    int deletions = 0;
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view) {
        deletions += step == TWalkStep::Deleting ? 1 : 0;
    });
    scanner.OnFileFound = [&](vcl::TObject*) {
        if (scanner.FileFound() == tree.Path("a.txt"))
            results.push_back(scanner.LookAtFoundFile(kept));
        else
            results.push_back(scanner.DeleteFoundFile(std::move(kept)));
    };
    Run("*.txt");
    testseams::Reset();
    EXPECT_EQ(results, (std::vector<DWORD>{0, ERROR_INVALID_PARAMETER}));
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

namespace {

// The identity of the file at `path`, as a handle opened on it tells it.
TFileIdentity IdentityOfFile(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(GetFileInformationByHandle(file, &information)) << path;
    CloseHandle(file);
    return {information.dwVolumeSerialNumber,
            (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

} // namespace

// The kept file stays under every name the walk finds it by, a hard link
// too, whatever a handler asks, and the handler is told which it is once it
// has looked; a file of its index on another volume goes, and so does
// every file when another one is kept, or none. An assignment during the search changes nothing.
TEST_F(ScanLog, TheKeptFileIsNeverDeletedUnderAnyOfItsNames) {
    enum class Kept { TheFile, SameIndexOtherVolume, AnotherFile, None };
    for (const Kept which :
         {Kept::TheFile, Kept::SameIndexOtherVolume, Kept::AnotherFile, Kept::None}) {
        SCOPED_TRACE(static_cast<int>(which));
        std::vector<std::string> left = tree.List();
        for (auto entry = left.rbegin(); entry != left.rend(); ++entry)
            std::filesystem::remove(testsupport::FsPath(tree.Path(*entry)));
        for (const char* name : {"a.txt", "kept.txt", "z.txt"})
            tree.File(name, testsupport::FileTicks(2001, 2, 3));
        tree.File("other.dat");
        tree.Dir("sub");
        std::filesystem::create_hard_link(testsupport::FsPath(tree.Path("kept.txt")),
                                          testsupport::FsPath(tree.Path("sub/link.txt")));
        const TFileIdentity kept = IdentityOfFile(tree.Path("kept.txt"));
        std::optional<TFileIdentity> file;
        if (which == Kept::TheFile)
            file = kept;
        else if (which == Kept::SameIndexOtherVolume)
            file = TFileIdentity{kept.volumeSerial + 1, kept.fileIndex};
        else if (which == Kept::AnotherFile)
            file = IdentityOfFile(tree.Path("other.dat"));
        scanner.SetKeptFile(file);
        std::vector<std::string> seen;
        scanner.OnFileFound = [&](vcl::TObject*) {
            scanner.SetKeptFile(std::nullopt); // ignored during the search
            TFoundFileLook look;
            const bool keptBeforeLook = scanner.IsKeptFile(look);
            EXPECT_EQ(scanner.LookAtFoundFile(look), 0u);
            const bool isKept = scanner.IsKeptFile(look);
            const DWORD deletion = scanner.DeleteFoundFile(std::move(look));
            seen.push_back(tree.Relative(scanner.FileFound()) + (keptBeforeLook ? " before" : "") +
                           (isKept ? " kept " : " ") + std::to_string(deletion) +
                           (scanner.IsKeptFile(look) ? " still" : ""));
        };
        Run("*.txt");
        EXPECT_EQ(scanner.KeptFile(), file);
        const bool keeps = which == Kept::TheFile;
        const std::string denied = " kept " + std::to_string(ERROR_ACCESS_DENIED);
        EXPECT_EQ(seen, (std::vector<std::string>{
                            "a.txt 0", keeps ? "kept.txt" + denied : "kept.txt 0", "z.txt 0",
                            keeps ? "sub/link.txt" + denied : "sub/link.txt 0"}));
        EXPECT_EQ(tree.List(), keeps ? (std::vector<std::string>{"kept.txt", "other.dat", "sub/",
                                                                 "sub/link.txt"})
                                     : (std::vector<std::string>{"other.dat", "sub/"}));
    }
}

// What the walk reads of each matching file comes from the listing where it
// gives the attributes, the size and the times (Windows: no look at all);
// else from one look per matching file, made just before the file's event,
// which is then the look for its deletion: no second status read. A file
// that matches no mask is not looked at.
TEST_F(ScanLog, EachMatchingFileIsReadOnceAndThatLookServesItsDeletion) {
    const int64_t old = testsupport::FileTicks(2001, 2, 3);
    tree.File("a.txt", old);
    tree.File("b.txt", old);
    tree.File("other.dat", old);
    std::vector<std::string> steps;
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view name) {
        if (step == TWalkStep::LookingAt)
            steps.push_back("look " + std::string(name));
    });
    scanner.OnFileFound = [&](vcl::TObject*) {
        const std::string name = tree.Relative(scanner.FileFound());
        steps.push_back("event " + name + " " +
                        std::to_string(Ticks(scanner.FoundFile().lastWrite) == old));
        if (name == "b.txt") {
            TFoundFileLook look;
            EXPECT_EQ(scanner.LookAtFoundFile(look), 0u);
            steps.push_back("looked " + std::to_string(Ticks(look.Facts().lastWrite) == old));
            EXPECT_EQ(scanner.DeleteFoundFile(std::move(look)), 0u);
        }
    };
    Run("*.txt");
    testseams::Reset();
#ifdef _WIN32
    EXPECT_EQ(steps, (std::vector<std::string>{"event a.txt 1", "event b.txt 1", "look b.txt",
                                               "looked 1"}));
#else
    EXPECT_EQ(steps, (std::vector<std::string>{"look a.txt", "event a.txt 1", "look b.txt",
                                               "event b.txt 1", "looked 1"}));
#endif
    EXPECT_EQ(tree.List(), (std::vector<std::string>{"a.txt", "other.dat"}));
}

// With whole-folder looks, every matching file of a folder is read before
// the folder's first file event (where the listing gave it all, with no
// look), each folder on its own; the look for a deletion is then made at
// the file's own event.
TEST_F(ScanLog, WholeFolderLooksComeBeforeTheFoldersFirstFile) {
    const int64_t old = testsupport::FileTicks(2001, 2, 3);
    const int64_t young = testsupport::FileTicks(2030, 1, 1);
    tree.File("a.txt", old);
    tree.File("b.txt", young);
    tree.File("c.txt", old);
    tree.File("sub/d.txt", old);
    scanner.SetLooksAtWholeFolders(true);
    std::vector<std::string> steps;
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view, std::string_view name) {
        if (step == TWalkStep::LookingAt)
            steps.push_back("look " + std::string(name));
    });
    std::vector<uint64_t> folders;
    scanner.OnFileFound = [&](vcl::TObject*) {
        std::string line = "event " + tree.Relative(scanner.FileFound()) + " at " +
                           std::to_string(scanner.FoundFileIndex()) + ":";
        for (const TFileCandidate& file : scanner.FolderFiles())
            line += Ticks(file.lastWrite) == old     ? " old"
                    : Ticks(file.lastWrite) == young ? " young"
                                                     : " ?";
        steps.push_back(line);
        EXPECT_EQ(&scanner.FoundFile(), &scanner.FolderFiles()[scanner.FoundFileIndex()]);
        folders.push_back(scanner.FolderNumber());
        if (tree.Relative(scanner.FileFound()) == "c.txt") {
            TFoundFileLook look;
            EXPECT_EQ(scanner.LookAtFoundFile(look), 0u);
            EXPECT_EQ(Ticks(look.Facts().lastWrite), old);
        }
    };
    Run("*.txt");
    testseams::Reset();
    std::vector<std::string> expected = {
#ifndef _WIN32
        "look a.txt",
        "look b.txt",
        "look c.txt",
#endif
        "event a.txt at 0: old young old",
        "event b.txt at 1: old young old",
        "event c.txt at 2: old young old",
        "look c.txt",
#ifndef _WIN32
        "look d.txt",
#endif
        "event sub/d.txt at 0: old",
    };
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], folders[1]);
    EXPECT_EQ(folders[0], folders[2]);
    EXPECT_NE(folders[0], folders[3]);
    EXPECT_NE(folders[0], 0u);
    // Outside a file event there is nothing to tell.
    EXPECT_TRUE(scanner.FolderFiles().empty());
    EXPECT_EQ(scanner.FolderNumber(), 0u);
}

// A look that the system refuses is the file's candidate: its code, and no
// values; the walk goes on with the next file.
TEST_F(ScanLog, ALookThatFailsIsToldByTheCandidate) {
    tree.File("a.txt", testsupport::FileTicks(2001, 2, 3));
    tree.File("b.txt", testsupport::FileTicks(2001, 2, 3));
    for (const bool wholeFolders : {false, true}) {
        SCOPED_TRACE(wholeFolders);
        scanner.SetLooksAtWholeFolders(wholeFolders);
        testseams::SetWalkStepAnswer(
            [&](TWalkStep step, std::string_view, std::string_view name) -> DWORD {
                return step == TWalkStep::LookingAt && name == "a.txt" ? ERROR_ACCESS_DENIED : 0;
            });
        std::vector<std::string> seen;
        scanner.OnFileFound = [&](vcl::TObject*) {
            TFoundFileLook look;
            const DWORD error = scanner.LookAtFoundFile(look);
            seen.push_back(tree.Relative(scanner.FileFound()) + " " +
                           std::to_string(scanner.FoundFile().lookError) + " " +
                           std::to_string(Ticks(scanner.FoundFile().lastWrite) != 0) + " " +
                           std::to_string(error) + " " + std::to_string(look.Facts().lookError) +
                           " " + std::to_string(look.Taken()));
        };
        Run("*.txt");
        testseams::Reset();
        const std::string denied = std::to_string(ERROR_ACCESS_DENIED);
#ifdef _WIN32
        // The listing gave the candidate; the look for the deletion fails.
        const std::string first = "a.txt 0 1 " + denied + " " + denied + " 0";
#else
        const std::string first = "a.txt " + denied + " 0 " + denied + " " + denied + " 0";
#endif
        EXPECT_EQ(seen, (std::vector<std::string>{first, "b.txt 0 1 0 0 1"}));
    }
}

TEST_F(ScanLog, AnEmptyInitialDirectoryMeansTheCurrentDirectory) {
    tree.File("here.txt");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path());
    scanner.SetInitialDirectory("");
    scanner.SetFileMaskCommaText("*.txt");
    events.clear();
    scanner.Search();
    std::filesystem::current_path(saved);
    EXPECT_EQ(events, (Events{"found  @<>", "file here.txt", "done ", "search done"}));
    EXPECT_EQ(scanner.InitialDirectory(), tree.Folder());
}

// However long the current directory is, it is read whole: longer in bytes
// than MAX_PATH (Chinese characters, three bytes each in UTF-8), or in
// characters. Where the system cannot give it through the 8-bit API (Wine,
// and Windows without long paths, past MAX_PATH characters), or it cannot
// be read at all, there is no start folder and nothing is walked: the empty
// path, normalised, would name the root.
TEST_F(ScanLog, AnEmptyInitialDirectoryTakesACurrentDirectoryOfAnyLength) {
    std::string name; // 135 bytes: within what Linux allows for one name
    for (int i = 0; i < 45; ++i)
        name += "日";
    const std::string manyBytes = name + "/" + name;
    std::string manyCharacters = "deep";
    while (tree.Path(manyCharacters).size() <= MAX_PATH + 40)
        manyCharacters += "/" + std::string(40, 'x');
    for (const std::string& deep : {manyBytes, manyCharacters}) {
        SCOPED_TRACE(tree.Path(deep));
        tree.File(deep + "/here.txt");
        const auto saved = std::filesystem::current_path();
        std::filesystem::current_path(testsupport::FsPath(tree.Path(deep)));
        const bool readable = GetCurrentDirectoryA(0, nullptr) != 0;
        scanner.SetInitialDirectory("");
        scanner.SetFileMaskCommaText("*.txt");
        events.clear();
        scanner.Search();
        std::filesystem::current_path(saved);
        if (readable) {
            EXPECT_EQ(events, (Events{"found " + deep + "/ @<>", "file " + deep + "/here.txt",
                                      "done " + deep + "/", "search done"}));
            EXPECT_EQ(scanner.InitialDirectory(), tree.Folder(deep));
        } else {
            std::printf("NOTE: this system does not give a current directory of %zu characters "
                        "through the 8-bit API; the search walks nothing.\n",
                        tree.Path(deep).size());
            EXPECT_EQ(deep, manyCharacters) << "only a path past MAX_PATH characters may fail";
            EXPECT_EQ(events, (Events{"search done"}));
            EXPECT_EQ(scanner.InitialDirectory(), "");
        }
    }
}

#ifndef _WIN32
TEST_F(ScanLog, ARemovedCurrentDirectoryWalksNothing) {
    tree.Dir("gone");
    tree.File("gone-sibling.txt");
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(tree.Path("gone"));
    std::filesystem::remove(tree.Path("gone"));
    scanner.SetInitialDirectory("");
    scanner.SetFileMaskCommaText("*.txt");
    events.clear();
    scanner.Search();
    std::filesystem::current_path(saved);
    EXPECT_EQ(events, (Events{"search done"}));
    EXPECT_EQ(scanner.InitialDirectory(), "");
}
#endif

TEST_F(ScanLog, TheStartFolderIsNormalisedWithAFinalDelimiter) {
    Run("*.*", tree.Path());
    EXPECT_EQ(scanner.InitialDirectory(), tree.Folder());
    Run("*.*", tree.Folder());
    EXPECT_EQ(scanner.InitialDirectory(), tree.Folder());
}

TEST_F(ScanLog, HiddenFilesAndFoldersOnlyWithTheirFlags) {
#ifdef _WIN32
    tree.File("hidden.txt");
    tree.SetAttributes("hidden.txt", FILE_ATTRIBUTE_HIDDEN);
    tree.File("secret/inside.txt");
    tree.SetAttributes("secret", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    const std::string hiddenFile = "hidden.txt", hiddenInside = "secret/inside.txt";
#else
    tree.File(".hidden.txt");
    tree.File(".secret/inside.txt");
    const std::string hiddenFile = ".hidden.txt", hiddenInside = ".secret/inside.txt";
#endif
    tree.File("plain.txt");
    EXPECT_EQ(Files("*.txt"), (Events{"plain.txt"}));
    scanner.SetFindHiddenFiles(true);
    EXPECT_EQ(Files("*.txt"), (Events{hiddenFile, "plain.txt"}));
    scanner.SetFindHiddenFiles(false);
    scanner.SetFindHiddenFolders(true);
    EXPECT_EQ(Files("*.txt"), (Events{"plain.txt", hiddenInside}));
}

TEST_F(ScanLog, TheMaskListSortsAndDropsCaselessDuplicates) {
    scanner.SetFileMaskCommaText("b*.log,A*.txt,a*.TXT");
    EXPECT_EQ(scanner.FileMaskCommaText(), "A*.txt,b*.log");
    EXPECT_EQ(scanner.FileMask(), "A*.txt");
    scanner.SetFileMask("");
    EXPECT_EQ(scanner.FileMaskCommaText(), "\"\"");
    EXPECT_EQ(scanner.FileMask(), "");
    scanner.SetFileMaskCommaText("");
    EXPECT_EQ(scanner.FileMaskCommaText(), "");
    scanner.SetFileMaskCommaText("\"with blank.txt\",plain");
    EXPECT_EQ(scanner.FileMaskCommaText(), "plain,\"with blank.txt\"");
}

#ifdef _WIN32
// Beyond ASCII, masks that differ only in letter case are one mask, and the
// files they match come in the system's caseless order (the texts read in
// the ANSI code page, UTF-8 here as in the program).
TEST_F(ScanLog, MasksAndNamesBeyondAsciiFoldCaseAsTheSystemDoes) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    scanner.SetFileMaskCommaText("журнал*.log,日志*.txt,ЖУРНАЛ*.LOG");
    EXPECT_EQ(scanner.FileMaskCommaText(), "журнал*.log,日志*.txt");
    tree.File("Журнал-b.log");
    tree.File("ЖУРНАЛ-a.LOG");
    tree.File("журнал-c.log");
    tree.File("日志.txt");
    tree.File("ёж.log");
    tree.File("Ärger.log");
    EXPECT_EQ(Files("журнал*.log,ЖУРНАЛ*.LOG,*.txt"),
              (Events{"ЖУРНАЛ-a.LOG", "Журнал-b.log", "журнал-c.log", "日志.txt"}));
    EXPECT_EQ(Files("*.log"),
              (Events{"Ärger.log", "ёж.log", "ЖУРНАЛ-a.LOG", "Журнал-b.log", "журнал-c.log"}));
}
#endif

TEST_F(ScanLog, MaskAssignmentsDuringASearchAreIgnored) {
    tree.File("a.txt");
    tree.File("sub/b.txt");
    tree.File("sub/c.log");
    scanner.OnDirectoryFound = [&](vcl::TObject*) {
        scanner.SetFileMaskCommaText("*.log");
        scanner.SetFileMask("*.log");
    };
    EXPECT_EQ(Files("*.txt"), (Events{"a.txt", "sub/b.txt"}));
    EXPECT_EQ(scanner.FileMaskCommaText(), "*.txt"); // not then, not later
}

TEST_F(ScanLog, FileSizeIsTheLowHalfReadAsSigned) {
    tree.File("three.bin");
    tree.SetSize("three.bin", 3LL << 30);
    tree.File("four.bin");
    tree.SetSize("four.bin", (4LL << 30) + 10);
    std::vector<int32_t> sizes;
    scanner.OnFileFound = [&](vcl::TObject*) { sizes.push_back(scanner.FileSize()); };
    Run("*.bin");
    EXPECT_EQ(sizes, (std::vector<int32_t>{10, -1073741824})); // four.bin, then three.bin
}

TEST_F(ScanLog, MasksWithAFolderPartMatchNothing) {
    tree.File("inside/a.txt");
    tree.File("outside.txt");
    std::vector<std::string> masks = {"../*.txt", "inside/*.txt", ".", "..", "*/a.txt"};
#ifdef _WIN32
    masks.push_back("inside\\*.txt");
    masks.push_back("..\\*.*");
#endif
    for (const auto& mask : masks) {
        scanner.SetInitialDirectory(tree.Path());
        scanner.SetFileMask(mask);
        events.clear();
        scanner.Search();
        for (const auto& event : events)
            EXPECT_NE(event.rfind("file ", 0), 0u) << mask << ": " << event;
    }
    EXPECT_FALSE(IsFolderLocalMask("a/b"));
    EXPECT_TRUE(IsFolderLocalMask("*.log"));
}

#ifndef _WIN32
TEST_F(ScanLog, NamesThatDifferOnlyInCaseAreBothReportedAndWalked) {
    tree.File("report.txt");
    tree.File("REPORT.txt");
    tree.File("Logs/a.txt");
    tree.File("logs/b.txt");
    EXPECT_EQ(Files("*.txt"), (Events{"REPORT.txt", "report.txt", "Logs/a.txt", "logs/b.txt"}));
}

TEST_F(ScanLog, AFolderLinkIsNeverEnteredAndAFileLinkIsAFile) {
    TempTree outside;
    outside.File("precious.txt");
    tree.File("real/a.txt");
    tree.Symlink(outside.Path(), "away");
    tree.Symlink(outside.Path("precious.txt"), "link.txt");
    EXPECT_EQ(Run("*.txt"), (Events{
                                "found  @<>",
                                "file link.txt",
                                "found real/ @link.txt",
                                "file real/a.txt",
                                "done real/",
                                "done ",
                                "search done",
                            }));
}

TEST_F(ScanLog, OtherKindsOfEntryAreNotFiles) {
    tree.Fifo("pipe.txt");
    tree.File("plain.txt");
    EXPECT_EQ(Files("*.txt"), (Events{"plain.txt"}));
}

TEST_F(ScanLog, AFolderThatCannotBeReadYieldsNothing) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    tree.File("locked/a.txt");
    std::filesystem::permissions(tree.Path("locked"), std::filesystem::perms::none);
    EXPECT_EQ(Run("*.txt"),
              (Events{"found  @<>", "found locked/ @", "done locked/", "done ", "search done"}));
    std::filesystem::permissions(tree.Path("locked"), std::filesystem::perms::owner_all);
}
#endif

TEST_F(ScanLog, AHandlerExceptionLeavesTheSearchInProgress) {
    tree.File("a.txt");
    tree.File("b.txt");
    scanner.OnFileFound = [&](vcl::TObject*) { throw std::runtime_error("stop"); };
    scanner.OnSearchDone = [&](vcl::TObject*) { ADD_FAILURE() << "no further event"; };
    scanner.SetInitialDirectory(tree.Path());
    scanner.SetFileMaskCommaText("*.txt");
    EXPECT_THROW(scanner.Search(), std::runtime_error);
    EXPECT_TRUE(scanner.SearchInProgress());
    scanner.SetFileMask("*.log"); // ignored until a search runs to its end
    EXPECT_EQ(scanner.FileMaskCommaText(), "*.txt");
}

TEST_F(ScanLog, AFolderOfManyFilesIsListedInOrder) {
    // Created in reverse order with the case of the first letter alternating,
    // so that neither creation order nor byte order gives the caseless order
    // the scanner owes; a few thousand names take any sort far past its
    // small-list road while keeping the tree cheap to make under Wine too.
    const int count = 2500;
    auto name = [](int i) { return std::string(i % 2 ? "F" : "f") + std::to_string(100000 + i); };
    for (int i = count - 1; i >= 0; --i)
        tree.File("many/" + name(i) + ".dat");
    std::vector<std::string> seen;
    scanner.OnFileFound = [&](vcl::TObject*) {
        seen.push_back(tree.Relative(scanner.FileFound()));
    };
    Run("*.dat", tree.Path("many"));
    ASSERT_EQ(seen.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(seen[i], "many/" + name(i) + ".dat") << "at position " << i;
}

#ifndef _WIN32
namespace {

// A scanner whose handlers trim and empty as a run does, through the walk:
// every file found is looked at and deleted, every finished folder below
// the start removed.
class DeepWalk : public ::testing::Test {
  protected:
    TempTree tree;
    TTreeScanner scanner{nullptr};
    int deleted = 0;
    int removed = 0;
    int mostDescriptors = 0;

    static int OpenDescriptors() {
        int count = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }

    void SetUp() override {
        scanner.OnDirectoryFound = [this](vcl::TObject*) {
            mostDescriptors = std::max(mostDescriptors, OpenDescriptors());
        };
        scanner.OnFileFound = [this](vcl::TObject*) {
            TFoundFileLook look;
            if (scanner.LookAtFoundFile(look) == 0 && scanner.DeleteFoundFile(std::move(look)) == 0)
                ++deleted;
        };
        scanner.OnDirectoryDone = [this](vcl::TObject*) {
            if (scanner.FileFound() != scanner.InitialDirectory() &&
                scanner.RemoveDoneDirectory() == 0)
                ++removed;
        };
    }

    void Walk() {
        scanner.SetInitialDirectory(tree.Path());
        scanner.SetFileMaskCommaText("*.log");
        const int before = OpenDescriptors();
        scanner.Search();
        mostDescriptors -= before;
    }
};

// The folders of a chain named `name`, counted from the folder `from` down,
// never through a link.
int ChainBelow(const std::string& from, const char* name) {
    int count = 0;
    int folder = open(from.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (folder >= 0) {
        const int inner = openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = inner;
        count += folder >= 0 ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(DeepWalk, TrimsAndEmptiesAChainDeeperThanAnyPathHoldingAFewFoldersOpen) {
    constexpr int Levels = 1200;
    testsupport::DeepChain chain(tree.Path(), Levels, "level", testsupport::FileTicks(2001, 3, 4));
    ASSERT_GT(chain.Folder(Levels).size(), 4096u * 1.5);
    Walk();
    EXPECT_EQ(deleted, Levels);
    EXPECT_EQ(removed, Levels);
    EXPECT_EQ(chain.FoldersLeft(), 0);
    EXPECT_EQ(tree.List(), std::vector<std::string>{});
    // However deep, the walk holds only a few dozen folders open.
    EXPECT_LT(mostDescriptors, 64);
}

enum class Change { RenamedAway, LinkToWhereItWent, NewFolderInItsPlace };

class ChangedFolder : public DeepWalk, public testing::WithParamInterface<Change> {};

// While the walk is at the bottom of a chain, level 50 is changed by path.
// Climbing back, the folders still held, or reached again through held
// ones below the change, are the real ones wherever they went; those that
// could only be reached again by the old name are left alone, and so is
// whatever now has that name.
TEST_P(ChangedFolder, DeepInTheChainIsNotReachedAgainByItsOldName) {
    constexpr int Levels = 1000;
    constexpr int Changed = 50;
    testsupport::DeepChain chain(tree.Path(), Levels, "d", testsupport::FileTicks(2001, 3, 4));
    const std::string changed = chain.Folder(Changed);
    const std::string parent = chain.Folder(Changed - 1);
    testseams::SetWalkStepProbe([&](TWalkStep step, std::string_view folder, std::string_view) {
        if (step != TWalkStep::Listing || folder != chain.Folder(Levels))
            return;
        std::filesystem::rename(changed, parent + "gone");
        if (GetParam() == Change::LinkToWhereItWent)
            std::filesystem::create_directory_symlink("gone", parent + "d");
        if (GetParam() == Change::NewFolderInItsPlace) {
            std::filesystem::create_directories(changed + "d");
            std::FILE* file = std::fopen((changed + "file.log").c_str(), "w");
            std::fclose(file);
        }
    });
    Walk();
    testseams::Reset();
    EXPECT_EQ(deleted, Levels) << "every file was deleted on the way down";
    // Above the change nothing can go: each folder holds the next.
    EXPECT_EQ(ChainBelow(tree.Path(), "d"),
              GetParam() == Change::NewFolderInItsPlace ? Changed + 1 : Changed - 1);
    const int left = ChainBelow(parent + "gone", "d");
    EXPECT_GT(left, 0) << "levels reached only by the old name stay";
    EXPECT_LT(left, Levels - Changed - 32) << "the held levels at the bottom went";
    if (GetParam() == Change::NewFolderInItsPlace) {
        EXPECT_TRUE(std::filesystem::exists(changed + "file.log"));
        EXPECT_TRUE(std::filesystem::is_directory(changed + "d"));
    }
    if (GetParam() == Change::LinkToWhereItWent) {
        EXPECT_TRUE(std::filesystem::is_symlink(parent + "d"));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedFolder,
                         testing::Values(Change::RenamedAway, Change::LinkToWhereItWent,
                                         Change::NewFolderInItsPlace),
                         [](const testing::TestParamInfo<Change>& info) {
                             switch (info.param) {
                             case Change::RenamedAway:
                                 return "RenamedAway";
                             case Change::LinkToWhereItWent:
                                 return "LinkToWhereItWent";
                             default:
                                 return "NewFolderInItsPlace";
                             }
                         });
#endif

// Exclusions: a file whose name matches one is not reported, a folder whose
// name matches one is not entered and not reported; caseless, by the masks'
// rules, against the name within its folder only.
TEST_F(ScanLog, ExcludedFilesAreNotReportedAndExcludedFoldersNotEntered) {
    tree.File("a.log");
    tree.File("a-KEEP.log");
    tree.File("keep/b.log");
    tree.File("sub/c.log");
    tree.File("sub/keep/d.log");
    tree.File("sub/Keep.log");
    tree.File("sub/keeper/e.log");
    scanner.SetExclusions({"*-keep.log", "KEEP"});
    EXPECT_EQ(Run("*.log"), (Events{
                                "found  @<>",
                                "file a.log",
                                "found sub/ @a.log",
                                "file sub/c.log",
                                "file sub/Keep.log",
                                "found sub/keeper/ @sub/Keep.log",
                                "file sub/keeper/e.log",
                                "done sub/keeper/",
                                "done sub/",
                                "done ",
                                "search done",
                            }));
    EXPECT_EQ(scanner.Exclusions(), (Events{"*-keep.log", "KEEP"}));
}

TEST_F(ScanLog, AnExclusionNeverTestsTheStartFoldersOwnName) {
    tree.File("logs/a.log");
    tree.File("logs/logs/b.log");
    scanner.SetExclusions({"logs"});
    EXPECT_EQ(Run("*.log", tree.Path("logs")), (Events{
                                                   "found logs/ @<>",
                                                   "file logs/a.log",
                                                   "done logs/",
                                                   "search done",
                                               }));
}

TEST_F(ScanLog, ExclusionsThatAreEmptyOrNotLocalExcludeNothingAndHoldDuringASearch) {
    tree.File("a.log");
    tree.File("sub/b.log");
#ifdef _WIN32
    const std::string delimited = "sub\\b.log";
#else
    const std::string delimited = "sub/b.log";
#endif
    scanner.SetExclusions({"", delimited, ".", ".."});
    EXPECT_EQ(Files("*.log"), (Events{"a.log", "sub/b.log"}));

    scanner.SetExclusions({"b.log"});
    scanner.OnDirectoryFound = [&](vcl::TObject*) { scanner.SetExclusions({"a.log"}); };
    EXPECT_EQ(Files("*.log"), (Events{"a.log"}));
    EXPECT_EQ(scanner.Exclusions(), (Events{"b.log"}));
}
