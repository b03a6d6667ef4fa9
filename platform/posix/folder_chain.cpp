// The held folders of the walk; see folder_chain.h.
//
// The chain holds one O_PATH descriptor for each folder on the walk's current
// path (O_PATH asks for no permission beyond the lookup, as a path would).
// Past OpenLevelsAtMost folders below the start it keeps only the deepest
// ones and the start open, so that no depth runs out of descriptors; a
// folder given back is opened again from the nearest open one above it, name
// by name, and must turn out to be the same folder (device and inode) as
// before, or it is lost: nothing in it or below it is reached any more.
#include "folder_chain.h"

#include <cerrno>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// Descriptors held below the start folder at most: more than any ordinary
// tree is deep, and far below the process's limit. A deeper chain pays one
// walk down from the start for every this many folders it climbs back.
constexpr size_t OpenLevelsAtMost = 64;

struct Level {
    std::string name;    // within the folder above; for the start, its path
    int descriptor = -1; // -1 while given back
    dev_t device = 0;
    ino_t inode = 0;
    bool lost = false;
};

// [0] is the start folder, then one folder per name below it.
std::vector<Level> Levels;
// The folder the last call reached, as it was named: the run names the same
// folder for each of its files, and matching it again name by name would
// cost more than the status call it precedes.
std::string LastReached;
posix::WalkProbe TheProbe;

void CloseLevel(Level& level) {
    if (level.descriptor >= 0)
        close(level.descriptor);
    level.descriptor = -1;
}

void CutTo(size_t count) {
    for (size_t index = count; index < Levels.size(); ++index)
        CloseLevel(Levels[index]);
    if (Levels.size() > count)
        Levels.resize(count);
}

// Reads the device and inode of the folder open as `descriptor` into
// `level`; false (with `error`) when it is not a folder.
bool Identify(int descriptor, int parentDescriptor, Level& level, int& error) {
    struct statx st;
    if (statx(descriptor, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(st.stx_mode)) {
        error = ENOTDIR;
        return false;
    }
    if (parentDescriptor >= 0 && posix::IsMountRoot(st, parentDescriptor)) {
        error = EXDEV;
        return false;
    }
    level.descriptor = descriptor;
    level.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    level.inode = st.stx_ino;
    return true;
}

bool OpenStart(std::string folder, int& error) {
    CutTo(0);
    const int descriptor = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno;
        return false;
    }
    Level start;
    start.name = std::move(folder);
    if (!Identify(descriptor, -1, start, error)) {
        close(descriptor);
        return false;
    }
    Levels.push_back(std::move(start));
    return true;
}

std::string PathOf(size_t index) {
    std::string path = Levels[0].name;
    for (size_t level = 1; level <= index; ++level)
        path += Levels[level].name + '/';
    return path;
}

// Opens the folder `name` of level `parent` into `child`: never through a
// link (O_NOFOLLOW), never into another mount.
bool OpenBelow(size_t parent, const std::string& name, Level& child, int& error) {
    if (TheProbe)
        TheProbe(PathOf(parent) + name + '/');
    const int parentDescriptor = Levels[parent].descriptor;
    const int descriptor =
        openat(parentDescriptor, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno; // a link gives ENOTDIR here
        return false;
    }
    child.name = name;
    if (!Identify(descriptor, parentDescriptor, child, error)) {
        close(descriptor);
        return false;
    }
    return true;
}

// Gives back the descriptor that falls out of the window of open folders
// when level `index` has been opened. The open levels below the start are
// thus always one run that ends at the deepest level, or none.
void KeepWindow(size_t index) {
    if (index > OpenLevelsAtMost)
        CloseLevel(Levels[index - OpenLevelsAtMost]);
}

// Opens the last level again after its descriptor was given back.
bool Reopen(int& error) {
    const size_t last = Levels.size() - 1;
    size_t open = last;
    while (Levels[open].descriptor < 0)
        --open; // the start is always open
    for (size_t index = open + 1; index <= last; ++index) {
        Level again;
        if (!OpenBelow(index - 1, Levels[index].name, again, error) ||
            again.device != Levels[index].device || again.inode != Levels[index].inode) {
            CloseLevel(again);
            for (size_t gone = index; gone <= last; ++gone)
                Levels[gone].lost = true;
            error = ENOENT;
            return false;
        }
        Levels[index].descriptor = again.descriptor;
        KeepWindow(index);
    }
    return true;
}

// The names of `folder` below the start folder; false when it does not lie
// there, or names a folder in a way a walk does not ("//", "." or "..").
bool NamesBelowStart(std::string_view folder, std::vector<std::string_view>& names) {
    const std::string& start = Levels[0].name;
    if (folder.size() < start.size() || folder.compare(0, start.size(), start) != 0)
        return false;
    names.clear();
    for (size_t at = start.size(); at < folder.size();) {
        const size_t slash = folder.find('/', at);
        if (slash == std::string::npos)
            return false;
        const std::string_view name(folder.data() + at, slash - at);
        if (name.empty() || name == "." || name == "..")
            return false;
        names.push_back(name);
        at = slash + 1;
    }
    return true;
}

posix::FolderAccess Failed(int error) {
    posix::FolderAccess access;
    access.error = error;
    return access;
}

posix::FolderAccess HeldAccess() {
    posix::FolderAccess access;
    const Level& level = Levels.back();
    access.descriptor = level.descriptor;
    access.device = level.device;
    access.inode = level.inode;
    return access;
}

posix::FolderAccess Reached(std::string_view folder) {
    LastReached = folder;
    return HeldAccess();
}

} // namespace

namespace posix {

FolderAccess ReachFolder(std::string_view folder, bool listing) {
    // A new listing of the start folder opens it again; anything else in
    // the folder reached last is reached as it was.
    if (!LastReached.empty() && folder == LastReached && (!listing || Levels.size() > 1))
        return HeldAccess();
    LastReached.clear();
    int error = 0;
    static std::vector<std::string_view> names;
    if (!Levels.empty() && NamesBelowStart(folder, names)) {
        if (names.empty() && listing) {
            // A new listing of the start folder: it is taken by its path again.
            if (!OpenStart(Levels[0].name, error))
                return Failed(error);
            return Reached(folder);
        }
        size_t matched = 0;
        while (matched < names.size() && matched + 1 < Levels.size() &&
               Levels[matched + 1].name == names[matched])
            ++matched;
        CutTo(matched + 1);
        if (Levels.back().lost)
            return Failed(ENOENT);
        if (Levels.back().descriptor < 0 && !Reopen(error))
            return Failed(error);
        for (size_t index = matched; index < names.size(); ++index) {
            Level child;
            if (!OpenBelow(Levels.size() - 1, std::string(names[index]), child, error))
                return Failed(error);
            Levels.push_back(std::move(child));
            KeepWindow(Levels.size() - 1);
        }
        return Reached(folder);
    }
    if (listing && !folder.empty()) {
        if (!OpenStart(std::string(folder), error))
            return Failed(error);
        return Reached(folder);
    }
    FolderAccess access;
    access.descriptor = AT_FDCWD;
    access.prefix = folder;
    return access;
}

bool IsMountRoot(const struct statx& entry, int folderDescriptor) {
    if (entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat folder;
    if (fstat(folderDescriptor, &folder) != 0)
        return false;
    return makedev(entry.stx_dev_major, entry.stx_dev_minor) != folder.st_dev;
}

void SetWalkProbeForTests(WalkProbe probe) {
    TheProbe = std::move(probe);
}

void ProbeWalk(std::string_view path) {
    if (TheProbe)
        TheProbe(std::string(path));
}

} // namespace posix
