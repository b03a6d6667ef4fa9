// A chain of nested folders deeper than any path may name (Linux): made,
// counted and removed through folder handles, as their paths pass PATH_MAX.
#pragma once

#ifndef _WIN32

#include <cstdint>
#include <string>

namespace testsupport {

class DeepChain {
  public:
    // `levels` folders called `name`, one inside the other, in the existing
    // folder `base`; each holds a file "file.log" with the last-write time
    // `fileTicks` (FILETIME ticks). Everything belongs to `owner`.
    DeepChain(const std::string& base, int levels, const std::string& name, int64_t fileTicks,
              unsigned owner = 0);
    ~DeepChain(); // removes whatever is left of it
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // The path of the folder at `level` (1 is the outermost), with a final '/'.
    std::string Folder(int level) const;
    // What is left, counted from the outermost folder down.
    int FoldersLeft() const;
    int FilesLeft() const;

  private:
    // Calls `visit` with each level still there, open, from the outermost down.
    template <class Visit> void EachLevel(Visit visit) const;

    std::string FBase;
    std::string FName;
    int FLevels;
};

} // namespace testsupport

#endif
