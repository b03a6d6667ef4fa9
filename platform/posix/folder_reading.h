// The names that the last complete read of a folder found, kept so that the
// next listing of the same folder need not read it again: listings of one
// folder by several masks, one right after the other, as the tests make
// them, and every read of a folder costs the kernel as much as the first
// (on ext4 about a tenth of a whole deletion run). The tree scanner itself
// lists each folder once.
//
// The kept names stand for a new read only when the folder's change time
// proves that no entry was added, removed or renamed since the kept read
// began: that time was then more than two seconds past, so any change since
// has stamped a later one, on the local file systems whose stamps come from
// the system clock (ext2/3/4, XFS, Btrfs, tmpfs). A folder changed in the
// last two seconds, and any folder elsewhere, is read afresh every time.
// Every entry still gets a status read of its own when it is listed.
#pragma once

#ifndef _WIN32

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace posix {

class FolderNames {
  public:
    // A folder of more names is not kept: a list of this many costs some
    // megabytes, and a folder that big is read far more slowly than listed.
    static constexpr std::size_t MostNames = 65536;

    // False once the folder holds more names than are kept.
    bool Add(const char* name, std::size_t length, unsigned char type);
    std::size_t Count() const { return FEntries.size(); }
    // The name, followed by its terminating zero.
    const char* Name(std::size_t index) const { return FNames.data() + FEntries[index].offset; }
    std::size_t Length(std::size_t index) const { return FEntries[index].length; }
    // The dirent type (DT_REG, DT_DIR...).
    unsigned char Type(std::size_t index) const { return FEntries[index].type; }

  private:
    friend std::unique_ptr<FolderNames> BeginKeptReading(int folder);
    friend std::shared_ptr<const FolderNames> KeptReading(int at, const char* path);
    friend bool KeptReadingMayBeOf(uint64_t device, uint64_t inode);
    struct Entry {
        uint32_t offset;
        uint16_t length;
        unsigned char type;
    };
    std::string FNames;
    std::vector<Entry> FEntries;
    // The folder, and its stamps just before the read began.
    uint64_t FDevice = 0;
    uint64_t FInode = 0;
    struct statx_timestamp FModified {};
    struct statx_timestamp FChanged {};
};

// A read of the folder open as `folder` is about to begin: the names to
// fill while reading, or nullptr when the folder's names may not be kept.
std::unique_ptr<FolderNames> BeginKeptReading(int folder);
// The read filled in `names` went to the folder's end: its names are kept,
// in place of any kept before.
void KeepReading(std::unique_ptr<FolderNames> names);
// The kept names of the folder `path` of the folder open as `at` (or, with
// an empty path, of `at` itself), when they are what a read now would find;
// nullptr otherwise.
std::shared_ptr<const FolderNames> KeptReading(int at, const char* path);
// False when no names are kept, or only those of another folder than the
// one of `device` and `inode`: then KeptReading would find none, and it need
// not be asked (which costs a status call).
bool KeptReadingMayBeOf(uint64_t device, uint64_t inode);

// A folder read is beginning; and, for tests, the reads begun so far.
void CountFolderRead();
unsigned long FolderReadsForTests();
// For tests that list each folder twice in a row, so that the second
// listing takes the kept road: every folder counts as settled (`on`), and
// the kept names are dropped.
void SettleAtOnceForTests(bool on);
void ForgetKeptReadingForTests();

} // namespace posix

#endif
