// The tree scanner; see TreeScan.h.
//
// The walk goes through held folders (FolderWalk.h): the start is opened by
// its path, and every folder below it through its parent's held folder, by
// its one name, checked to be the folder its parent's listing showed. The
// path of a folder or file is put together only for the events, and then
// one name at a time (FFileFound, FDirectoryFound).
//
// A folder's visit goes in steps: it is entered, listed once, completely
// (Listing.h: which entries count), its matching files looked at where the
// listing did not give what the handlers decide on, and those files
// reported in sorted order; no listing is open while a handler runs.
//
// With rules set (SetSelection), each matching file's whole course (its
// first look where the listing gave a name alone, the verdict, the fresh
// look, the deletion) is one task; with more than one call in flight the
// tasks run on the workers (CallPool.h), at most a window of files ahead of
// the event being delivered, and the events still come one after another
// on the calling thread, each once its file's task is done.
//
// With workers, the folders next in the walk's order are also read ahead
// (FolderAhead): entered through their parent's held folder, checked by
// identity, and listed, on the workers, while the events of the folder
// before them are delivered; with rules that decide on each file alone, a
// small folder's courses run with its read. A bounded number are ahead at
// once, each holding its folder open; their results wait for their turn,
// and a read that no longer stands (the walk stopped, the rules of the
// listing changed) is dropped and made again at its turn, but for one
// whose courses ran, which is always reported. The calling thread's own
// calls (the start, a removal, a reopening, a folder not read ahead, the
// tasks of a folder whose calls answer at once) count as one of the calls
// in flight: the workers are one fewer.
//
// Lists are collected first and then sorted in one go, which costs
// O(n log n) for a folder of n entries (TEntryList, about 75 bytes per
// listed entry at the peak of the sort: measured 55 MB for the 667,000
// matching files of a folder of a million, 6 MB of it the program's own),
// where a path string and a list item per file cost several times that.
#include "TreeScan.h"

#include "CallPool.h"
#include "EntryList.h"
#include "FolderWalk.h"
#include "Listing.h"
#include "Outcomes.h"
#include "StartFolderPath.h"
#include "WalkStep.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "win32.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

bool IsFolderLocalMask(const std::string& mask) {
    if (mask == "." || mask == "..")
        return false;
#ifdef _WIN32
    return mask.find_first_of("\\/") == std::string::npos;
#else
    return mask.find('/') == std::string::npos;
#endif
}

TTreeScanner::TTreeScanner(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FMaskList(new vcl::TStringList) {
    FMaskList->SetSorted(true);
    FMaskList->SetDuplicates(vcl::TDuplicates::dupIgnore);
}

TTreeScanner::~TTreeScanner() {
    delete FMaskList;
}

std::string TTreeScanner::FileMask() const {
    return FMaskList->Count() == 0 ? std::string() : FMaskList->Strings(0);
}

void TTreeScanner::SetFileMask(const std::string& mask) {
    if (FSearchInProgress)
        return;
    FMaskList->Clear();
    FMaskList->Add(mask);
}

std::string TTreeScanner::FileMaskCommaText() const {
    return FMaskList->CommaText();
}

void TTreeScanner::SetFileMaskCommaText(const std::string& text) {
    if (FSearchInProgress)
        return;
    FMaskList->SetCommaText(text);
}

void TTreeScanner::SetExclusions(const std::vector<std::string>& patterns) {
    if (FSearchInProgress)
        return;
    FExclusions = patterns;
}

void TTreeScanner::SetKeptFile(const std::optional<TFileIdentity>& file) {
    if (FSearchInProgress)
        return;
    FKeptFile = file;
}

// The walk under way: its levels, the masks, what the handlers of the
// current event may act on, and, with rules set, the tasks ahead of the
// events.
struct TTreeScanner::TWalk {
    // A walk that ends with calls still queued (a handler's exception ends
    // it halfway) stops first: the workers then run them as refused, and
    // nothing is deleted that no event reports.
    ~TWalk() { stopped.store(true, std::memory_order_release); }

    // One file's task and what it found, in the read-ahead window.
    struct FileSlot {
        // Where the listing gave a name alone and the folder is not looked
        // at as a whole: the values of the look the task made (FoundFile).
        TFileCandidate first;
        TFileResult result;
        // How long its deletion took, where it was deleted (InOrder).
        uint64_t deleteNanos = 0;
        // Set under `doneLock` by the thread that ran the task once it is
        // done; the calling thread reads `first` and `result` only after
        // it has seen it set (WaitFor), and clears it before the slot is
        // posted again, when no task holds the slot.
        bool finished = false;
    };

    // A subfolder entered and listed ahead of its turn, on a worker, through
    // its parent's held folder, checked by identity as the walk would when
    // its turn came (the seam's Entering and Listing steps go with it).
    // Only the calling thread posts, takes and drops one; the worker that
    // reads it sets `finished` under `doneLock`, and nothing else of it is
    // read before that is seen. Taken at its turn (VisitFolder), or dropped:
    // the walk was stopped, Recursive or the hidden rules changed since, or
    // the room was wanted for a folder nearer in the walk's order.
    struct FolderAhead {
        TWalk* walk = nullptr;
        // The parent's held folder, which stays held while this is read
        // (SettleAhead before every release); and the folder as it listed it.
        const walk::HeldFolder* parent = nullptr;
        walk::Name name;
        walk::Identity identity;
        // The folder's path as the events show it, and the length of its
        // parent's: the seam's folder and name.
        std::string path;
        std::size_t parentLength = 0;
        TListing::Rules rules{};
        // What entering and listing it gave: the error of either (entered
        // when enterError is 0); whether the system was asked to enter it
        // (not when the seam answered for it); the lists, sorted.
        walk::HeldFolder folder;
        DWORD enterError = 0;
        bool askedToEnter = false;
        DWORD listError = 0;
        TEntryList subfolders;
        TEntryList files;
        std::vector<TFileCandidate> candidates;
        bool detailed = true;
        std::size_t entries = 0;
        // Where the rules decide on each file alone (CoursesRunAhead): the
        // courses of its files run with it, where they are few
        // (AheadCourses), one after another on its worker, a slot each;
        // `coursesRun` then. A folder whose courses ran may have had files
        // deleted: it is never dropped, and is visited (reported) whatever
        // happened since, a stop too.
        bool coursesRun = false;
        std::vector<FileSlot> slots;
        bool finished = false;
    };

    struct Level {
        // The folder's name within its parent, as the system takes it, and
        // the identity its parent's listing gave it (the start's: as opened).
        walk::Name name;
        walk::Identity identity;
        // Open while this level is among those held (KeepsHeld); given back
        // otherwise, and opened again from the nearest held level above it.
        walk::HeldFolder folder;
        // Could not be opened again as the same folder: nothing in it or
        // below it is reached any more.
        bool lost = false;
        // Its OnDirectoryError has fired: it could not be entered or listed,
        // wholly or in part (DoneDirectoryUnread).
        bool unread = false;
        // The length of the folder's path, with its final delimiter.
        std::size_t pathLength = 0;
        // The subfolders still to walk, in the list's order from `next` on;
        // the list is dropped once the last is taken, so that a level of a
        // deep chain costs its name and some two hundred bytes (measured:
        // 34 MB at the peak for a chain of 100,000, 6 MB of it any run's).
        TEntryList subfolders;
        std::size_t next = 0;
        // The subfolders from `next` on that are read ahead, in order: the
        // one at `next` first. Only while this level is held. A vector, given
        // back once empty: a deque would cost some 600 bytes on every level
        // of a deep chain.
        std::vector<std::unique_ptr<FolderAhead>> ahead;
        // This folder's own entering and listing, where its parent read it
        // ahead: set when the level is pushed, taken by its visit.
        std::unique_ptr<FolderAhead> readAhead;
    };

    std::string start;
    // The masks that select files, and those that exclude entries.
    std::vector<WalkMask> masks;
    std::vector<WalkMask> exclusions;
    // The kept file, in the form a look gives (FolderWalk.h: FileLook::Id).
    std::optional<walk::Identity> kept;
    // A deque: a level stays where it is however deep the walk goes.
    std::deque<Level> levels;
    // Counts the folders visited: the number of the one visited last.
    uint64_t folderNumber = 0;

    // The matching files of the folder being visited (levels.back()), from
    // its listing to its last file event, then dropped: their sorted names,
    // and what was read of each, in the same order (FolderFiles), where the
    // listing gave it (Windows) or the folder is looked at as a whole.
    // Otherwise `candidates` stays empty and `eventFile` holds the one file
    // of the current event, read at that event: a folder of a million files
    // then costs no value per file beside its name.
    TEntryList files;
    std::vector<TFileCandidate> candidates;
    TFileCandidate eventFile;
    // Whether the listing gave what the candidates hold (Windows).
    bool filesDetailed = true;

    // During OnFileFound: which file it is, its name as the system takes
    // it, and the look that the walk made of it for this event (Linux,
    // without whole-folder looks), held until a handler takes it
    // (LookAtFoundFile) or the event ends: Taken only then.
    bool inFileEvent = false;
    std::size_t fileIndex = 0;
    walk::Name file;
    walk::FileLook eventLook;
    // During OnDirectoryDone: the finished level is levels.back().
    bool inDoneEvent = false;

    // The rules the walk applies itself, copied for the search (Decide
    // ranks on the copy, on the calling thread alone), or none.
    std::optional<TSelection> selection;
    bool deletesChosen = true;
    // Whether every matching file of a folder is read before its first file
    // event: LooksAtWholeFolders, or rules that rank folders.
    bool wholeFolders = false;
    // Set by StopWalk, never cleared: from then on every call of the walk,
    // on any thread, is answered ERROR_OPERATION_ABORTED unasked.
    std::atomic<bool> stopped{false};
    // Whether the application had ended, or a quit message was waiting
    // already, when the search began (an earlier window's close): only an
    // end that comes during the search (this window's close) stops it.
    bool endedBefore = false;
    // The read-ahead window: the file `index` of the visited folder has
    // slot index % slots.size(), and is posted only once the file a window
    // before it has been delivered, so that a folder of any size costs this
    // many slots: 2 * MaxBatch per call in flight, at least 64 (about 100
    // bytes each); one without workers.
    std::vector<FileSlot> slots;
    // For the tasks of the visited folder, unchanged while they run: its
    // held folder, and its path as the events show it (the seam's folder;
    // FFileFound changes under the tasks as the events are delivered).
    const walk::HeldFolder* visited = nullptr;
    std::string visitedPath;
    // With rules that rank folders: the verdict on each matching file of the
    // visited folder, decided on the calling thread before the first task.
    std::vector<TVerdict> verdicts;
    // During OnFileFound with rules set: the slot of the event's file.
    const FileSlot* eventSlot = nullptr;

    // The seam's call before a step, unless the walk was stopped: asked
    // again after it, so that a step whose seam call saw the stop (a test
    // that stops the walk meanwhile) makes no call.
    DWORD Before(TWalkStep step, std::string_view folder, std::string_view name) const {
        if (stopped.load(std::memory_order_acquire))
            return ERROR_OPERATION_ABORTED;
        const DWORD answer = BeforeWalkStep(step, folder, name);
        if (answer == 0 && stopped.load(std::memory_order_acquire))
            return ERROR_OPERATION_ABORTED;
        return answer;
    }
    FileSlot& SlotOf(std::size_t index) { return slots[index % slots.size()]; }
    // The end of the task of the batch that starts at file `first`, told by
    // the thread that ran it; and the calling thread's wait for one file's.
    void Finish(std::size_t first);
    void WaitFor(const FileSlot& slot);
    // The visited folder's tasks (InOrder): files [first, first + batch)
    // of its taskCount files each; unchanged while any is in flight.
    std::size_t taskCount = 0;
    std::size_t batch = 1;
    // Whether the visited folder's tasks run on the calling thread now; and
    // the mean time of a file's task run there, less its deletion, of the
    // walk so far (each new one weighs an eighth), in nanoseconds.
    bool onCaller = true;
    uint64_t courseNanos = 0;
    // Guards every slot's `finished` and `waiting`; `done` wakes the calling
    // thread, the one that ever waits, when it is waiting.
    std::mutex doneLock;
    std::condition_variable done;
    bool waiting = false;
    // The tasks, on whichever thread, for the batch of files from `first`:
    // the first look at each, into `candidates`; and each file's whole
    // course, into its slot.
    static void RunFirstLooks(void* context, std::size_t first);
    static void RunCourses(void* context, std::size_t first);
    // The files of one folder as its tasks see them, unchanged while any
    // runs: its held folder, its path as the events show it (the seam's
    // folder), its sorted files, what is known of each before its task (the
    // listing's values, or the folder's looks ahead; none where the task
    // makes the first look itself) and, with rules that rank folders, the
    // verdict on each.
    struct FolderTasks {
        const walk::HeldFolder* folder = nullptr;
        std::string_view path;
        const TEntryList* files = nullptr;
        const std::vector<TFileCandidate>* candidates = nullptr;
        const std::vector<TVerdict>* verdicts = nullptr;
    };
    FolderTasks VisitedTasks() const {
        return {visited, visitedPath, &files, &candidates, &verdicts};
    }
    void Course(const FolderTasks& tasks, std::size_t index, FileSlot& slot) const;
    // The seam's call before the look at the file `shown` of the tasks'
    // folder (`name` as the system takes it), then the look, from any
    // thread.
    DWORD LookAt(const FolderTasks& tasks, std::string_view shown, const walk::Name& name,
                 walk::FileLook& look) const {
        const DWORD refused = Before(TWalkStep::LookingAt, tasks.path, shown);
        return refused != 0 ? refused : walk::LookAtFile(*tasks.folder, name, look);
    }
    // The visited folder's courses where they ran with its read ahead
    // (FolderAhead::slots), all done: delivered in order, and InOrder
    // posts none. Empty, and false, at every other folder.
    std::vector<FileSlot> readySlots;
    bool coursesReady = false;

    // The folders read ahead (FolderAhead): how many there are, `aheadBound`
    // (0 without workers) and at most twice that (ReadAhead); the depths of
    // the levels that hold any, shallowest first; and the entries their
    // lists hold, of at most AheadEntries before no more is posted. The
    // handles held are those of KeepsHeld and these; the memory, beside the
    // visited folder's, that bound and the folders in flight past it.
    std::size_t aheadCount = 0;
    std::size_t aheadBound = 0;
    std::deque<std::size_t> aheadLevels;
    std::atomic<std::size_t> aheadEntries{0};
    // Whether the courses of a folder's files may run with its read ahead:
    // with rules that decide on each file alone (no ranking, no looks at
    // whole folders: their verdicts need the whole folder on the calling
    // thread).
    bool CoursesRunAhead() const {
        return selection && !selection->RanksFolders() && !wholeFolders;
    }
    // The worker's task of one FolderAhead (`context`), and the calling
    // thread's wait for it.
    static void RunAhead(void* context, std::size_t);
    void WaitForAhead(const FolderAhead& ahead);
    // Every read ahead of `level` done, before its folder is given back.
    void SettleAhead(const Level& level);
    // The read ahead of the subfolder at `level.next`, the level's just
    // taken at `depth`, the deepest; none where it was not read ahead.
    std::unique_ptr<FolderAhead> TakeAhead(Level& level, std::size_t depth);
    // Room for one more: the read ahead furthest in the walk's order, of a
    // level above `deepest`, dropped if it is done. False if there is none.
    bool DropFurthest(std::size_t deepest);
    // The rules of a listing as the scanner's properties have them now.
    static TListing::Rules ListingRules(const TTreeScanner& scanner);
    // Lists a held folder by `rules` (`path` as the events show it) into the
    // lists given, sorted, with what the listing gave of each file
    // (`candidates`, `detailed`); from any thread.
    DWORD ListInto(const walk::HeldFolder& folder, const TListing::Rules& rules,
                   std::string_view path, TEntryList& subfolders, TEntryList& files,
                   std::vector<TFileCandidate>& candidates, bool& detailed) const;

    // The workers, with more than one call in flight; with one, none, and
    // every task runs on the calling thread just before its event. Last, so
    // that it goes first: its workers end before anything their tasks read.
    std::unique_ptr<TCallPool> pool;
};

namespace {

// The most files one task of the walk deals with, one after another: enough
// that handing them over costs little beside their calls.
constexpr std::size_t MaxBatch = 32;
// A file's task that takes this long on average is one of a store that
// answers slowly (a share, a cold disk: a warm cache answers in a few
// microseconds): the walk's tasks go to the workers from then on.
constexpr uint64_t SlowCourseNanos = 20000;
// A folder of this many matching files goes to the workers whatever its
// calls take: there are enough of them to keep every worker busy.
constexpr std::size_t LargeFolder = 4096;
// The most folders read ahead (FolderAhead), whatever the calls in flight:
// each holds its folder open. And the most entries their lists may hold
// before no more is posted (some 75 bytes each).
constexpr unsigned MostFoldersAhead = 64;
constexpr std::size_t AheadEntries = std::size_t{1} << 16;
// The most matching files of a folder whose courses run with its read
// ahead, on its one worker: a folder of more has them in flight at its
// visit (InOrder), so that no one worker holds up the events for long.
constexpr std::size_t AheadCourses = 8 * MaxBatch;
// The longest path of a folder whose subfolders are read ahead: each read
// copies its folder's path (the seam's), and the folders of a chain deeper
// than this (beyond what most systems let a path name) are entered one
// after another, at each one's turn, so that its levels cost no copy of a
// longer path (a chain of 100,000 would copy some 30 GB).
constexpr std::size_t MostAheadPath = 4096;

// Levels this near the deepest one are all held; above them only a few, at
// wider and wider spacing (KeepsHeld).
constexpr std::size_t HeldNearTheBottom = 32;

// Whether the level at `depth` (the start is 0) stays held while the walk
// is at `deepest`: the start and the deepest HeldNearTheBottom levels
// always; above them two levels in each span of HeldNearTheBottom * 2^j
// levels further up, those whose depth is a multiple of 2^(j + 4). So at
// most about 2 log2(depth) more are held, and a level given back is at
// most a few times as far from a held one as from the bottom: climbing out
// of a chain of n levels reopens some n log n folders in all, where the
// deepest levels alone would cost n^2 / HeldNearTheBottom.
bool KeepsHeld(std::size_t depth, std::size_t deepest) {
    if (depth == 0)
        return true;
    const std::size_t above = deepest - depth;
    if (above < HeldNearTheBottom)
        return true;
    std::size_t span = 0;
    for (std::size_t rest = above / HeldNearTheBottom; rest > 1; rest >>= 1)
        ++span;
    const std::size_t spacing = span + 4 < 63 ? std::size_t{1} << (span + 4) : 0;
    return spacing != 0 && depth % spacing == 0;
}

// Whether `parent` still lists the folder `name` with the identity `listed`.
// A folder that could not be entered as "not there" is gone, or swapped,
// only when this is false: one still listed as it was is there and could not
// be opened (a system's limit on path lengths, say), which is a failure of
// the run and must not pass for a folder gone since its listing.
bool StillListed(const walk::HeldFolder& parent, walk::NameView name,
                 const walk::Identity& listed) {
    struct Wanted {
        walk::NameView name;
        walk::Identity identity;
        bool found = false;
    } wanted{name, listed};
    const DWORD error = walk::ListFolder(
        parent,
        [](void* context, const walk::ListedEntry& entry) {
            Wanted& wanted = *static_cast<Wanted*>(context);
            if (entry.kind == walk::EntryKind::Folder && entry.name == wanted.name &&
                entry.identity == wanted.identity)
                wanted.found = true;
        },
        &wanted);
    return error == 0 && wanted.found;
}

} // namespace

void TTreeScanner::Search() {
    FSearchInProgress = true;
    FFileFound.clear();
    FErrorCode = 0;
    if (FInitialDirectory.empty())
        FInitialDirectory = CurrentDirectory();
    // A current directory that cannot be read (removed, or too long for the
    // 8-bit API) leaves no start folder: normalised, the empty path would
    // name the root of the drive (of the file system on Linux).
    if (!FInitialDirectory.empty()) {
        FInitialDirectory = vcl::IncludeTrailingPathDelimiter(FInitialDirectory);
        FWalk = std::make_unique<TWalk>();
        FWalk->start = FInitialDirectory;
        // The masks stay as they are while the search is in progress.
        for (int index = 0; index < FMaskList->Count(); ++index) {
            const std::string& mask = FMaskList->Strings(index);
            if (!mask.empty() && IsFolderLocalMask(mask))
                FWalk->masks.push_back(MakeMask(mask));
        }
        for (const std::string& pattern : FExclusions)
            if (!pattern.empty() && IsFolderLocalMask(pattern))
                FWalk->exclusions.push_back(MakeMask(pattern));
        if (FKeptFile) {
            walk::Identity kept;
            kept.volume = FKeptFile->volumeSerial;
            kept.fileLow = FKeptFile->fileIndex;
            FWalk->kept = kept;
        }
        if (vcl::Application != nullptr) {
            MSG waiting{};
            FWalk->endedBefore =
                vcl::Application->Terminated() ||
                PeekMessageA(&waiting, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
        }
        FWalk->selection = FSelection;
        FWalk->deletesChosen = FDeletesChosen;
        FWalk->wholeFolders = FLooksAtWholeFolders || (FSelection && FSelection->RanksFolders());
        // The window: enough files ahead to keep every worker busy while the
        // events of a few are delivered, few enough to cost little.
        FWalk->slots = std::vector<TWalk::FileSlot>(
            FInFlight > 1 ? std::max<std::size_t>(64, 2 * MaxBatch * FInFlight) : 1);
        // The calling thread makes calls of its own beside the workers (the
        // start's opening, a removal, a folder not read ahead, the tasks of
        // a folder whose calls answer at once): one call fewer goes to them.
        if (FInFlight > 1) {
            FWalk->pool = std::make_unique<TCallPool>(FInFlight - 1);
            FWalk->aheadBound = std::min(FInFlight, MostFoldersAhead);
        }
        // Every held folder is given back however the walk ends, also
        // through a handler's exception.
        struct EndOfWalk {
            std::unique_ptr<TWalk>& walk;
            ~EndOfWalk() { walk.reset(); }
        } endOfWalk{FWalk};
        Walk();
    }
    FSearchInProgress = false;
    Fire(OnSearchDone);
}

void TTreeScanner::Walk() {
    TWalk& walk = *FWalk;
    walk.levels.emplace_back();
    walk.levels.back().pathLength = walk.start.size();
    FDirectoryFound = walk.start;
    VisitFolder();
    while (!walk.levels.empty()) {
        TWalk::Level& level = walk.levels.back();
        const std::size_t depth = walk.levels.size() - 1;
        if (level.next < level.subfolders.Count()) {
            const std::size_t index = level.next++;
            const std::string_view shown = level.subfolders.Name(index);
            std::unique_ptr<TWalk::FolderAhead> readAhead = walk.TakeAhead(level, depth);
            if (!FRecursive) {
                FFileFound.resize(level.pathLength);
                FFileFound.append(shown);
                Fire(OnDirectoryFound);
                continue;
            }
            // The last folder found has this one's parent as a prefix: it is
            // this level or lies below it. FileFound keeps what it held
            // until the folder's own event has fired (VisitFolder).
            FDirectoryFound.resize(level.pathLength);
            FDirectoryFound.append(shown);
            TWalk::Level child;
            const std::string_view extra = level.subfolders.Extra(index);
            child.identity = FolderIdentityIn(extra);
            SystemName(shown.substr(0, shown.size() - 1), extra, FolderNameSkip, child.name);
            child.pathLength = FDirectoryFound.size();
            if (level.next == level.subfolders.Count())
                level.subfolders = TEntryList();
            // The parent is held to enter the child through it; one that
            // cannot be reached again leaves the child unreached too.
            child.lost = !HoldLevel(depth);
            child.readAhead = std::move(readAhead);
            ReadAhead(std::string_view(FDirectoryFound).substr(0, level.pathLength));
            walk.levels.push_back(std::move(child));
            VisitFolder();
            continue;
        }
        // The level is finished: its folder is given back before its
        // handlers run, and its parent held, through which it is removed.
        FFileFound.resize(level.pathLength);
        walk.SettleAhead(level);
        level.folder.Release();
        if (depth > 0)
            HoldLevel(depth - 1);
        walk.inDoneEvent = true;
        Fire(OnDirectoryDone);
        walk.inDoneEvent = false;
        walk.levels.pop_back();
    }
}

// Opens the level at `depth` again when it was given back: from the nearest
// held level above it, name by name, each folder checked to be the one that
// was listed (EnterFolder). On the way the levels that KeepsHeld keeps stay
// held. False, with the level and all below it lost, when any is not.
bool TTreeScanner::HoldLevel(std::size_t depth) {
    std::deque<TWalk::Level>& levels = FWalk->levels;
    if (levels[depth].folder.Held())
        return true;
    if (levels[depth].lost || FWalk->stopped.load(std::memory_order_acquire))
        return false;
    std::size_t held = depth;
    while (held > 0 && !levels[held].folder.Held())
        --held;
    if (!levels[held].folder.Held())
        return false; // the start itself could not be opened
    for (std::size_t at = held + 1; at <= depth; ++at) {
        TWalk::Level& level = levels[at];
        const DWORD error =
            walk::EnterFolder(levels[at - 1].folder, level.name, level.identity, level.folder);
        if (error != 0) {
            for (std::size_t below = at; below < levels.size(); ++below) {
                levels[below].lost = true;
                levels[below].folder.Release();
            }
            return false;
        }
        if (at - 1 > held && !KeepsHeld(at - 1, depth)) {
            FWalk->SettleAhead(levels[at - 1]);
            levels[at - 1].folder.Release();
        }
    }
    return true;
}

// The walk has just gone down to `depth`: the levels that KeepsHeld no
// longer keeps are given back. Only the levels at a span's lower edge can
// have crossed it.
void TTreeScanner::GiveBackAbove(std::size_t depth) {
    std::deque<TWalk::Level>& levels = FWalk->levels;
    for (std::size_t distance = HeldNearTheBottom; distance < depth; distance *= 2) {
        const std::size_t above = depth - distance;
        if (!KeepsHeld(above, depth)) {
            FWalk->SettleAhead(levels[above]);
            levels[above].folder.Release();
        }
    }
}

// The folder of the deepest level: its events, its entering, its listing,
// and its files.
void TTreeScanner::VisitFolder() {
    TWalk& walk = *FWalk;
    const std::size_t depth = walk.levels.size() - 1;
    TWalk::Level& level = walk.levels.back();
    if (vcl::Application != nullptr) {
        vcl::Application->ProcessMessages();
        // The window was closed (or the program asked to end): nothing more
        // is done, and what was done is still reported.
        if (vcl::Application->Terminated() && !walk.endedBefore)
            StopWalk();
    }
    Fire(OnDirectoryFound);
    // FileFound holds what it held before the event (the last file of the
    // parent, say), with the parent's path as its prefix.
    const std::size_t parentLength = depth > 0 ? walk.levels[depth - 1].pathLength : 0;
    FFileFound.resize(parentLength);
    FFileFound.append(FDirectoryFound, parentLength, std::string::npos);
    ++walk.folderNumber;
    walk.visited = &level.folder;
    walk.visitedPath.assign(FFileFound, 0, level.pathLength);

    DWORD error = EnterAndList();
    ReadAhead(walk.visitedPath);
    if (error != 0) {
        level.unread = true;
        FErrorCode = error;
        Fire(OnDirectoryError);
    }
    LookAtListedFiles();
    ReportFiles();
}

// Opens the deepest level's folder: the start by its path, any other
// through its parent's held folder. 0, or why it could not be entered; a
// level that is not entered is lost.
DWORD TTreeScanner::EnterLevel() {
    TWalk& walk = *FWalk;
    const std::size_t depth = walk.levels.size() - 1;
    TWalk::Level& level = walk.levels.back();
    if (depth == 0) {
        const DWORD error = walk::OpenStart(walk.start, level.folder);
        level.identity = level.folder.Id();
        return error;
    }
    if (walk.stopped.load(std::memory_order_acquire))
        return ERROR_OPERATION_ABORTED;
    if (level.lost)
        return ERROR_PATH_NOT_FOUND;
    const std::size_t parentLength = walk.levels[depth - 1].pathLength;
    const std::string_view path(FFileFound);
    DWORD error = walk.Before(TWalkStep::Entering, path.substr(0, parentLength),
                              path.substr(parentLength, level.pathLength - parentLength - 1));
    if (error == 0) {
        const walk::HeldFolder& parent = walk.levels[depth - 1].folder;
        error = walk::EnterFolder(parent, level.name, level.identity, level.folder);
        if (Triage(TAct::ReadFolder, error) == TOutcome::Gone &&
            StillListed(parent, level.name, level.identity))
            error = ERROR_CANT_ACCESS_FILE;
    }
    if (error == 0)
        GiveBackAbove(depth);
    else
        level.lost = true;
    return error;
}

// Lists the deepest level's folder, which is held: its subfolders go to the
// level, its matching files to the walk's files. A folder with nothing to
// look for in it is not listed at all.
DWORD TTreeScanner::ListLevel() {
    TWalk& walk = *FWalk;
    TWalk::Level& level = walk.levels.back();
    if (!FRecursive && walk.masks.empty())
        return 0;
    return walk.ListInto(level.folder, TWalk::ListingRules(*this), FFileFound, level.subfolders,
                         walk.files, walk.candidates, walk.filesDetailed);
}

TListing::Rules TTreeScanner::TWalk::ListingRules(const TTreeScanner& scanner) {
    const TWalk& walk = *scanner.FWalk;
    return {&walk.masks, &walk.exclusions, scanner.FRecursive, scanner.FFindHiddenFiles,
            scanner.FFindHiddenFolders};
}

DWORD TTreeScanner::TWalk::ListInto(const walk::HeldFolder& folder, const TListing::Rules& rules,
                                    std::string_view path, TEntryList& subfolders,
                                    TEntryList& files, std::vector<TFileCandidate>& candidates,
                                    bool& detailed) const {
    TListing listing(rules, subfolders, files);
    DWORD error = Before(TWalkStep::Listing, path, std::string_view());
    if (error == 0)
        error = walk::ListFolder(folder, TListing::Take, &listing);
    subfolders.Sort();
    files.Sort();
    detailed = listing.Detailed();
    if (detailed)
        candidates = listing.SortedCandidates();
    else if (wholeFolders)
        candidates.resize(files.Count());
    return error;
}

// The deepest level's folder entered and listed: as its parent read it
// ahead, or now (EnterLevel, ListLevel) where it was not, or where what was
// read no longer stands: the walk was stopped, the level lost, or the
// handlers changed the rules of the listing since.
DWORD TTreeScanner::EnterAndList() {
    TWalk& walk = *FWalk;
    const std::size_t depth = walk.levels.size() - 1;
    TWalk::Level& level = walk.levels.back();
    std::unique_ptr<TWalk::FolderAhead> ahead = std::move(level.readAhead);
    const TListing::Rules rules = TWalk::ListingRules(*this);
    if (ahead && !ahead->coursesRun &&
        (level.lost || walk.stopped.load(std::memory_order_acquire) ||
         ahead->rules.subfoldersToo != rules.subfoldersToo ||
         ahead->rules.hiddenFiles != rules.hiddenFiles ||
         ahead->rules.hiddenFolders != rules.hiddenFolders))
        ahead.reset();
    if (!ahead) {
        DWORD error = EnterLevel();
        if (error == 0)
            error = ListLevel();
        return error;
    }
    if (DWORD error = ahead->enterError) {
        // As EnterLevel tells a folder gone from one that is there and
        // could not be entered: by the parent's listing, now.
        if (ahead->askedToEnter && Triage(TAct::ReadFolder, error) == TOutcome::Gone &&
            StillListed(walk.levels[depth - 1].folder, level.name, level.identity))
            error = ERROR_CANT_ACCESS_FILE;
        level.lost = true;
        return error;
    }
    level.folder = std::move(ahead->folder);
    // Held, as the folder its parent listed: reached, even where the parent
    // could not be held again since (a folder whose courses ran is visited).
    level.lost = false;
    GiveBackAbove(depth);
    level.subfolders = std::move(ahead->subfolders);
    walk.files = std::move(ahead->files);
    walk.candidates = std::move(ahead->candidates);
    walk.filesDetailed = ahead->detailed;
    walk.readySlots = std::move(ahead->slots);
    walk.coursesReady = ahead->coursesRun;
    return ahead->listError;
}

// Posts the reads ahead of the deepest level's subfolders still to walk
// (`levelPath` its path as the events show it), as far as the bounds allow:
// the next ones in the walk's order first, so that one further on gives up
// its room (DropFurthest).
void TTreeScanner::ReadAhead(std::string_view levelPath) {
    TWalk& walk = *FWalk;
    if (walk.aheadBound == 0 || !FRecursive || walk.stopped.load(std::memory_order_acquire))
        return;
    const std::size_t depth = walk.levels.size() - 1;
    TWalk::Level& level = walk.levels.back();
    if (level.lost || !level.folder.Held() || levelPath.size() > MostAheadPath)
        return;
    const TListing::Rules rules = TWalk::ListingRules(*this);
    while (level.next + level.ahead.size() < level.subfolders.Count()) {
        if (walk.aheadEntries.load(std::memory_order_relaxed) >= AheadEntries)
            return;
        // Folders above whose courses ran cannot give up their room: the
        // deepest level has room of its own then, half the bound, as long as
        // all stay within twice it.
        if (walk.aheadCount >= walk.aheadBound && !walk.DropFurthest(depth) &&
            (walk.aheadCount >= 2 * walk.aheadBound || 2 * level.ahead.size() >= walk.aheadBound))
            return;
        const std::size_t index = level.next + level.ahead.size();
        const std::string_view shown = level.subfolders.Name(index);
        const std::string_view extra = level.subfolders.Extra(index);
        auto ahead = std::make_unique<TWalk::FolderAhead>();
        ahead->walk = &walk;
        ahead->parent = &level.folder;
        ahead->identity = FolderIdentityIn(extra);
        SystemName(shown.substr(0, shown.size() - 1), extra, FolderNameSkip, ahead->name);
        ahead->path.reserve(levelPath.size() + shown.size());
        ahead->path.append(levelPath).append(shown);
        ahead->parentLength = levelPath.size();
        ahead->rules = rules;
        if (level.ahead.empty())
            walk.aheadLevels.push_back(depth);
        walk.pool->Post(TWalk::RunAhead, ahead.get(), 0);
        level.ahead.push_back(std::move(ahead));
        ++walk.aheadCount;
    }
}

void TTreeScanner::TWalk::RunAhead(void* context, std::size_t) {
    FolderAhead& ahead = *static_cast<FolderAhead*>(context);
    TWalk& walk = *ahead.walk;
    const std::string_view path(ahead.path);
    DWORD error =
        walk.Before(TWalkStep::Entering, path.substr(0, ahead.parentLength),
                    path.substr(ahead.parentLength, path.size() - ahead.parentLength - 1));
    if (error == 0) {
        ahead.askedToEnter = true;
        error = walk::EnterFolder(*ahead.parent, ahead.name, ahead.identity, ahead.folder);
    }
    ahead.enterError = error;
    if (error == 0)
        ahead.listError = walk.ListInto(ahead.folder, ahead.rules, path, ahead.subfolders,
                                        ahead.files, ahead.candidates, ahead.detailed);
    if (error == 0 && walk.CoursesRunAhead() && ahead.files.Count() <= AheadCourses) {
        static const std::vector<TVerdict> unranked;
        const FolderTasks tasks{&ahead.folder, std::string_view(ahead.path), &ahead.files,
                                &ahead.candidates, &unranked};
        ahead.slots.resize(ahead.files.Count());
        ahead.coursesRun = true;
        for (std::size_t index = 0; index < ahead.slots.size(); ++index)
            walk.Course(tasks, index, ahead.slots[index]);
    }
    ahead.entries = ahead.subfolders.Count() + ahead.files.Count();
    walk.aheadEntries.fetch_add(ahead.entries, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(walk.doneLock);
    ahead.finished = true;
    if (walk.waiting)
        walk.done.notify_one();
}

void TTreeScanner::TWalk::WaitForAhead(const FolderAhead& ahead) {
    std::unique_lock<std::mutex> hold(doneLock);
    waiting = true;
    done.wait(hold, [&ahead] { return ahead.finished; });
    waiting = false;
}

void TTreeScanner::TWalk::SettleAhead(const Level& level) {
    for (const std::unique_ptr<FolderAhead>& ahead : level.ahead)
        WaitForAhead(*ahead);
}

std::unique_ptr<TTreeScanner::TWalk::FolderAhead>
TTreeScanner::TWalk::TakeAhead(Level& level, std::size_t depth) {
    if (level.ahead.empty())
        return nullptr;
    std::unique_ptr<FolderAhead> ahead = std::move(level.ahead.front());
    level.ahead.erase(level.ahead.begin());
    if (level.ahead.empty()) {
        level.ahead.shrink_to_fit();
        // The deepest level is the last that holds any.
        if (!aheadLevels.empty() && aheadLevels.back() == depth)
            aheadLevels.pop_back();
    }
    WaitForAhead(*ahead);
    --aheadCount;
    aheadEntries.fetch_sub(ahead->entries, std::memory_order_relaxed);
    return ahead;
}

bool TTreeScanner::TWalk::DropFurthest(std::size_t deepest) {
    // The subfolders still to walk of a level come after everything below
    // it: the furthest is the last read ahead of the shallowest level.
    if (aheadLevels.empty() || aheadLevels.front() >= deepest)
        return false;
    Level& level = levels[aheadLevels.front()];
    {
        const std::lock_guard<std::mutex> hold(doneLock);
        if (!level.ahead.back()->finished || level.ahead.back()->coursesRun)
            return false;
    }
    --aheadCount;
    aheadEntries.fetch_sub(level.ahead.back()->entries, std::memory_order_relaxed);
    level.ahead.pop_back();
    if (level.ahead.empty()) {
        level.ahead.shrink_to_fit();
        aheadLevels.pop_front();
    }
    return true;
}

namespace {

// What a look read, as the candidate the handlers decide on.
TFileCandidate CandidateOf(const walk::FileLook& look) {
    TFileCandidate file;
    file.attributes = look.attributes;
    file.size = look.size;
    file.lastWrite = look.lastWrite;
    file.creation = look.creation;
    file.lastAccess = look.lastAccess;
    file.creationKnown = look.creationKnown;
    file.identityKnown = true;
    file.identity = {static_cast<uint32_t>(look.Id().volume), look.Id().fileLow};
    return file;
}

TFileCandidate FailedLook(DWORD error) {
    TFileCandidate file;
    file.lookError = error;
    return file;
}

} // namespace

// Where the listing gave names alone and the handlers decide on the whole
// folder: every matching file is looked at now, before the first of their
// events. Only the values are kept (each look is released at once), so that
// a folder of many files holds nothing open; the look for a deletion is made
// at the file's own event.
void TTreeScanner::LookAtListedFiles() {
    TWalk& walk = *FWalk;
    if (walk.filesDetailed || !walk.wholeFolders)
        return;
    InOrder(TWalk::RunFirstLooks, walk.files.Count(), [](std::size_t, const TWalk::FileSlot&) {});
}

// Runs `task` for each of the visited folder's `count` files, ahead in the
// window on the workers (or, without them, each just before its turn), and
// hands each file's slot to `deliver` in the files' order once its task is
// done. However this ends, also by a handler's exception, no task is left
// running: one that ends early stops the walk first, so that the tasks
// still in flight make no more calls.
template <class Deliver>
void TTreeScanner::InOrder(TCallPool::Call task, std::size_t count, Deliver deliver) {
    TWalk& walk = *FWalk;
    struct Settle {
        TWalk& walk;
        std::size_t delivered = 0;
        std::size_t posted = 0;
        ~Settle() {
            if (delivered == posted)
                return;
            walk.stopped.store(true, std::memory_order_release);
            for (; delivered < posted; ++delivered)
                walk.WaitFor(walk.SlotOf(delivered));
        }
    } settle{walk};
    const std::size_t window = walk.slots.size();
    walk.taskCount = count;
    // Where the calls answer at once (a warm cache), handing them to the
    // workers costs more than they do, but for a folder large enough to
    // keep every worker busy a while: the folder's tasks then run here, one
    // by one, and are timed; once they prove slow (a share, a cold disk),
    // the rest of the folder, and every folder after it, goes to the
    // workers. Only between two tasks, so that the calls at once never
    // outnumber the workers.
    const bool large = count >= LargeFolder;
    walk.onCaller = !walk.pool || (!large && walk.courseNanos < SlowCourseNanos);
    walk.batch = 1;
    const auto toTheWorkers = [&] {
        walk.onCaller = false;
        // Enough batches that every worker has two, each as long as that
        // allows up to MaxBatch: a folder of a few files spreads over the
        // workers, one of many hands them over a few dozen at a time.
        walk.batch =
            std::clamp<std::size_t>((count - settle.posted) / (4 * FInFlight), 1, MaxBatch);
    };
    if (!walk.onCaller)
        toTheWorkers();
    for (std::size_t index = 0; index < count; ++index) {
        while (settle.posted < count &&
               std::min(settle.posted + walk.batch, count) <= index + window) {
            const std::size_t end = std::min(settle.posted + walk.batch, count);
            for (std::size_t file = settle.posted; file < end; ++file) {
                TWalk::FileSlot& slot = walk.SlotOf(file);
                slot.first = TFileCandidate();
                slot.result = TFileResult();
                slot.deleteNanos = 0;
                slot.finished = false;
            }
            const std::size_t first = settle.posted;
            settle.posted = end;
            if (!walk.onCaller) {
                walk.pool->Post(task, &walk, first);
                continue;
            }
            const auto began = std::chrono::steady_clock::now();
            task(&walk, first);
            const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - began);
            // Its deletion is not counted: the deletions of one folder wait
            // for each other in the file system (its lock on the folder),
            // and more of them at once only spin there. One task held up
            // once (a cold entry, the scheduler) weighs at most four times
            // the bound: it takes three slow ones in a row.
            const uint64_t looked = static_cast<uint64_t>(took.count()) -
                                    std::min<uint64_t>(walk.SlotOf(first).deleteNanos,
                                                       static_cast<uint64_t>(took.count()));
            const uint64_t sample = std::min<uint64_t>(looked, 4 * SlowCourseNanos);
            walk.courseNanos = walk.courseNanos - walk.courseNanos / 8 + sample / 8;
            if (walk.pool && walk.courseNanos >= SlowCourseNanos)
                toTheWorkers();
        }
        const TWalk::FileSlot& slot = walk.SlotOf(index);
        walk.WaitFor(slot);
        // Counted first: the slot is done with whatever the handler does.
        ++settle.delivered;
        deliver(index, slot);
    }
}

// The seam's call before the look at the walk's file `fileIndex` of the
// deepest level's folder, then the look; the walk's `file` is set to it.
DWORD TTreeScanner::LookAtFileNow(walk::FileLook& look) {
    TWalk& walk = *FWalk;
    const std::string_view shown = walk.files.Name(walk.fileIndex);
    SystemName(shown, walk.files.Extra(walk.fileIndex), FileNameSkip, walk.file);
    look.Release();
    return walk.LookAt(walk.VisitedTasks(), shown, walk.file, look);
}

// One OnFileFound per matching file, in sorted order. Where the listing gave
// a name alone and the folder was not looked at as a whole, the file is
// looked at just before its event, and that look is the event's.
void TTreeScanner::ReportFiles() {
    TWalk& walk = *FWalk;
    const TWalk::Level& level = walk.levels.back();
    if (walk.selection) {
        ReportCourses();
        return;
    }
    const bool looksAtEach = !walk.filesDetailed && !walk.wholeFolders;
    for (std::size_t index = 0; index < walk.files.Count(); ++index) {
        walk.fileIndex = index;
        if (looksAtEach) {
            const DWORD error = LookAtFileNow(walk.eventLook);
            walk.eventFile = error != 0 ? FailedLook(error) : CandidateOf(walk.eventLook);
        } else {
            SystemName(walk.files.Name(index), walk.files.Extra(index), FileNameSkip, walk.file);
        }
        FFileFound.resize(level.pathLength);
        FFileFound.append(walk.files.Name(index));
        ++FFileEvents;
        walk.inFileEvent = true;
        Fire(OnFileFound);
        walk.inFileEvent = false;
        walk.eventLook.Release();
    }
    DropFiles();
}

// The visited folder's files, done with.
void TTreeScanner::DropFiles() {
    TWalk& walk = *FWalk;
    walk.files = TEntryList();
    walk.candidates = std::vector<TFileCandidate>();
    walk.verdicts = std::vector<TVerdict>();
    walk.readySlots = std::vector<TWalk::FileSlot>();
    walk.coursesReady = false;
    walk.eventFile = TFileCandidate();
    walk.filesDetailed = true;
}

// With rules set: each file's course is run ahead (InOrder; or with the
// folder's read ahead, before its visit), and its event tells what
// happened. Where the rules rank the folder, every verdict is given first,
// on the first values of all its files.
void TTreeScanner::ReportCourses() {
    TWalk& walk = *FWalk;
    const TWalk::Level& level = walk.levels.back();
    const std::size_t count = walk.files.Count();
    if (walk.selection->RanksFolders()) {
        walk.verdicts.resize(count);
        for (std::size_t index = 0; index < count; ++index)
            walk.verdicts[index] =
                walk.selection->Decide(walk.folderNumber, walk.candidates, index);
    }
    const auto deliver = [&](std::size_t index, const TWalk::FileSlot& slot) {
        walk.fileIndex = index;
        FFileFound.resize(level.pathLength);
        FFileFound.append(walk.files.Name(index));
        ++FFileEvents;
        walk.inFileEvent = true;
        walk.eventSlot = &slot;
        struct EndOfEvent {
            TWalk& walk;
            ~EndOfEvent() {
                walk.inFileEvent = false;
                walk.eventSlot = nullptr;
            }
        } endOfEvent{walk};
        Fire(OnFileFound);
    };
    if (walk.coursesReady) {
        for (std::size_t index = 0; index < count; ++index)
            deliver(index, walk.readySlots[index]);
    } else {
        InOrder(TWalk::RunCourses, count, deliver);
    }
    DropFiles();
}

const TFileCandidate& TTreeScanner::FoundFile() const {
    static const TFileCandidate none;
    if (!FWalk || !FWalk->inFileEvent)
        return none;
    if (!FWalk->candidates.empty())
        return FWalk->candidates[FWalk->fileIndex];
    return FWalk->eventSlot != nullptr ? FWalk->eventSlot->first : FWalk->eventFile;
}

std::span<const TFileCandidate> TTreeScanner::FolderFiles() const {
    if (!FWalk || !FWalk->inFileEvent)
        return {};
    if (FWalk->candidates.empty())
        return std::span<const TFileCandidate>(&FoundFile(), 1);
    return FWalk->candidates;
}

std::size_t TTreeScanner::FoundFileIndex() const {
    return FWalk && FWalk->inFileEvent && !FWalk->candidates.empty() ? FWalk->fileIndex : 0;
}

uint64_t TTreeScanner::FolderNumber() const {
    return FWalk && FWalk->inFileEvent ? FWalk->folderNumber : 0;
}

void TTreeScanner::SetSelection(const std::optional<TSelection>& selection) {
    if (FSearchInProgress)
        return;
    FSelection = selection;
}

void TTreeScanner::SetDeletesChosen(bool on) {
    if (FSearchInProgress)
        return;
    FDeletesChosen = on;
}

void TTreeScanner::SetInFlight(unsigned calls) {
    if (FSearchInProgress)
        return;
    FInFlight = calls < 1 ? 1 : calls > MaxInFlight ? MaxInFlight : calls;
}

void TTreeScanner::StopWalk() {
    if (FWalk)
        FWalk->stopped.store(true, std::memory_order_release);
}

const TFileResult& TTreeScanner::FileResult() const {
    static const TFileResult none;
    if (!FWalk || !FWalk->inFileEvent || FWalk->eventSlot == nullptr)
        return none;
    return FWalk->eventSlot->result;
}

void TTreeScanner::SetLooksAtWholeFolders(bool on) {
    if (FSearchInProgress)
        return;
    FLooksAtWholeFolders = on;
}

TFoundFileLook::TFoundFileLook() = default;
TFoundFileLook::~TFoundFileLook() = default;
TFoundFileLook::TFoundFileLook(TFoundFileLook&& other) noexcept = default;
TFoundFileLook& TFoundFileLook::operator=(TFoundFileLook&& other) noexcept = default;

bool TFoundFileLook::Taken() const {
    return FLook && FLook->Taken();
}

DWORD TTreeScanner::LookAtFoundFile(TFoundFileLook& look) {
    look = TFoundFileLook();
    if (!FWalk || !FWalk->inFileEvent || FWalk->selection) {
        look.FFacts = FailedLook(ERROR_INVALID_FUNCTION);
        return ERROR_INVALID_FUNCTION;
    }
    TWalk& walk = *FWalk;
    look.FLook = std::make_unique<walk::FileLook>();
    look.FScanner = this;
    look.FEvent = FFileEvents;
    if (walk.eventLook.Taken()) {
        // Made for this event a moment ago, and what the candidate holds.
        *look.FLook = std::move(walk.eventLook);
        look.FFacts = walk.eventFile;
        return 0;
    }
    const DWORD error = LookAtFileNow(*look.FLook);
    look.FFacts = error != 0 ? FailedLook(error) : CandidateOf(*look.FLook);
    return error;
}

namespace {

// Whether a look saw the kept file. A volume serial of 0 is one the system
// could not tell (Wine gives it for a handle whose path was renamed on the
// way since it was opened): the file index decides alone then, so that the
// doubt keeps a file rather than deleting the run's own log.
bool IsTheKeptFile(const walk::Identity& looked, const walk::Identity& kept) {
    const bool sameVolume = looked.volume == kept.volume || looked.volume == 0 || kept.volume == 0;
    return sameVolume && looked.fileLow == kept.fileLow && looked.fileHigh == kept.fileHigh;
}

} // namespace

void TTreeScanner::TWalk::Finish(std::size_t first) {
    const std::size_t end = std::min(first + batch, taskCount);
    if (onCaller) {
        // Ran on the calling thread, which alone reads it.
        for (std::size_t index = first; index < end; ++index)
            SlotOf(index).finished = true;
        return;
    }
    const std::lock_guard<std::mutex> hold(doneLock);
    for (std::size_t index = first; index < end; ++index)
        SlotOf(index).finished = true;
    if (waiting)
        done.notify_one();
}

void TTreeScanner::TWalk::WaitFor(const FileSlot& slot) {
    if (onCaller)
        return; // every task so far ran on this thread, just before
    std::unique_lock<std::mutex> hold(doneLock);
    waiting = true;
    done.wait(hold, [&slot] { return slot.finished; });
    waiting = false;
}

void TTreeScanner::TWalk::RunFirstLooks(void* context, std::size_t first) {
    TWalk& walk = *static_cast<TWalk*>(context);
    walk::Name name;
    walk::FileLook look;
    const std::size_t end = std::min(first + walk.batch, walk.taskCount);
    for (std::size_t index = first; index < end; ++index) {
        const std::string_view shown = walk.files.Name(index);
        SystemName(shown, walk.files.Extra(index), FileNameSkip, name);
        const DWORD error = walk.LookAt(walk.VisitedTasks(), shown, name, look);
        walk.candidates[index] = error != 0 ? FailedLook(error) : CandidateOf(look);
        look.Release();
    }
    walk.Finish(first);
}

void TTreeScanner::TWalk::RunCourses(void* context, std::size_t first) {
    TWalk& walk = *static_cast<TWalk*>(context);
    const std::size_t end = std::min(first + walk.batch, walk.taskCount);
    for (std::size_t index = first; index < end; ++index)
        walk.Course(walk.VisitedTasks(), index, walk.SlotOf(index));
    walk.Finish(first);
}

// One file's course under the rules. Only a look made by this very course a
// moment before can lead to the deletion: where the first values came from
// the listing or from the folder's looks ahead, the file is looked at afresh
// and decided again; where they are this course's own look (a name-only
// listing, an unranked folder), that look is the one a deletion uses, as a
// handler's look at its event was.
void TTreeScanner::TWalk::Course(const FolderTasks& tasks, std::size_t index,
                                 FileSlot& slot) const {
    TFileResult& result = slot.result;
    if (stopped.load(std::memory_order_acquire)) {
        result.step = TFileStep::Stopped;
        return;
    }
    // One buffer per thread for the system's form of the name: a name of
    // every file would otherwise cost an allocation.
    thread_local walk::Name name;
    const std::string_view shown = tasks.files->Name(index);
    SystemName(shown, tasks.files->Extra(index), FileNameSkip, name);
    walk::FileLook look;
    if (tasks.candidates->empty()) {
        const DWORD error = LookAt(tasks, shown, name, look);
        if (error != 0) {
            slot.first = FailedLook(error);
            result.step = TFileStep::LookFailed;
            return;
        }
        slot.first = CandidateOf(look);
        result.verdict = selection->DecideUnranked(slot.first);
        if (result.verdict != TVerdict::Delete) {
            result.step = TFileStep::Kept;
            return;
        }
        result.freshVerdict = result.verdict;
    } else {
        const TFileCandidate& first = (*tasks.candidates)[index];
        if (first.lookError != 0) {
            result.step = TFileStep::LookFailed;
            return;
        }
        result.verdict =
            tasks.verdicts->empty() ? selection->DecideUnranked(first) : (*tasks.verdicts)[index];
        if (result.verdict != TVerdict::Delete) {
            result.step = TFileStep::Kept;
            return;
        }
        const DWORD error = LookAt(tasks, shown, name, look);
        if (error != 0) {
            result.step = TFileStep::FreshLookFailed;
            result.error = error;
            return;
        }
        result.freshVerdict = selection->DecideAgain(CandidateOf(look));
        if (result.freshVerdict != TVerdict::Delete) {
            result.step = TFileStep::KeptOnFreshLook;
            return;
        }
    }
    if (kept && IsTheKeptFile(look.Id(), *kept)) {
        result.step = TFileStep::KeptAsLog;
        return;
    }
    if (!deletesChosen) {
        result.step = TFileStep::Chosen;
        return;
    }
    DWORD error = Before(TWalkStep::Deleting, tasks.path, shown);
    if (error == 0) {
        const auto began = std::chrono::steady_clock::now();
        error = walk::DeleteLookedFile(*tasks.folder, name, std::move(look));
        slot.deleteNanos =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now() - began)
                                      .count());
    }
    result.step = error == 0 ? TFileStep::Deleted : TFileStep::DeleteFailed;
    result.error = error;
}

bool TTreeScanner::IsKeptFile(const TFoundFileLook& look) const {
    return look.Taken() && FWalk && FWalk->kept && IsTheKeptFile(look.FLook->Id(), *FWalk->kept);
}

DWORD TTreeScanner::DeleteFoundFile(TFoundFileLook&& look) {
    // Used up whatever the outcome.
    TFoundFileLook used = std::move(look);
    if (!FWalk || !FWalk->inFileEvent || FWalk->selection)
        return ERROR_INVALID_FUNCTION;
    if (!used.Taken() || used.FScanner != this || used.FEvent != FFileEvents)
        return ERROR_INVALID_PARAMETER;
    if (IsKeptFile(used))
        return ERROR_ACCESS_DENIED;
    TWalk& walk = *FWalk;
    const TWalk::Level& level = walk.levels.back();
    const std::string_view path(FFileFound);
    if (const DWORD refused = walk.Before(TWalkStep::Deleting, path.substr(0, level.pathLength),
                                          path.substr(level.pathLength)))
        return refused;
    return walk::DeleteLookedFile(level.folder, walk.file, std::move(*used.FLook));
}

bool TTreeScanner::DoneDirectoryUnread() const {
    return FWalk && FWalk->inDoneEvent && FWalk->levels.back().unread;
}

DWORD TTreeScanner::RemoveDoneDirectory() {
    if (!FWalk || !FWalk->inDoneEvent)
        return ERROR_INVALID_FUNCTION;
    TWalk& walk = *FWalk;
    // A stopped walk holds no parent any more (HoldLevel), and asks nothing.
    if (walk.stopped.load(std::memory_order_acquire))
        return ERROR_OPERATION_ABORTED;
    const std::size_t depth = walk.levels.size() - 1;
    if (depth == 0) {
        // The start has no held parent: it goes by its path, as written.
        if (const DWORD refused = walk.Before(TWalkStep::Removing, std::string(), walk.start))
            return refused;
        return RemoveStartFolder(walk.start, walk.levels[0].identity);
    }
    const TWalk::Level& level = walk.levels[depth];
    const TWalk::Level& parent = walk.levels[depth - 1];
    if (!parent.folder.Held())
        return ERROR_PATH_NOT_FOUND;
    const std::string_view path(FFileFound);
    if (const DWORD refused =
            walk.Before(TWalkStep::Removing, path.substr(0, parent.pathLength),
                        path.substr(parent.pathLength, level.pathLength - parent.pathLength - 1)))
        return refused;
    return walk::RemoveFolder(parent.folder, level.name, level.identity);
}

bool TTreeScanner::SetProperty(const std::string& name, const vcl::TPropertyValue& value) {
    using K = vcl::TPropertyValue::Kind;
    if (name == "InitialDirectory" && value.kind == K::String) {
        SetInitialDirectory(value.text);
    } else if (name == "FileMask" && value.kind == K::String) {
        SetFileMask(value.text);
    } else if (name == "FileMaskCommaText" && value.kind == K::String) {
        SetFileMaskCommaText(value.text);
    } else if (name == "Recursive" && value.kind == K::Boolean) {
        SetRecursive(value.boolean);
    } else if (name == "FindHiddenFiles" && value.kind == K::Boolean) {
        SetFindHiddenFiles(value.boolean);
    } else if (name == "FindHiddenFolders" && value.kind == K::Boolean) {
        SetFindHiddenFolders(value.boolean);
    } else {
        return vcl::TComponent::SetProperty(name, value);
    }
    return true;
}

vcl::TNotifyEvent* TTreeScanner::EventSlot(const std::string& name) {
    if (name == "OnDirectoryFound")
        return &OnDirectoryFound;
    if (name == "OnDirectoryDone")
        return &OnDirectoryDone;
    if (name == "OnSearchDone")
        return &OnSearchDone;
    if (name == "OnFileFound")
        return &OnFileFound;
    if (name == "OnDirectoryError")
        return &OnDirectoryError;
    return vcl::TComponent::EventSlot(name);
}

void TreeScanStartUp() {
    vcl::RegisterComponentClass<TTreeScanner>("TTreeScanner");
}

void TreeScanShutDown() {}
