// The live handles of one kind that the POSIX layer gives out (searches,
// loaded modules, windows): a handle is a number from the table, never the
// address of what it stands for, and it is looked up before anything is
// touched. A handle is never given out twice, so a stale one (closed, or
// copied before its close) never reaches a newer object, and a doubled close
// or a made-up value is refused instead of reading freed memory.
#pragma once

#ifndef _WIN32

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace posix {

template <class Handle, class Object> class HandleTable {
  public:
    // `first` sets the kind's range (kinds differ, so that a handle of one
    // kind is no live handle of another); values step by 4, as Windows
    // handles do.
    explicit HandleTable(uintptr_t first) : FNext(first) {}

    Handle Add(std::unique_ptr<Object> object) {
        const uintptr_t value = FNext;
        FNext += 4;
        FLive.emplace(value, std::move(object));
        return reinterpret_cast<Handle>(value);
    }

    // The object of a live handle, or nullptr.
    Object* Find(Handle handle) const {
        const auto it = FLive.find(reinterpret_cast<uintptr_t>(handle));
        return it == FLive.end() ? nullptr : it->second.get();
    }

    // Takes a live handle out of the table and hands back its object
    // (nullptr when the handle is not live); the value is not given out again.
    std::unique_ptr<Object> Remove(Handle handle) {
        const auto it = FLive.find(reinterpret_cast<uintptr_t>(handle));
        if (it == FLive.end())
            return nullptr;
        std::unique_ptr<Object> object = std::move(it->second);
        FLive.erase(it);
        return object;
    }

    // The first live handle whose object `match` accepts, or nullptr.
    template <class Match> Handle FindIf(Match match) const {
        for (const auto& [value, object] : FLive)
            if (match(*object))
                return reinterpret_cast<Handle>(value);
        return nullptr;
    }

  private:
    uintptr_t FNext;
    std::unordered_map<uintptr_t, std::unique_ptr<Object>> FLive;
};

} // namespace posix

#endif
