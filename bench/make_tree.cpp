// Generates a benchmark tree:
//   make_tree DIR FOLDERS FILES OLD_PERCENT [SIZE [LOG_PERCENT]]
// Makes FOLDERS folders (a two-level layout) holding FILES files in all,
// named so that about a third (or all but LOG_PERCENT) do not match *.log;
// OLD_PERCENT of the .log files get a last-write time in 2001, the rest now.
// Output is the same for the same arguments, so two runs give identical trees.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: make_tree DIR FOLDERS FILES OLD_PERCENT [SIZE [LOG_PERCENT]]\n");
        return 2;
    }
    const std::string root = argv[1];
    const long folders = std::atol(argv[2]);
    const long files = std::atol(argv[3]);
    const long oldPercent = std::atol(argv[4]);
    const long size = argc > 5 ? std::atol(argv[5]) : 0;
    // Without it two thirds match, as in the trees of the older rows.
    const long logPercent = argc > 6 ? std::atol(argv[6]) : -1;
    if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(root.c_str());
        return 1;
    }
    std::string content(static_cast<size_t>(size), 'x');
    const long perGroup = 50;
    struct timespec old[2];
    old[0].tv_sec = old[1].tv_sec = 978307200; // 1 January 2001
    old[0].tv_nsec = old[1].tv_nsec = 0;
    unsigned long seed = 12345;
    long made = 0;
    for (long f = 0; f < folders; ++f) {
        const std::string group = root + "/group" + std::to_string(f / perGroup);
        mkdir(group.c_str(), 0755);
        const std::string folder = group + "/folder" + std::to_string(f);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(folder.c_str());
            return 1;
        }
        const long here = files / folders + (f < files % folders ? 1 : 0);
        for (long i = 0; i < here; ++i, ++made) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            const bool isLog = logPercent < 0 ? (seed >> 33) % 3 != 0
                                              : static_cast<long>((seed >> 33) % 100) < logPercent;
            const bool isOld = static_cast<long>((seed >> 40) % 100) < oldPercent;
            const std::string name = folder + "/file" + std::to_string(made) +
                                     (isLog ? ((seed >> 20) % 2 ? ".log" : ".LOG") : ".txt");
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) {
                std::perror(name.c_str());
                return 1;
            }
            if (size > 0 && write(fd, content.data(), content.size()) < 0)
                std::perror(name.c_str());
            if (isOld)
                futimens(fd, old);
            close(fd);
        }
    }
    return 0;
}
