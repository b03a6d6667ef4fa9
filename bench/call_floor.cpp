// The system calls a run cannot do without, and nothing else:
//   call_floor DIR DAYS [once|bare]
// walks DIR below held folder descriptors, reads each folder twice, as the
// walk's rules list it (once for its subfolders, by the entries' types alone,
// and once for its files), reads the status of every *.log file (caseless)
// when listing it, and, for each one in name order that the listing found
// older than DAYS days, reads its status again at the moment of decision
// and, if it is still old and not read-only, unlinks it. "once" reads each
// folder only once; "bare" does that and leaves out the second look: the
// calls the walk makes (one status read for each file the wildcards match,
// which is the decision's), and the work find does. bench/run.sh takes
// "bare" as its floor; the other two are the floors of an older walk, kept
// to weigh what a second reading or a second look would cost.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool bare = false;
bool readOnce = false;
time_t cutOff = 0;
long deleted = 0;

bool IsLog(const char* name) {
    const size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".log") == 0;
}

bool Status(int folder, const char* name, struct statx& st) {
    return statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                 STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &st) == 0;
}

DIR* OpenListing(int folder) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (dir == nullptr && listing >= 0)
        close(listing);
    return dir;
}

bool IsFolder(const dirent* entry) {
    return entry->d_type == DT_DIR && std::strcmp(entry->d_name, ".") != 0 &&
           std::strcmp(entry->d_name, "..") != 0;
}

void Walk(int folder) {
    std::vector<std::string> folders;
    if (!readOnce) {
        DIR* dir = OpenListing(folder);
        if (dir == nullptr)
            return;
        while (const dirent* entry = readdir(dir))
            if (IsFolder(entry))
                folders.emplace_back(entry->d_name);
        closedir(dir);
    }
    DIR* dir = OpenListing(folder);
    if (dir == nullptr)
        return;
    struct Found {
        std::string name;
        time_t listedTime;
    };
    std::vector<Found> files;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            if (readOnce && IsFolder(entry))
                folders.emplace_back(name);
        } else if (entry->d_type == DT_REG && IsLog(name)) {
            struct statx st;
            if (Status(folder, name, st))
                files.push_back({name, st.stx_mtime.tv_sec});
        }
    }
    closedir(dir);
    std::sort(files.begin(), files.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    for (const Found& file : files) {
        const char* name = file.name.c_str();
        if (bare) {
            if (file.listedTime < cutOff && unlinkat(folder, name, 0) == 0)
                ++deleted;
            continue;
        }
        if (file.listedTime >= cutOff)
            continue;
        struct statx st;
        if (!Status(folder, name, st) || st.stx_mtime.tv_sec >= cutOff)
            continue;
        if ((st.stx_mode & S_IWUSR) && unlinkat(folder, name, 0) == 0)
            ++deleted;
    }
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders) {
        const int below =
            openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below >= 0) {
            Walk(below);
            close(below);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: call_floor DIR DAYS [once|bare]\n");
        return 2;
    }
    bare = argc > 3 && std::strcmp(argv[3], "bare") == 0;
    readOnce = bare || (argc > 3 && std::strcmp(argv[3], "once") == 0);
    cutOff = time(nullptr) - std::atol(argv[2]) * 86400L;
    const int start = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (start < 0) {
        std::perror(argv[1]);
        return 1;
    }
    Walk(start);
    std::printf("%ld deleted\n", deleted);
    return 0;
}
