// Values that threads share under a mutex (standard C++ only, so every library may use it).
// lockedCopy and lockedAssign hold a mutex for the one read or write of a member it guards (an
// accessor of a class with one lock for many members); Locked<T> is a value with a mutex of
// its own:
//
//   Locked<Settings> settings;               // e.g. a function-local static
//   settings.set(s);                         // any thread
//   Settings now = settings.get();           // a copy taken under the lock
//   settings.with([](Settings& s) { ... });  // several steps under one hold
#pragma once

#include <mutex>
#include <utility>

namespace tamsel {

// A copy of value, taken while mutex is held.
template <typename Mutex, typename T>
T lockedCopy(Mutex& mutex, const T& value) {
    std::lock_guard lock(mutex);
    return value;
}

// target = value while mutex is held.
template <typename Mutex, typename T, typename U>
void lockedAssign(Mutex& mutex, T& target, U&& value) {
    std::lock_guard lock(mutex);
    target = std::forward<U>(value);
}

template <typename T, typename Mutex = std::mutex>
class Locked {
public:
    T get() const { return lockedCopy(mutex_, value_); }
    template <typename U>
    void set(U&& value) {
        lockedAssign(mutex_, value_, std::forward<U>(value));
    }
    // Calls f(value) while the lock is held and returns what it returns.
    template <typename F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    mutable Mutex mutex_;
    T value_{};
};

}  // namespace tamsel
