// Waiting in the platform tests: for a condition with a deadline, never for a fixed
// time, so that a loaded machine makes a test slower but not wrong.
#pragma once

#include <chrono>
#include <thread>

// Asks `done` every `step` until it holds (true) or `limit` has passed (false, after
// asking it one last time).
template <class Condition>
bool waitUntil(Condition done, std::chrono::milliseconds limit,
               std::chrono::milliseconds step = std::chrono::milliseconds(1)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(step);
    }
    return true;
}
