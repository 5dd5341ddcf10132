/*
 * Runs queued download-set checks on one worker thread that the first Add starts. The job queue
 * and busy flag are shared under m_lock, while m_stop is also passed to the check itself so that
 * it can end early.
 */
#include "local/LocalSetChecker.h"

LocalSetChecker::LocalSetChecker(Result result, SetCheckDepth depth) : m_result(std::move(result)), m_depth(depth) {}

LocalSetChecker::~LocalSetChecker()
{
    Stop();
}

void LocalSetChecker::Add(std::size_t tag, std::string path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // After Stop, Add is ignored, so the thread is never started again.
    if (m_stop.load())
        return;
    m_jobs.push_back({tag, std::move(path)});
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
    m_wake.notify_one();
}

void LocalSetChecker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool LocalSetChecker::Idle() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_jobs.empty() && !m_busy;
}

void LocalSetChecker::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop.load() || !m_jobs.empty(); });
        if (m_stop.load())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        // The lock is released during the check and the result call so that Add and Idle are not
        // blocked; m_busy keeps Idle false meanwhile.
        lock.unlock();
        const SetCheck check = ExamineDownloadSet(job.path, m_depth, &m_stop);
        // A result is dropped when the check ended early or when Stop came while it ran.
        if (!check.stopped && !m_stop.load())
            m_result(job.tag, job.path, check);
        lock.lock();
        m_busy = false;
    }
}
