#pragma once
// Waits for a condition a worker thread brings about, polling it, with a
// generous cap so a broken build fails instead of hanging. Never used to
// measure time.
#include <chrono>
#include <thread>

template <class F>
bool WaitFor(F condition, std::chrono::milliseconds cap = std::chrono::seconds(60))
{
    const auto until = std::chrono::steady_clock::now() + cap;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
