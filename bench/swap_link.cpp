// The hostile user of bench/swap_race.sh: swap_link FOLDER TARGET PERIOD_MS
// renames FOLDER away and puts a symbolic link to TARGET in its place, then
// after PERIOD_MS puts the folder back, and again, until SIGTERM or SIGINT;
// it leaves the folder in place and prints how many swaps it made.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t Stop = 0;

void OnStop(int) {
    Stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: swap_link FOLDER TARGET PERIOD_MS\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string away = folder + ".away";
    const char* target = argv[2];
    const auto period = std::chrono::milliseconds(std::atol(argv[3]));
    std::signal(SIGTERM, OnStop);
    std::signal(SIGINT, OnStop);
    long swaps = 0;
    while (!Stop) {
        if (rename(folder.c_str(), away.c_str()) == 0) {
            if (symlink(target, folder.c_str()) == 0)
                ++swaps;
            std::this_thread::sleep_for(period);
            unlink(folder.c_str());
            rename(away.c_str(), folder.c_str());
        }
        std::this_thread::sleep_for(period);
    }
    std::printf("%ld\n", swaps);
    return 0;
}
