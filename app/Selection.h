// The selection rules: which of a folder's matching files a run deletes and
// why each other one stays. One pure piece: it is given the run's settings
// and what the walk read of the files (TFileCandidate), as values, and
// answers for each file; it makes no system call, holds no window and no
// global, so that the same table of cases decides alike on both systems.
//
// The masks, the exclusions and the hidden folders are the walk's: a file
// they leave out never reaches the rules.
#pragma once

#include "DateStamp.h"
#include "FileCandidate.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Which of a file's times decides its age (--time).
enum class TDecidingTime : uint8_t {
    Modified, // the last-write time (the default)
    Created,  // the creation (birth) time
    Accessed, // the last-access time
};

struct TSelectionRules {
    // A file is old when its deciding time lies strictly before this.
    TDateStamp cutOff = 0.0;
    TDecidingTime decidingTime = TDecidingTime::Modified;
    // --keep-newest: the newest this many files of each folder stay,
    // whatever their age; 0 for none.
    uint32_t keepNewest = 0;
};

enum class TVerdict : uint8_t {
    Delete,
    KeepYoung,      // its deciding time is not before the cut-off (also when
                    // it is among the newest: it would stay without that)
    KeepReadOnly,   // read-only files stay by the rules
    KeepHidden,     // hidden files are not the run's
    KeepNewest,     // old, but among the newest keepNewest of its folder
    KeepNoDate,     // its deciding time is no date (after the year 9999, or 0)
    KeepTimeUnread, // the deciding time could not be read (no birth time kept, none given,
                    // or the look failed): a failure, never a guess
};

// Whether a verdict keeps the file as a failure of the run (an error line,
// exit code 1) rather than by the rules (silently).
bool KeepsAsFailure(TVerdict verdict);

// The rules of one run, applied to the files of one folder after another.
class TSelection {
  public:
    explicit TSelection(const TSelectionRules& rules = TSelectionRules());

    const TSelectionRules& Rules() const { return FRules; }
    // Whether a decision on one file needs every matching file of its
    // folder read first (keep-newest): the walk then looks at them all
    // before the folder's first file is reported.
    bool RanksFolders() const { return FRules.keepNewest > 0; }

    // The verdict on files[index]: `files` are the matching files of the
    // walk's folder number `folder` (unique within a walk), in the walk's
    // sorted order. Only files[index] is read unless RanksFolders; then the
    // folder is ranked at its first decision and that ranking serves the
    // rest of its files. Keep-newest ranks the folder's files that were read
    // and are not hidden by the deciding time (its raw ticks, so a time that
    // is no date ranks too), newest first; of equal times the earlier in the
    // sorted order counts as the newer. Read-only files count among them; a
    // file whose deciding time is unknown takes no place (it stays anyway).
    // The first verdict that applies: the look failed (KeepTimeUnread),
    // hidden, the deciding time unknown (KeepTimeUnread), no date, young,
    // among the newest, read-only; else Delete.
    TVerdict Decide(uint64_t folder, std::span<const TFileCandidate> files, std::size_t index);

    // The verdict on one file of a folder that is not ranked (RanksFolders
    // false): what Decide gives then. It reads the rules alone, so that the
    // walk's workers may ask it for many files at once.
    TVerdict DecideUnranked(const TFileCandidate& file) const;

    // The rules applied again to a file chosen for deletion, on the look
    // made just before its deletion: a file written, made read-only or
    // hidden since the first look stays. The ranking is not made again.
    TVerdict DecideAgain(const TFileCandidate& fresh) const;

  private:
    // Ranks `files` of `folder` into the members below.
    void Rank(uint64_t folder, std::span<const TFileCandidate> files);

    TSelectionRules FRules;
    // The ranking of folder FRankedFolder (while FRanked): whether each of
    // its files, in its sorted order, is among the newest keepNewest; as
    // many entries as the folder has files. Decide ranks anew for another
    // folder number (or another count of files), so one folder is ranked
    // once however many of its files are decided.
    bool FRanked = false;
    uint64_t FRankedFolder = 0;
    std::vector<bool> FAmongNewest;
};
