// The folders of the walk under way, held open, so that a walk cannot be led
// out of its tree. The folder a walk starts at is opened by its path as
// written (a link there is its user's choice); every folder below it is
// reached only through the open handle of its parent, never through a link
// and never into another mounted file system. The Win32 calls keep naming
// entries by path: their paths are matched name by name against the chain
// of held folders, so nothing below the start folder is looked up again by
// a path that could have changed since it was listed.
//
// A listing (a pattern with a wildcard) of a folder that is not the start
// folder or below it starts a new walk there; a listing of the start folder
// opens it afresh by its path. Other calls outside the walk, and every call
// while no walk is under way, go by the path as written. One walk per
// process, for its one thread, as the program has them.
#pragma once

#ifndef _WIN32

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace posix {

// How one folder is reached for a call: a descriptor for the *at calls and
// the prefix that turns an entry name into the name those calls take.
struct FolderAccess {
    // A held folder of the walk, or AT_FDCWD for one reached by its path;
    // -1 when the folder cannot be reached (`error` then holds the errno).
    int descriptor = -1;
    std::string prefix; // "" for a held folder, else the folder's path
    int error = 0;
    // Which folder a held one is (as makedev and the inode number give it),
    // read when it was first opened; 0 for a folder reached by its path.
    uint64_t device = 0;
    uint64_t inode = 0;

    bool Reached() const { return descriptor != -1; }
    bool Held() const { return descriptor >= 0; }
    std::string Entry(std::string_view name) const { return prefix + std::string(name); }
    // The name that opens the folder itself for reading.
    std::string Self() const { return prefix.empty() ? "." : prefix; }
};

// The folder `folder` (a path ending in '/', or "" for the current folder),
// for a listing when `listing` is true. A held descriptor stays valid until
// the next call of this function.
FolderAccess ReachFolder(std::string_view folder, bool listing);

// Whether the entry described by `entry` (a folder of the folder open as
// `folderDescriptor`) is the root of another mount: a mounted file system or
// a bind mount. The kernel's mount-root mark where it gives one, a different
// device otherwise.
bool IsMountRoot(const struct statx& entry, int folderDescriptor);

// Tests only: called with the path of a folder just before it is entered
// below a held one, and with the path of an entry (or pattern) just before a
// call acts on it in a folder already reached. Empty in the program.
using WalkProbe = std::function<void(const std::string& path)>;
void SetWalkProbeForTests(WalkProbe probe);
void ProbeWalk(std::string_view path);

} // namespace posix

#endif
