// The kept names of the last folder read to its end; see folder_reading.h.
#include "folder_reading.h"

#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace posix {

namespace {

// How far in the past a folder's change time must lie for a later change to
// be sure to stamp another one: above the coarsest stamps kept (whole
// seconds, on ext4 with small inodes) and the clock's tick.
constexpr int64_t SettledSeconds = 2;

std::shared_ptr<const FolderNames> Kept;
bool SettledAtOnce = false; // for tests only

// The last device asked about, and whether its file system stamps changes
// from the local clock.
bool KnownDevice = false;
uint64_t LastDevice = 0;
bool LastDeviceStamps = false;

bool StampsFromTheLocalClock(int folder, uint64_t device) {
    if (KnownDevice && device == LastDevice)
        return LastDeviceStamps;
    struct statfs fs;
    bool stamps = false;
    if (fstatfs(folder, &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC: // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            stamps = true;
            break;
        default:
            break;
        }
    }
    KnownDevice = true;
    LastDevice = device;
    LastDeviceStamps = stamps;
    return stamps;
}

bool FolderStatus(int at, const char* path, struct statx& st) {
    const int flags = path[0] == '\0' ? AT_EMPTY_PATH : AT_NO_AUTOMOUNT;
    return statx(at, path, flags, STATX_TYPE | STATX_INO | STATX_MTIME | STATX_CTIME, &st) == 0 &&
           (st.stx_mask & (STATX_INO | STATX_MTIME | STATX_CTIME)) ==
               (STATX_INO | STATX_MTIME | STATX_CTIME);
}

uint64_t DeviceOf(const struct statx& st) {
    return makedev(st.stx_dev_major, st.stx_dev_minor);
}

bool SameStamp(const struct statx_timestamp& a, const struct statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

unsigned long FolderReads = 0;

} // namespace

bool FolderNames::Add(const char* name, std::size_t length, unsigned char type) {
    if (FEntries.size() >= MostNames)
        return false;
    FEntries.push_back({static_cast<uint32_t>(FNames.size()), static_cast<uint16_t>(length), type});
    FNames.append(name, length);
    FNames.push_back('\0');
    return true;
}

std::unique_ptr<FolderNames> BeginKeptReading(int folder) {
    struct statx st;
    if (!FolderStatus(folder, "", st) || !StampsFromTheLocalClock(folder, DeviceOf(st)))
        return nullptr;
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        (!SettledAtOnce && now.tv_sec - st.stx_ctime.tv_sec <= SettledSeconds))
        return nullptr;
    auto names = std::make_unique<FolderNames>();
    names->FDevice = DeviceOf(st);
    names->FInode = st.stx_ino;
    names->FModified = st.stx_mtime;
    names->FChanged = st.stx_ctime;
    return names;
}

void KeepReading(std::unique_ptr<FolderNames> names) {
    Kept = std::move(names);
}

std::shared_ptr<const FolderNames> KeptReading(int at, const char* path) {
    if (!Kept)
        return nullptr;
    struct statx st;
    if (!FolderStatus(at, path, st) || DeviceOf(st) != Kept->FDevice || st.stx_ino != Kept->FInode)
        return nullptr;
    if (!SameStamp(st.stx_mtime, Kept->FModified) || !SameStamp(st.stx_ctime, Kept->FChanged)) {
        Kept.reset(); // changed since: never good again
        return nullptr;
    }
    return Kept;
}

bool KeptReadingMayBeOf(uint64_t device, uint64_t inode) {
    return Kept && Kept->FDevice == device && Kept->FInode == inode;
}

void CountFolderRead() {
    ++FolderReads;
}

unsigned long FolderReadsForTests() {
    return FolderReads;
}

void SettleAtOnceForTests(bool on) {
    SettledAtOnce = on;
}

void ForgetKeptReadingForTests() {
    Kept.reset();
}

} // namespace posix
