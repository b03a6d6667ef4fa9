// Real temporary folder trees for tests: make files and folders, set their
// times and attributes, and look at what is left. Paths given to the helpers
// are relative to the tree's root and use '/'; the helpers return native paths.
// Paths are 8-bit texts as the program's own API takes them (on Windows in the
// ANSI code page) and may pass MAX_PATH: the tree itself is made through an
// API that takes any length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The standard library's path for one of these 8-bit paths, and back.
std::filesystem::path FsPath(const std::string& path);
std::string TextOf(const std::filesystem::path& path);

// The folder delimiter of the platform.
#ifdef _WIN32
constexpr char Delimiter = '\\';
#else
constexpr char Delimiter = '/';
#endif

// A UTC moment as FILETIME ticks (100 ns since 1 January 1601).
int64_t FileTicks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                  int millisecond = 0);
// Now, as FILETIME ticks.
int64_t NowTicks();
constexpr int64_t TicksPerMillisecond = 10000;
constexpr int64_t TicksPerDay = 864000000000LL;

// A folder whose file system keeps every file time, from 1601 to past the
// year 9999 (ext4 clamps to 1901..2446; tmpfs does not), or "" when there
// is none known: tests of extreme times skip then.
std::string WideTimeRangeBase();

class TempTree {
  public:
    TempTree();
    // A tree inside `base` instead of the system's temporary folder.
    explicit TempTree(const std::string& base);
    ~TempTree(); // removes the whole tree, whatever its attributes
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The native path of `relative` ("" is the root, without a final delimiter).
    std::string Path(const std::string& relative = "") const;
    // The same with a final delimiter.
    std::string Folder(const std::string& relative = "") const;
    // A path as seen from the tree: below its folder, with '/' between the
    // names; one outside it whole, in angle brackets, so that a report of it
    // stands out.
    std::string Relative(const std::string& path) const;

    // Makes a file (and its parent folders) holding `content`.
    void File(const std::string& relative, const std::string& content = "");
    // Makes a file with the given last-write time.
    void File(const std::string& relative, int64_t lastWriteTicks);
    void Dir(const std::string& relative);
    // Sets the last-write time (for a link: the link's own time).
    void SetTime(const std::string& relative, int64_t lastWriteTicks);
    // Read-only (no owner write permission on Linux).
    void SetReadOnly(const std::string& relative, bool readOnly = true);
    // Extends a file to `size` bytes without writing them (sparse).
    void SetSize(const std::string& relative, int64_t size);
    bool Exists(const std::string& relative) const;
    // The relative paths of everything in the tree, sorted, folders with a
    // final '/'.
    std::vector<std::string> List() const;

#ifndef _WIN32
    void Symlink(const std::string& target, const std::string& relative);
    void Fifo(const std::string& relative);
#else
    void SetAttributes(const std::string& relative, unsigned long attributes);
#endif

  private:
    std::string FRoot;
};

} // namespace testsupport
