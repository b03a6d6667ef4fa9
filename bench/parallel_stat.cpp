// Whether a store serves many calls at once: parallel_stat FOLDER THREADS
// lists FOLDER (untimed), then reads the status of each of its entries once,
// split among THREADS threads, and prints the seconds those reads took. On a
// store that waits in every call, 16 threads should take about a sixteenth
// of the time one thread takes; a store that serves one call at a time takes
// as long with any number.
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

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: parallel_stat FOLDER THREADS\n");
        return 2;
    }
    const int threadCount = std::atoi(argv[2]);
    const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = folder < 0 ? nullptr : fdopendir(dup(folder));
    if (threadCount < 1 || listing == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(listing);

    std::vector<long> failures(static_cast<size_t>(threadCount), 0);
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < names.size(); i += threadCount) {
                struct stat status;
                if (fstatat(folder, names[i].c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                    ++failures[static_cast<size_t>(t)];
            }
        });
    for (auto& thread : threads)
        thread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    long failed = 0;
    for (const long count : failures)
        failed += count;
    std::printf("%zu status reads, %d threads: %.3f s (%ld failed)\n", names.size(), threadCount,
                took.count(), failed);
    return failed == 0 ? 0 : 1;
}
