// TCallPool: the worker threads on which the walk makes its calls in flight.
// A call is a plain function, a context and an index, so that posting one
// allocates nothing; the calls run in the order posted, each on whichever
// worker is free, at most as many at once as there are workers. A call must
// not throw: nothing on a worker could take the exception.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class TCallPool {
  public:
    using Call = void (*)(void* context, std::size_t index);

    // Starts `workers` threads (at least one).
    explicit TCallPool(unsigned workers);
    // Runs every call still queued, then ends the workers: no call posted
    // outlives the pool, and whoever waits on one is always answered.
    ~TCallPool();
    TCallPool(const TCallPool&) = delete;
    TCallPool& operator=(const TCallPool&) = delete;

    // Queues call(context, index) for the next free worker.
    void Post(Call call, void* context, std::size_t index);

  private:
    struct TQueued {
        Call call;
        void* context;
        std::size_t index;
    };
    void Work();

    // Guards FQueue and FClosing; FPosted wakes a worker for each.
    std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<TQueued> FQueue;
    // Set once, by the destructor: the workers end when the queue is empty.
    bool FClosing = false;
    std::vector<std::thread> FWorkers;
};
