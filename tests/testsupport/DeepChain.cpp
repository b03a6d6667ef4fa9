// Deep folder chains for tests; see DeepChain.h.
#ifndef _WIN32

#include "DeepChain.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// Builds a chain of nested folders that all share one name, then counts and removes it by going
// from one open directory handle to the next, so that these steps never need the full path of a
// deep level. The constructor keeps no handle: the counting methods and the destructor each open
// the base folder afresh and find the first level by its name. Counting only walks down, while
// removal first flattens the chain into the base folder.
constexpr int64_t UnixEpochTicks = 116444736000000000LL;

// Removes the entry `name` of the folder open as `base`, with everything in
// it, at any depth and without recursion: each folder's subfolders are moved
// up into `base` under names of their own and removed from there in turn.
void RemoveAllAt(int base, const char* name) {
    // Without AT_REMOVEDIR this takes files and links but refuses a folder, so only a folder needs
    // the work below.
    if (unlinkat(base, name, 0) == 0)
        return;
    // Holds names lying directly in `base`. For a chain a/a/a, the first round moves the second
    // level up as ".deep-chain-removing-1" and removes the emptied "a"; the next round does the
    // same with that entry.
    std::vector<std::string> pending{name};
    unsigned long moved = 0;
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        const int inner =
            openat(base, current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            unlinkat(base, current.c_str(), 0);
            continue;
        }
        // Removing or renaming entries needs write and search permission on the folder that holds
        // them.
        fchmod(inner, 0700);
        // closedir closes the descriptor its stream owns, so the stream gets a duplicate and
        // `inner` stays usable for the loop below.
        DIR* stream = fdopendir(dup(inner));
        std::vector<std::string> entries;
        if (stream != nullptr) {
            while (const dirent* entry = readdir(stream)) {
                const std::string child = entry->d_name;
                if (child != "." && child != "..")
                    entries.push_back(child);
            }
            closedir(stream);
        }
        for (const std::string& child : entries) {
            if (unlinkat(inner, child.c_str(), 0) == 0)
                continue;
            // A fresh number is needed because a level's child usually has the same name as the
            // level itself, which may still be in `base`.
            const std::string away = ".deep-chain-removing-" + std::to_string(++moved);
            if (renameat(inner, child.c_str(), base, away.c_str()) == 0)
                pending.push_back(away);
        }
        close(inner);
        // Removes only an empty folder, hence its place after the loop.
        unlinkat(base, current.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

DeepChain::DeepChain(const std::string& base, int levels, const std::string& name,
                     int64_t fileTicks, unsigned owner)
    : FBase(base), FName(name), FLevels(levels) {
    // Ticks are 100 ns long: 15000000 ticks after the Unix epoch become 1 s and 5000000 * 100 =
    // 500000000 ns.
    const int64_t sinceUnix = fileTicks - UnixEpochTicks;
    struct timespec times[2];
    times[0].tv_sec = sinceUnix / 10000000;
    times[0].tv_nsec = static_cast<long>(sinceUnix % 10000000 * 100);
    times[1] = times[0];
    // O_PATH gives a handle that serves just as a starting point for the *at calls. If the base
    // cannot be opened, the loop is skipped and no level is made.
    int folder = open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= levels && folder >= 0; ++level) {
        if (mkdirat(folder, name.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make level " + std::to_string(level));
        fchownat(folder, name.c_str(), owner, owner, AT_SYMLINK_NOFOLLOW);
        // The new level is opened before its parent is closed, so the number of open handles stays
        // the same at any depth.
        const int inner = openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(folder);
        folder = inner;
        const int file = openat(folder, "file.log", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0)
            throw std::runtime_error("cannot make the file of level " + std::to_string(level));
        fchown(file, owner, owner);
        futimens(file, times);
        close(file);
    }
    if (folder >= 0)
        close(folder);
}

DeepChain::~DeepChain() {
    const int base = open(FBase.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (base >= 0) {
        RemoveAllAt(base, FName.c_str());
        close(base);
    }
}

std::string DeepChain::Folder(int level) const {
    std::string path = FBase;
    if (path.empty() || path.back() != '/')
        path += '/';
    // Base "/t" with name "a" gives "/t/a/a/" for level 2, and level 0 gives the base itself. The
    // text is only built, not checked against the disk.
    for (int i = 0; i < level; ++i)
        path += FName + '/';
    return path;
}

template <class Visit> void DeepChain::EachLevel(Visit visit) const {
    int folder = open(FBase.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (folder >= 0) {
        // The walk ends at the first level that is missing or is a link, so folders beyond a gap
        // are not visited. The handle given to `visit` is closed in the next round and must not be
        // kept.
        const int inner =
            openat(folder, FName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = inner;
        if (folder >= 0)
            visit(folder);
    }
}

int DeepChain::FoldersLeft() const {
    int count = 0;
    EachLevel([&](int) { ++count; });
    return count;
}

int DeepChain::FilesLeft() const {
    int count = 0;
    EachLevel([&](int folder) {
        struct stat st;
        // A missing file adds nothing but does not stop the walk.
        count += fstatat(folder, "file.log", &st, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
    });
    return count;
}

} // namespace testsupport

#endif
