// What the tree scanner keeps of one listing of a folder: the subfolders to
// walk and the files that the masks select, by the scanner's rules for
// hidden, system and excluded entries, each file with what the listing said
// of it where it says more than a name and kind.
//
// The masks are the scanner's own (platform/Wildcard.h), matched against the
// long names only: the system's own search by a mask also matches the short
// 8.3 names it makes for long ones, so that "*.log" would take f.logx
// (F~1.LOG) and "*.htm" page.html.
#pragma once

#include "EntryList.h"
#include "FileCandidate.h"
#include "FolderWalk.h"
#include "Wildcard.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A mask for the names as the walk lists them: bytes on Linux, caseless in
// ASCII; UTF-16 on Windows, caseless as the system has it.
#ifdef _WIN32
using WalkMask = wildcard::PatternW;
#else
using WalkMask = wildcard::Pattern;
#endif
WalkMask MakeMask(const std::string& mask);

class TListing {
  public:
    struct Rules {
        const std::vector<WalkMask>* masks;
        const std::vector<WalkMask>* exclusions;
        bool subfoldersToo;
        bool hiddenFiles;
        bool hiddenFolders;
    };
    // The subfolders go to `subfolders`, the files to `files`.
    TListing(const Rules& rules, TEntryList& subfolders, TEntryList& files)
        : FRules(rules), FSubfolders(subfolders), FFiles(files) {}

    // The sink for walk::ListFolder, `context` this listing.
    static void Take(void* context, const walk::ListedEntry& entry);

    // Whether the listing gave every file's attributes, size and times.
    bool Detailed() const { return FDetailed; }
    // After the files' list is sorted: what the listing gave of each file,
    // in the list's order (empty values where it gave a name alone).
    std::vector<TFileCandidate> SortedCandidates() const;

  private:
    void TakeEntry(const walk::ListedEntry& entry);
    std::string_view ShownName(const walk::ListedEntry& entry);

    Rules FRules;
    TEntryList& FSubfolders;
    TEntryList& FFiles;
    // What the listing gave of the files, in the order listed; a file's
    // extra bytes in FFiles begin with its place here.
    std::vector<TFileCandidate> FListed;
    bool FDetailed = true;
    std::string FShown; // the name shown, where it is not the system's (Windows)
};

// A folder's extra bytes in its list: its identity, then (where the system
// takes names in another form than the one shown) its name as the system
// gives it. A file's: its place among the listed candidates, then the same
// name.
walk::Identity FolderIdentityIn(std::string_view extra);
constexpr std::size_t FolderNameSkip = sizeof(walk::Identity);
constexpr std::size_t FileNameSkip = sizeof(uint32_t);

// The system's form of a listed name, from the name shown (`shown`, without
// a final delimiter) and the bytes kept after the first `skip` of `extra`.
void SystemName(std::string_view shown, std::string_view extra, std::size_t skip, walk::Name& name);
