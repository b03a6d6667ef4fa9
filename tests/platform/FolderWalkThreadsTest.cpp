// The folder walk (FolderWalk.h) called from many threads at once, as a walk
// with calls in flight calls it: looks, deletions, entries into subfolders,
// their listings and removals, all through one held start folder. Each call
// must give what it gives when the calls come one after another, and leave
// the same tree behind; the same expectations on Linux and under Wine.
#include "FolderWalk.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::FileTicks;
using testsupport::TempTree;

const int64_t Old = FileTicks(2001, 3, 4, 5, 6, 7);

walk::Name N(const std::string& shown) {
    return walk::NameFromShown(shown);
}

// What one task does to one entry of the start folder.
enum class TaskKind {
    Delete,        // a file: looked at, then deleted
    KeepReadOnly,  // a read-only file: looked at, its deletion refused
    LookOnly,      // a file: looked at, its size read
    LookAtMissing, // a name that holds nothing
    EmptyFolder,   // a subfolder: entered, listed, its files deleted, removed
    KeptFolder,    // the same, but a read-only file in it keeps it
    ListedFolder,  // a subfolder of many entries: entered and listed
};

struct Task {
    TaskKind kind;
    std::string name;
};

// The tasks in the order one after another takes them: after the listings
// the kinds alternate, so that at once every kind meets every other in the
// one folder.
std::vector<Task> Tasks() {
    std::vector<Task> tasks;
    // The listings first, so that at once they all run together.
    for (int index = 0; index < 16; ++index)
        tasks.push_back({TaskKind::ListedFolder, "many-" + std::to_string(100 + index)});
    for (int index = 0; index < 24; ++index) {
        const std::string number = std::to_string(100 + index);
        tasks.push_back({TaskKind::Delete, "old-" + number + ".log"});
        tasks.push_back({TaskKind::Delete, "old-" + number + "-b.log"});
        tasks.push_back({TaskKind::KeepReadOnly, "kept-" + number + ".log"});
        tasks.push_back({TaskKind::LookOnly, "looked-" + number + ".log"});
        tasks.push_back({TaskKind::LookAtMissing, "missing-" + number + ".log"});
        tasks.push_back(
            {index % 3 == 0 ? TaskKind::KeptFolder : TaskKind::EmptyFolder, "sub-" + number});
    }
    return tasks;
}

constexpr int FilesPerFolder = 6;
constexpr int EntriesOfAListedFolder = 100;

// The name of an entry of the listed folder `folder`: its own in each
// folder, so that an entry of one folder given in the listing of another
// shows; long, so that listings at once overlap.
std::string ListedName(const std::string& folder, int index) {
    return folder + "-entry-" + std::to_string(1000 + index) + "-" + std::string(60, 'n') + ".txt";
}

void MakeTree(TempTree& tree, const std::vector<Task>& tasks) {
    for (const Task& task : tasks) {
        switch (task.kind) {
        case TaskKind::Delete:
            tree.File(task.name, Old);
            break;
        case TaskKind::KeepReadOnly:
            tree.File(task.name, Old);
            tree.SetReadOnly(task.name);
            break;
        case TaskKind::LookOnly:
            tree.File(task.name, std::string(task.name.size() * 3, 'x'));
            break;
        case TaskKind::LookAtMissing:
            break;
        case TaskKind::EmptyFolder:
        case TaskKind::KeptFolder:
            for (int file = 0; file < FilesPerFolder; ++file)
                tree.File(task.name + "/f-" + std::to_string(file) + ".log", Old);
            if (task.kind == TaskKind::KeptFolder)
                tree.SetReadOnly(task.name + "/f-0.log");
            break;
        case TaskKind::ListedFolder:
            for (int entry = 0; entry < EntriesOfAListedFolder; ++entry)
                tree.File(task.name + "/" + ListedName(task.name, entry));
            break;
        }
    }
}

// The identities of the start folder's entries, as its listing gave them.
std::map<std::string, walk::Identity> Identities(const walk::HeldFolder& folder) {
    std::map<std::string, walk::Identity> identities;
    const DWORD result = walk::ListFolder(
        folder,
        [](void* context, const walk::ListedEntry& entry) {
            (*static_cast<std::map<std::string, walk::Identity>*>(
                context))[walk::ShownName(entry.name)] = entry.identity;
        },
        &identities);
    EXPECT_EQ(result, 0u);
    return identities;
}

// Looks at and deletes `name` of `folder`: the two outcomes.
std::string LookAndDelete(const walk::HeldFolder& folder, const std::string& name) {
    walk::FileLook look;
    const DWORD looked = walk::LookAtFile(folder, N(name), look);
    const DWORD deleted =
        looked == 0 ? walk::DeleteLookedFile(folder, N(name), std::move(look)) : looked;
    return "look " + std::to_string(looked) + " delete " + std::to_string(deleted);
}

// What the task met, written out, to be compared as a whole.
std::string Run(const Task& task, const walk::HeldFolder& start,
                const std::map<std::string, walk::Identity>& identities) {
    switch (task.kind) {
    case TaskKind::Delete:
    case TaskKind::KeepReadOnly:
        return LookAndDelete(start, task.name);
    case TaskKind::LookOnly:
    case TaskKind::LookAtMissing: {
        walk::FileLook look;
        const DWORD looked = walk::LookAtFile(start, N(task.name), look);
        return "look " + std::to_string(looked) + " size " + std::to_string(look.size);
    }
    case TaskKind::ListedFolder: {
        const auto listed = identities.find(task.name);
        if (listed == identities.end())
            return "not listed";
        walk::HeldFolder folder;
        const DWORD entered = walk::EnterFolder(start, N(task.name), listed->second, folder);
        std::map<std::string, int> names; // how often each name came
        const DWORD listing = entered != 0 ? entered
                                           : walk::ListFolder(
                                                 folder,
                                                 [](void* context, const walk::ListedEntry& entry) {
                                                     ++(*static_cast<std::map<std::string, int>*>(
                                                         context))[walk::ShownName(entry.name)];
                                                 },
                                                 &names);
        std::string outcome =
            "enter " + std::to_string(entered) + " list " + std::to_string(listing) + ":";
        for (const auto& [name, times] : names)
            outcome += " " + name + " x" + std::to_string(times);
        return outcome;
    }
    case TaskKind::EmptyFolder:
    case TaskKind::KeptFolder: {
        const auto listed = identities.find(task.name);
        if (listed == identities.end())
            return "not listed";
        std::string outcome;
        {
            walk::HeldFolder folder;
            const DWORD entered = walk::EnterFolder(start, N(task.name), listed->second, folder);
            outcome = "enter " + std::to_string(entered);
            if (entered != 0)
                return outcome;
            std::vector<std::string> names;
            const DWORD listing = walk::ListFolder(
                folder,
                [](void* context, const walk::ListedEntry& entry) {
                    static_cast<std::vector<std::string>*>(context)->push_back(
                        walk::ShownName(entry.name));
                },
                &names);
            outcome += " list " + std::to_string(listing) + " of " + std::to_string(names.size());
            std::map<std::string, std::string> byName; // in the name's order, not the system's
            for (const std::string& name : names)
                byName[name] = LookAndDelete(folder, name);
            for (const auto& [name, deletion] : byName)
                outcome += ", " + name + ": " + deletion;
        }
        const DWORD removed = walk::RemoveFolder(start, N(task.name), listed->second);
        return outcome + ", remove " + std::to_string(removed);
    }
    }
    return "unknown task";
}

struct Result {
    std::vector<std::string> outcomes; // by task
    std::vector<std::string> left;     // the tree afterwards
};

Result OneAfterAnother(const std::vector<Task>& tasks) {
    TempTree tree;
    MakeTree(tree, tasks);
    walk::HeldFolder start;
    EXPECT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const auto identities = Identities(start);
    Result result;
    for (const Task& task : tasks)
        result.outcomes.push_back(Run(task, start, identities));
    result.left = tree.List();
    return result;
}

// The tasks taken by `threads` threads at once, each the next one that no
// thread has taken, all through the one held start folder.
Result AtOnce(const std::vector<Task>& tasks, unsigned threads) {
    TempTree tree;
    MakeTree(tree, tasks);
    walk::HeldFolder start;
    EXPECT_EQ(walk::OpenStart(tree.Path(), start), 0u);
    const auto identities = Identities(start);
    Result result;
    result.outcomes.resize(tasks.size());
    std::atomic<bool> go{false};
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> running;
    for (unsigned thread = 0; thread < threads; ++thread)
        running.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (std::size_t task = next++; task < tasks.size(); task = next++)
                result.outcomes[task] = Run(tasks[task], start, identities);
        });
    go = true;
    for (std::thread& thread : running)
        thread.join();
    result.left = tree.List();
    return result;
}

TEST(FolderWalkThreads, ManyCallsAtOnceInOneHeldFolderGiveWhatOneAfterAnotherGives) {
    const std::vector<Task> tasks = Tasks();
    const Result reference = OneAfterAnother(tasks);
    // What one after another gives is what the rules say, not only the same.
    ASSERT_EQ(reference.outcomes.size(), tasks.size());
    const std::string deleted = "look 0 delete 0";
    const std::string refused = "look 0 delete " + std::to_string(ERROR_ACCESS_DENIED);
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        const Task& task = tasks[index];
        const std::string& outcome = reference.outcomes[index];
        switch (task.kind) {
        case TaskKind::Delete:
            EXPECT_EQ(outcome, deleted) << task.name;
            break;
        case TaskKind::KeepReadOnly:
            EXPECT_EQ(outcome, refused) << task.name;
            break;
        case TaskKind::LookOnly:
            EXPECT_EQ(outcome, "look 0 size " + std::to_string(task.name.size() * 3)) << task.name;
            break;
        case TaskKind::LookAtMissing:
            EXPECT_EQ(outcome, "look " + std::to_string(ERROR_FILE_NOT_FOUND) + " size 0")
                << task.name;
            break;
        case TaskKind::EmptyFolder:
        case TaskKind::KeptFolder: {
            std::string expected = "enter 0 list 0 of " + std::to_string(FilesPerFolder);
            for (int file = 0; file < FilesPerFolder; ++file)
                expected += ", f-" + std::to_string(file) + ".log: " +
                            (file == 0 && task.kind == TaskKind::KeptFolder ? refused : deleted);
            expected += ", remove " +
                        std::to_string(task.kind == TaskKind::KeptFolder ? ERROR_DIR_NOT_EMPTY : 0);
            EXPECT_EQ(outcome, expected) << task.name;
            break;
        }
        case TaskKind::ListedFolder: {
            std::string expected = "enter 0 list 0:";
            for (int entry = 0; entry < EntriesOfAListedFolder; ++entry)
                expected += " " + ListedName(task.name, entry) + " x1";
            EXPECT_EQ(outcome, expected) << task.name;
            break;
        }
        }
    }
    for (const unsigned threads : {2u, 16u, 64u}) {
        const Result atOnce = AtOnce(tasks, threads);
        EXPECT_EQ(atOnce.outcomes, reference.outcomes) << threads << " threads";
        EXPECT_EQ(atOnce.left, reference.left) << threads << " threads";
    }
}

} // namespace
