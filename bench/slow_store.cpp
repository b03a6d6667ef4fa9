// A slow store for the bench and the tests: a FUSE pass-through over a
// backing folder that waits a fixed time in every metadata call, as a
// network share's round trip does, and serves many calls at once.
//
//   slow_store [--delay-ms MS] [--name-seconds S] [--threads N]
//              [--stats FILE] [--foreground] BACKING MOUNT_POINT
//
// The wait (default 0.5 ms) is in getattr (and so in every lookup), access,
// readlink, mknod, mkdir, unlink, rmdir, symlink, rename, link, chmod, chown,
// truncate, utimens, open, create, flush, release, fsync, statfs, opendir,
// readdir (once per listing buffer) and releasedir; reads and writes of file
// contents go through without one. Listings hand out each name with its
// attributes, as a share's do; the kernel keeps names for S seconds (default
// 1, as the Linux SMB client keeps them), attributes not at all, and a
// missing name is never cached: every status read is a round trip. Only the
// user who mounted it may use the mount, and the store, not the kernel,
// checks permissions (with the rights of that user). Without --foreground
// the program returns once the mount is in place; `fusermount3 -u
// MOUNT_POINT` (or SIGTERM to the foreground program) unmounts it and ends
// the program, which then writes FILE: the calls per kind and the most
// calls that were in flight at once (releases left out, as the kernel sends
// them without waiting).
//
// Every path is resolved below the backing folder with no symbolic link in
// it (openat2, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS), and the last name is
// never followed, so a tree changed behind the kernel's back cannot lead the
// store out of its backing folder.
#define FUSE_USE_VERSION 312
#include <fuse3/fuse.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct StoreSettings {
    long delayNanoseconds = 500'000;
    double nameSeconds = 1.0;
    unsigned threads = 64;
    std::string statsPath = {};
    bool foreground = false;
    std::string backing = {};
    std::string mountPoint = {};
};

// Set once in main before the loop starts; read by every call after.
StoreSettings settings;
// The backing folder, held open for the life of the mount.
int backingFolder = -1;

// The calls of one kind, counted as they arrive.
enum class Call {
    Getattr,
    Access,
    Readlink,
    Mknod,
    Mkdir,
    Unlink,
    Rmdir,
    Symlink,
    Rename,
    Link,
    Chmod,
    Chown,
    Truncate,
    Utimens,
    Open,
    Create,
    Flush,
    Release,
    Fsync,
    Statfs,
    Opendir,
    Readdir,
    Releasedir,
    Count
};
const char* const CallNames[] = {
    "getattr", "access",  "readlink", "mknod",  "mkdir",    "unlink",  "rmdir",     "symlink",
    "rename",  "link",    "chmod",    "chown",  "truncate", "utimens", "open",      "create",
    "flush",   "release", "fsync",    "statfs", "opendir",  "readdir", "releasedir"};
static_assert(sizeof(CallNames) / sizeof(CallNames[0]) == static_cast<size_t>(Call::Count));

std::atomic<long> callsOfKind[static_cast<size_t>(Call::Count)];
// Calls being served now, and the most there ever were; releases are not
// among them, as no caller waits for those.
std::atomic<int> callsInFlight{0};
std::atomic<int> peakInFlight{0};

// One metadata call: counted, in flight from construction to destruction,
// and finished no sooner than the delay after it arrived.
class RoundTrip {
  public:
    explicit RoundTrip(Call kind) : FWaited(kind != Call::Release && kind != Call::Releasedir) {
        ++callsOfKind[static_cast<size_t>(kind)];
        clock_gettime(CLOCK_MONOTONIC, &FDue);
        FDue.tv_nsec += settings.delayNanoseconds;
        FDue.tv_sec += FDue.tv_nsec / 1'000'000'000;
        FDue.tv_nsec %= 1'000'000'000;
        if (FWaited) {
            const int now = ++callsInFlight;
            int peak = peakInFlight.load();
            while (now > peak && !peakInFlight.compare_exchange_weak(peak, now)) {
            }
        }
    }
    ~RoundTrip() {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &FDue, nullptr) == EINTR) {
        }
        if (FWaited)
            --callsInFlight;
    }
    RoundTrip(const RoundTrip&) = delete;
    RoundTrip& operator=(const RoundTrip&) = delete;

  private:
    timespec FDue;
    const bool FWaited;
};

// The folder that holds a path's last name, opened below the backing folder,
// and that name ("." for the root itself). Closes what it opened.
class ParentFolder {
  public:
    explicit ParentFolder(const char* path) : FName(LastName(path)) {
        const std::string_view relative = Relative(path);
        const size_t slash = relative.rfind('/');
        if (slash == std::string_view::npos) {
            FFolder = backingFolder;
            return;
        }
        open_how how = {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const std::string folder(relative.substr(0, slash));
        const long fd = syscall(SYS_openat2, backingFolder, folder.c_str(), &how, sizeof how);
        if (fd < 0)
            FError = errno;
        else
            FFolder = FOwned = static_cast<int>(fd);
    }
    ~ParentFolder() {
        if (FOwned >= 0)
            close(FOwned);
    }
    ParentFolder(const ParentFolder&) = delete;
    ParentFolder& operator=(const ParentFolder&) = delete;

    // 0, or the errno of the failed open of the parent.
    int Error() const { return FError; }
    int Folder() const { return FFolder; }
    const char* Name() const { return FName.c_str(); }

  private:
    static std::string_view Relative(const char* path) { return path[0] == '/' ? path + 1 : path; }
    static std::string LastName(const char* path) {
        const std::string_view relative = Relative(path);
        if (relative.empty())
            return ".";
        const size_t slash = relative.rfind('/');
        return std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    }

    int FFolder = -1;
    int FOwned = -1;
    int FError = 0;
    const std::string FName;
};

// The FUSE answer for a call's result: 0 or -errno.
int Answer(int result) {
    return result < 0 ? -errno : 0;
}

// Runs `act(folder, name)` on a path's parent and last name, as one round trip.
template <typename Act> int OnName(Call kind, const char* path, Act act) {
    RoundTrip trip(kind);
    ParentFolder parent(path);
    if (parent.Error() != 0)
        return -parent.Error();
    return act(parent.Folder(), parent.Name());
}

// An open folder being listed, and where the next listing call goes on.
struct Listing {
    DIR* stream = nullptr;
    off_t offset = 0;
    // An entry read but not taken by the last buffer, handed out first next time.
    dirent* pending = nullptr;
};

Listing* ListingOf(fuse_file_info* info) {
    return reinterpret_cast<Listing*>(info->fh);
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    config->use_ino = 1;
    config->hard_remove = 1;
    // Names are kept for a while, attributes never: every status read is a
    // round trip, while a name just listed needs none to be found.
    config->entry_timeout = settings.nameSeconds;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    // Every listing hands out its names with their attributes, as a share's
    // does; the kernel then knows the names, and serves the status reads of
    // one folder at once (lookups of names it has not seen, one at a time).
    if (connection->capable & FUSE_CAP_READDIRPLUS)
        connection->want |= FUSE_CAP_READDIRPLUS;
    connection->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
    if (connection->capable & FUSE_CAP_PARALLEL_DIROPS)
        connection->want |= FUSE_CAP_PARALLEL_DIROPS;
    return nullptr;
}

void Destroy(void*) {
    if (settings.statsPath.empty())
        return;
    FILE* out = std::fopen(settings.statsPath.c_str(), "w");
    if (out == nullptr)
        return;
    long total = 0;
    for (size_t kind = 0; kind < static_cast<size_t>(Call::Count); ++kind) {
        total += callsOfKind[kind];
        if (callsOfKind[kind] > 0)
            std::fprintf(out, "%s %ld\n", CallNames[kind], callsOfKind[kind].load());
    }
    std::fprintf(out, "calls %ld\npeak_in_flight %d\n", total, peakInFlight.load());
    std::fclose(out);
}

int Getattr(const char* path, struct stat* status, fuse_file_info*) {
    return OnName(Call::Getattr, path, [&](int folder, const char* name) {
        return Answer(fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW));
    });
}

int Access(const char* path, int mode) {
    return OnName(Call::Access, path, [&](int folder, const char* name) {
        return Answer(faccessat(folder, name, mode, AT_SYMLINK_NOFOLLOW));
    });
}

int Readlink(const char* path, char* buffer, size_t size) {
    return OnName(Call::Readlink, path, [&](int folder, const char* name) {
        const ssize_t length = readlinkat(folder, name, buffer, size - 1);
        if (length < 0)
            return -errno;
        buffer[length] = '\0';
        return 0;
    });
}

int Mknod(const char* path, mode_t mode, dev_t device) {
    return OnName(Call::Mknod, path, [&](int folder, const char* name) {
        return Answer(mknodat(folder, name, mode, device));
    });
}

int Mkdir(const char* path, mode_t mode) {
    return OnName(Call::Mkdir, path, [&](int folder, const char* name) {
        return Answer(mkdirat(folder, name, mode));
    });
}

int Unlink(const char* path) {
    return OnName(Call::Unlink, path,
                  [&](int folder, const char* name) { return Answer(unlinkat(folder, name, 0)); });
}

int Rmdir(const char* path) {
    return OnName(Call::Rmdir, path, [&](int folder, const char* name) {
        return Answer(unlinkat(folder, name, AT_REMOVEDIR));
    });
}

int Symlink(const char* target, const char* path) {
    return OnName(Call::Symlink, path, [&](int folder, const char* name) {
        return Answer(symlinkat(target, folder, name));
    });
}

int Rename(const char* from, const char* to, unsigned int flags) {
    return OnName(Call::Rename, from, [&](int fromFolder, const char* fromName) {
        ParentFolder target(to);
        if (target.Error() != 0)
            return -target.Error();
        return Answer(static_cast<int>(
            syscall(SYS_renameat2, fromFolder, fromName, target.Folder(), target.Name(), flags)));
    });
}

int Link(const char* from, const char* to) {
    return OnName(Call::Link, from, [&](int fromFolder, const char* fromName) {
        ParentFolder target(to);
        if (target.Error() != 0)
            return -target.Error();
        return Answer(linkat(fromFolder, fromName, target.Folder(), target.Name(), 0));
    });
}

int Chmod(const char* path, mode_t mode, fuse_file_info*) {
    return OnName(Call::Chmod, path, [&](int folder, const char* name) {
        return Answer(fchmodat(folder, name, mode, AT_SYMLINK_NOFOLLOW));
    });
}

int Chown(const char* path, uid_t owner, gid_t group, fuse_file_info*) {
    return OnName(Call::Chown, path, [&](int folder, const char* name) {
        return Answer(fchownat(folder, name, owner, group, AT_SYMLINK_NOFOLLOW));
    });
}

int Truncate(const char* path, off_t size, fuse_file_info* info) {
    RoundTrip trip(Call::Truncate);
    if (info != nullptr)
        return Answer(ftruncate(static_cast<int>(info->fh), size));
    ParentFolder parent(path);
    if (parent.Error() != 0)
        return -parent.Error();
    const int fd = openat(parent.Folder(), parent.Name(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const int answer = Answer(ftruncate(fd, size));
    close(fd);
    return answer;
}

int Utimens(const char* path, const timespec times[2], fuse_file_info*) {
    return OnName(Call::Utimens, path, [&](int folder, const char* name) {
        return Answer(utimensat(folder, name, times, AT_SYMLINK_NOFOLLOW));
    });
}

int OpenWith(Call kind, const char* path, int flags, mode_t mode, fuse_file_info* info) {
    return OnName(kind, path, [&](int folder, const char* name) {
        const int fd = openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return -errno;
        info->fh = static_cast<uint64_t>(fd);
        return 0;
    });
}

int Open(const char* path, fuse_file_info* info) {
    return OpenWith(Call::Open, path, info->flags, 0, info);
}

int Create(const char* path, mode_t mode, fuse_file_info* info) {
    return OpenWith(Call::Create, path, info->flags | O_CREAT, mode, info);
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    const ssize_t length = pread(static_cast<int>(info->fh), buffer, size, offset);
    return length < 0 ? -errno : static_cast<int>(length);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
    const ssize_t length = pwrite(static_cast<int>(info->fh), buffer, size, offset);
    return length < 0 ? -errno : static_cast<int>(length);
}

int Flush(const char*, fuse_file_info*) {
    RoundTrip trip(Call::Flush);
    return 0;
}

int Release(const char*, fuse_file_info* info) {
    RoundTrip trip(Call::Release);
    close(static_cast<int>(info->fh));
    return 0;
}

int Fsync(const char*, int dataOnly, fuse_file_info* info) {
    RoundTrip trip(Call::Fsync);
    const int fd = static_cast<int>(info->fh);
    return Answer(dataOnly ? fdatasync(fd) : fsync(fd));
}

int Statfs(const char*, struct statvfs* status) {
    RoundTrip trip(Call::Statfs);
    return Answer(fstatvfs(backingFolder, status));
}

int Opendir(const char* path, fuse_file_info* info) {
    return OnName(Call::Opendir, path, [&](int folder, const char* name) {
        const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return -errno;
        DIR* stream = fdopendir(fd);
        if (stream == nullptr) {
            const int error = errno;
            close(fd);
            return -error;
        }
        info->fh = reinterpret_cast<uint64_t>(new Listing{stream});
        return 0;
    });
}

int Readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* info,
            fuse_readdir_flags flags) {
    RoundTrip trip(Call::Readdir);
    Listing* listing = ListingOf(info);
    if (offset != listing->offset) {
        seekdir(listing->stream, offset);
        listing->pending = nullptr;
        listing->offset = offset;
    }
    for (;;) {
        if (listing->pending == nullptr) {
            errno = 0;
            listing->pending = readdir(listing->stream);
            if (listing->pending == nullptr)
                return errno == 0 ? 0 : -errno;
        }
        const dirent* entry = listing->pending;
        struct stat status = {};
        status.st_ino = entry->d_ino;
        status.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        fuse_fill_dir_flags withAttributes = static_cast<fuse_fill_dir_flags>(0);
        const bool dotName =
            std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
        if ((flags & FUSE_READDIR_PLUS) && !dotName &&
            fstatat(dirfd(listing->stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            withAttributes = FUSE_FILL_DIR_PLUS;
        const off_t next = telldir(listing->stream);
        if (fill(buffer, entry->d_name, &status, next, withAttributes) != 0)
            return 0; // the buffer is full: this entry goes first next time
        listing->pending = nullptr;
        listing->offset = next;
    }
}

int Releasedir(const char*, fuse_file_info* info) {
    RoundTrip trip(Call::Releasedir);
    Listing* listing = ListingOf(info);
    closedir(listing->stream);
    delete listing;
    return 0;
}

fuse_operations StoreOperations() {
    fuse_operations operations = {};
    operations.getattr = Getattr;
    operations.readlink = Readlink;
    operations.mknod = Mknod;
    operations.mkdir = Mkdir;
    operations.unlink = Unlink;
    operations.rmdir = Rmdir;
    operations.symlink = Symlink;
    operations.rename = Rename;
    operations.link = Link;
    operations.chmod = Chmod;
    operations.chown = Chown;
    operations.truncate = Truncate;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.statfs = Statfs;
    operations.flush = Flush;
    operations.release = Release;
    operations.fsync = Fsync;
    operations.opendir = Opendir;
    operations.readdir = Readdir;
    operations.releasedir = Releasedir;
    operations.init = Init;
    operations.destroy = Destroy;
    operations.access = Access;
    operations.create = Create;
    operations.utimens = Utimens;
    return operations;
}

int Usage() {
    std::fprintf(stderr, "usage: slow_store [--delay-ms MS] [--name-seconds S] [--threads N]\n"
                         "                  [--stats FILE] [--foreground] BACKING MOUNT_POINT\n");
    return 2;
}

// Reads the command line into `settings`; false when it does not parse.
bool ReadSettings(int argc, char** argv) {
    int at = 1;
    for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
        const std::string option = argv[at];
        if (option == "--foreground") {
            settings.foreground = true;
            continue;
        }
        if (at + 1 >= argc)
            return false;
        const char* value = argv[++at];
        char* end = nullptr;
        if (option == "--delay-ms") {
            const double milliseconds = std::strtod(value, &end);
            if (*end != '\0' || milliseconds < 0 || milliseconds > 10'000)
                return false;
            settings.delayNanoseconds = static_cast<long>(milliseconds * 1e6);
        } else if (option == "--name-seconds") {
            settings.nameSeconds = std::strtod(value, &end);
            if (*end != '\0' || settings.nameSeconds < 0)
                return false;
        } else if (option == "--threads") {
            const long threads = std::strtol(value, &end, 10);
            if (*end != '\0' || threads < 1 || threads > 1024)
                return false;
            settings.threads = static_cast<unsigned>(threads);
        } else if (option == "--stats") {
            settings.statsPath = value;
        } else {
            return false;
        }
    }
    if (argc - at != 2)
        return false;
    settings.backing = argv[at];
    settings.mountPoint = argv[at + 1];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!ReadSettings(argc, argv))
        return Usage();
    if (!settings.statsPath.empty() && settings.statsPath[0] != '/') {
        // The daemon leaves its working folder behind; the file is named from here.
        char* here = getcwd(nullptr, 0);
        settings.statsPath = std::string(here ? here : ".") + "/" + settings.statsPath;
        std::free(here);
    }
    backingFolder = open(settings.backing.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (backingFolder < 0) {
        std::perror(settings.backing.c_str());
        return 1;
    }
    // Threads made later inherit it: a sleep of 0.5 ms ends within
    // microseconds of its due time, not the default 50 us later.
    prctl(PR_SET_TIMERSLACK, 1UL);

    char program[] = "slow_store";
    char optionFlag[] = "-o";
    char mountOptions[] = "fsname=slow_store,subtype=slow_store";
    char* fuseArguments[] = {program, optionFlag, mountOptions, nullptr};
    fuse_args arguments = FUSE_ARGS_INIT(3, fuseArguments);
    const fuse_operations operations = StoreOperations();
    fuse* store = fuse_new(&arguments, &operations, sizeof operations, nullptr);
    if (store == nullptr)
        return 1;
    if (fuse_mount(store, settings.mountPoint.c_str()) != 0) {
        fuse_destroy(store);
        return 1;
    }
    int status = 1;
    if (fuse_daemonize(settings.foreground ? 1 : 0) == 0 &&
        fuse_set_signal_handlers(fuse_get_session(store)) == 0) {
        fuse_loop_config* loop = fuse_loop_cfg_create();
        fuse_loop_cfg_set_max_threads(loop, settings.threads);
        fuse_loop_cfg_set_idle_threads(loop, settings.threads);
        status = fuse_loop_mt(store, loop) == 0 ? 0 : 1;
        fuse_loop_cfg_destroy(loop);
        fuse_remove_signal_handlers(fuse_get_session(store));
    }
    fuse_unmount(store);
    fuse_destroy(store);
    return status;
}
