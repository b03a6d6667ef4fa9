// The selection rules; see Selection.h.
#include "Selection.h"

#include <algorithm>
#include <optional>

namespace {

uint64_t Ticks(const FILETIME& time) {
    return static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// The time that decides of a file that was read, or nothing where the file
// system keeps no such time. A time of zeros is one the system did not give
// (Windows answers so for a time a file system does not keep, and the walk
// for one the system left out): 1601-01-01 00:00 exactly is never taken for
// a file's real time, which would make it the oldest there is.
std::optional<FILETIME> DecidingTimeOf(const TFileCandidate& file, TDecidingTime decidingTime) {
    FILETIME time{};
    switch (decidingTime) {
    case TDecidingTime::Modified:
        time = file.lastWrite;
        break;
    case TDecidingTime::Created:
        if (!file.creationKnown)
            return std::nullopt;
        time = file.creation;
        break;
    case TDecidingTime::Accessed:
        time = file.lastAccess;
        break;
    }
    if (Ticks(time) == 0)
        return std::nullopt;
    return time;
}

// Whether a file may be chosen at all: one that was read, and not hidden.
bool Selectable(const TFileCandidate& file) {
    return file.lookError == 0 && (file.attributes & FILE_ATTRIBUTE_HIDDEN) == 0;
}

// The rules of one file alone, up to the point where keep-newest has its
// say: a verdict that keeps it, or nothing when its age would delete it.
std::optional<TVerdict> AgeVerdict(const TFileCandidate& file, const TSelectionRules& rules) {
    if (file.lookError != 0)
        return TVerdict::KeepTimeUnread;
    if ((file.attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
        return TVerdict::KeepHidden;
    const std::optional<FILETIME> time = DecidingTimeOf(file, rules.decidingTime);
    if (!time)
        return TVerdict::KeepTimeUnread;
    const std::optional<TDateStamp> stamp = FileTimeDateStamp(*time);
    // Day 0 is also what a failed look-up once gave: never taken for a date.
    if (!stamp || *stamp == 0)
        return TVerdict::KeepNoDate;
    if (!(*stamp < rules.cutOff))
        return TVerdict::KeepYoung;
    return std::nullopt;
}

TVerdict ReadOnlyVerdict(const TFileCandidate& file) {
    return (file.attributes & FILE_ATTRIBUTE_READONLY) != 0 ? TVerdict::KeepReadOnly
                                                            : TVerdict::Delete;
}

} // namespace

bool KeepsAsFailure(TVerdict verdict) {
    return verdict == TVerdict::KeepTimeUnread;
}

TSelection::TSelection(const TSelectionRules& rules) : FRules(rules) {}

TVerdict TSelection::Decide(uint64_t folder, std::span<const TFileCandidate> files,
                            std::size_t index) {
    const TFileCandidate& file = files[index];
    if (const std::optional<TVerdict> kept = AgeVerdict(file, FRules))
        return *kept;
    if (RanksFolders()) {
        if (!FRanked || FRankedFolder != folder || FAmongNewest.size() != files.size())
            Rank(folder, files);
        if (FAmongNewest[index])
            return TVerdict::KeepNewest;
    }
    return ReadOnlyVerdict(file);
}

TVerdict TSelection::DecideUnranked(const TFileCandidate& file) const {
    if (const std::optional<TVerdict> kept = AgeVerdict(file, FRules))
        return *kept;
    return ReadOnlyVerdict(file);
}

TVerdict TSelection::DecideAgain(const TFileCandidate& fresh) const {
    // The ranking was made on the first values and stands.
    return DecideUnranked(fresh);
}

void TSelection::Rank(uint64_t folder, std::span<const TFileCandidate> files) {
    // The files that take a place, each with its deciding time's ticks.
    struct TPlace {
        uint64_t ticks;
        std::size_t index;
    };
    std::vector<TPlace> places;
    places.reserve(files.size());
    for (std::size_t index = 0; index < files.size(); ++index) {
        const TFileCandidate& file = files[index];
        if (!Selectable(file))
            continue;
        if (const std::optional<FILETIME> time = DecidingTimeOf(file, FRules.decidingTime))
            places.push_back({Ticks(*time), index});
    }
    // Newest first; of two with the same time, the one earlier in the sorted
    // order counts as the newer. A total order, so the first keepNewest are
    // one set whichever way they are found.
    const auto newer = [](const TPlace& left, const TPlace& right) {
        return left.ticks != right.ticks ? left.ticks > right.ticks : left.index < right.index;
    };
    const std::size_t kept = std::min<std::size_t>(FRules.keepNewest, places.size());
    if (kept < places.size())
        std::nth_element(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(kept),
                         places.end(), newer);

    FAmongNewest.assign(files.size(), false);
    for (std::size_t place = 0; place < kept; ++place)
        FAmongNewest[places[place].index] = true;
    FRankedFolder = folder;
    FRanked = true;
}
