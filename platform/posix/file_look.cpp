// The last look at a file, kept for the deletion after it; see file_look.h.
#include "file_look.h"

#include <ctime>
#include <string>

namespace posix {

namespace {

// The one remembered look: a newly noted one overwrites it, and the other fields count only while
// fresh is true.
struct FileLook {
    bool fresh = false;
    uint64_t device = 0; // of the held folder
    uint64_t inode = 0;
    std::string name; // its capacity is kept: no allocation per look
    mode_t mode = 0;
    struct timespec at {};
};

FileLook Last;
unsigned long DeletionLooks = 0;
long Lifetime = LookLastsMicroseconds;

struct timespec Now() {
    struct timespec now;
    // Monotonic, so that setting the system time cannot change a look's age.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

long MicrosecondsSince(const struct timespec& then) {
    const struct timespec now = Now();
    // The nanosecond part may be negative: from 1 s 999900000 ns to 2 s 100000 ns gives 1000000 -
    // 999800 = 200.
    return (now.tv_sec - then.tv_sec) * 1000000L + (now.tv_nsec - then.tv_nsec) / 1000L;
}

} // namespace

void NoteFileLook(const FolderAccess& folder, std::string_view name, mode_t mode) {
    if (!folder.Held() || !S_ISREG(mode)) {
        // Drops the earlier look too, so that it cannot be taken after this one.
        Last.fresh = false;
        return;
    }
    Last.fresh = true;
    Last.device = folder.device;
    Last.inode = folder.inode;
    Last.name.assign(name);
    Last.mode = mode;
    Last.at = Now();
}

bool TakeFileLook(const FolderAccess& folder, std::string_view name, mode_t& mode) {
    if (!Last.fresh)
        return false;
    // Used up before the checks, so a look that fails them cannot be taken later; mode then stays
    // unwritten.
    Last.fresh = false;
    // Device and inode together identify the folder: an inode number is unique only within its
    // device.
    if (!folder.Held() || folder.device != Last.device || folder.inode != Last.inode ||
        name != Last.name)
        return false;
    const long age = MicrosecondsSince(Last.at);
    if (age < 0 || age > Lifetime)
        return false;
    mode = Last.mode;
    return true;
}

void ForgetFileLook() {
    Last.fresh = false;
}

unsigned long DeletionLooksForTests() {
    return DeletionLooks;
}

void CountDeletionLook() {
    ++DeletionLooks;
}

void SetLookLifetimeForTests(long microseconds) {
    Lifetime = microseconds > 0 ? microseconds : LookLastsMicroseconds;
}

} // namespace posix
