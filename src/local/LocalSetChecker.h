#pragma once
// Checks download sets on a thread of its own, so that reading a large set
// (a whole `.vih` and one frame header per record) never holds the thread
// that asks. Sets are checked in the order they are added; each result is
// handed to the result function on the checker's thread, which must pass it
// on by itself (a posted message, a queued call).
//
// Stop (and the destructor) ends a check under way within one block of
// records and waits for the thread: no result function runs after it. A
// checker that was never given a set starts no thread.
#include "local/DownloadSet.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class LocalSetChecker {
public:
    // tag: the number the set was added with.
    using Result = std::function<void(std::size_t tag, const std::string& path, const SetCheck& check)>;

    LocalSetChecker(Result result, SetCheckDepth depth);
    ~LocalSetChecker();
    LocalSetChecker(const LocalSetChecker&) = delete;
    LocalSetChecker& operator=(const LocalSetChecker&) = delete;

    // Queues the set whose file `path` names.
    void Add(std::size_t tag, std::string path);
    void Stop();
    // Every set added so far has been checked and its result handed over.
    bool Idle() const;

private:
    struct Job {
        std::size_t tag;
        std::string path;
    };
    void Run();

    Result m_result;
    SetCheckDepth m_depth;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
