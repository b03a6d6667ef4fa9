// Whether a store serves many calls at once:
//   parallel_stat THREADS FOLDER [FOLDER ...]
// lists the folders (untimed), then reads the status of each of their
// entries once, the list cut into THREADS runs of neighbours, one for each
// thread, and prints the seconds those reads took. With as many folders as
// threads each thread reads one folder; with one folder they all read in it.
// On a store that waits in every call, 16 threads should take about a
// sixteenth of the time one thread takes; a store (or a kernel) that serves
// one call at a time, or one a folder, takes as long with any number.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    int folder; // held open for the reads
    std::string name;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: parallel_stat THREADS FOLDER [FOLDER ...]\n");
        return 2;
    }
    const int threadCount = std::atoi(argv[1]);
    if (threadCount < 1)
        return 2;
    std::vector<Entry> entries;
    for (int at = 2; at < argc; ++at) {
        const int folder = open(argv[at], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = folder < 0 ? nullptr : fdopendir(dup(folder));
        if (listing == nullptr) {
            std::perror(argv[at]);
            return 1;
        }
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                entries.push_back({folder, name});
        }
        closedir(listing);
    }

    std::vector<long> failures(static_cast<size_t>(threadCount), 0);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            const size_t first = entries.size() * static_cast<size_t>(t) / threadCount;
            const size_t end = entries.size() * static_cast<size_t>(t + 1) / threadCount;
            for (size_t i = first; i < end; ++i) {
                struct stat status;
                if (fstatat(entries[i].folder, entries[i].name.c_str(), &status,
                            AT_SYMLINK_NOFOLLOW) != 0)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    for (auto& thread : threads)
        thread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    long failed = 0;
    for (const long count : failures)
        failed += count;
    std::printf("%zu status reads in %d folders, %d threads: %.3f s (%ld failed)\n", entries.size(),
                argc - 2, threadCount, took.count(), failed);
    return failed == 0 ? 0 : 1;
}
