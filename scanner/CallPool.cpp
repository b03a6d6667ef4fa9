// The walk's worker threads; see CallPool.h.
#include "CallPool.h"

TCallPool::TCallPool(unsigned workers) {
    const unsigned count = workers < 1 ? 1 : workers;
    FWorkers.reserve(count);
    for (unsigned number = 0; number < count; ++number)
        FWorkers.emplace_back([this] { Work(); });
}

TCallPool::~TCallPool() {
    {
        const std::lock_guard<std::mutex> hold(FLock);
        FClosing = true;
    }
    FPosted.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
}

void TCallPool::Post(Call call, void* context, std::size_t index) {
    {
        const std::lock_guard<std::mutex> hold(FLock);
        FQueue.push_back({call, context, index});
    }
    FPosted.notify_one();
}

void TCallPool::Work() {
    std::unique_lock<std::mutex> hold(FLock);
    for (;;) {
        FPosted.wait(hold, [this] { return FClosing || !FQueue.empty(); });
        if (FQueue.empty())
            return; // closing, and nothing left to run
        const TQueued next = FQueue.front();
        FQueue.pop_front();
        hold.unlock();
        next.call(next.context, next.index);
        hold.lock();
    }
}
