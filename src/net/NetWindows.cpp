/*
 * Implements the RemoteSearchWindow base's two guarded stores. The month and day-span record
 * arrays are replaced whole under m_answerLock and copied out as vectors. The answer buffer passes
 * between window and connection under m_bufferLock, with m_bAnswerAwaited marking which side holds
 * it. BeginRequest hands it over, AppendAnswer or AppendLogAnswer fill it only while it is handed
 * over, and EndAnswer hands it back kept or emptied. Zero wipes only the prefix that answers
 * wrote, which m_nWritten tracks.
 */
#include "net/NetWindows.h"

#include <algorithm>
#include <cstring>

namespace {

// Frees the old array before storing the copy. When the copy comes back null the count becomes 0,
// so a count is never left standing without its array. Callers hold m_answerLock.
template <class Record>
void ReplaceArray(Record*& array, int& count, std::vector<Record> records)
{
    delete[] array;
    array = CopyRecordArray(records.data(), static_cast<int>(records.size()));
    count = array ? static_cast<int>(records.size()) : 0;
}

} // namespace

void RemoteSearchWindow::SetYearRecords(std::vector<MonthInfoRecord> records)
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    ReplaceArray(m_pYearRecords, m_nYearRecords, std::move(records));
}

void RemoteSearchWindow::SetSpanRecords(std::vector<DaySpanRecord> records)
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    ReplaceArray(m_pSpanRecords, m_nSpanRecords, std::move(records));
}

std::vector<MonthInfoRecord> RemoteSearchWindow::YearRecords() const
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    // Copies out under the lock, so the UI thread keeps a snapshot that a later replacement cannot
    // free beneath it. A null array with count 0 gives an empty vector.
    return std::vector<MonthInfoRecord>(m_pYearRecords, m_pYearRecords + m_nYearRecords);
}

std::vector<DaySpanRecord> RemoteSearchWindow::SpanRecords() const
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    return std::vector<DaySpanRecord>(m_pSpanRecords, m_pSpanRecords + m_nSpanRecords);
}

void RemoteSearchWindow::ReleaseRecords()
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    delete[] m_pYearRecords;
    m_pYearRecords = nullptr;
    m_nYearRecords = 0;
    delete[] m_pSpanRecords;
    m_pSpanRecords = nullptr;
    m_nSpanRecords = 0;
}

// Runs only under m_bufferLock, from BeginRequest and ClearAnswer.
void RemoteSearchWindow::Zero()
{
    // Only what an answer ever wrote: the rest is still zero.
    std::memset(m_pRecvBuffer.get(), 0, m_nWritten);
    m_nWritten = 0;
    m_nRecvLength = 0;
    m_logTail = LogAnswerTail();
}

void RemoteSearchWindow::BeginRequest()
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    Zero();
    m_bAnswerAwaited = true;
}

void RemoteSearchWindow::ClearAnswer()
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    // While the connection holds the buffer, an answer is being built in it, so the window's clear
    // does nothing.
    if (!m_bAnswerAwaited)
        Zero();
}

bool RemoteSearchWindow::IsAnswerAwaited() const
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    return m_bAnswerAwaited;
}

bool RemoteSearchWindow::AppendAnswer(const std::uint8_t* data, std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    if (!m_bAnswerAwaited)
        return false;
    // AppendAnswerFragment advances m_nRecvLength. m_nWritten keeps the highest length reached
    // since the last Zero, because EndAnswer(false) drops the length but leaves the bytes behind.
    const bool whole = AppendAnswerFragment(m_pRecvBuffer.get(), kSearchAnswerBufferSize, m_nRecvLength, data, n);
    m_nWritten = std::max(m_nWritten, m_nRecvLength);
    return whole;
}

bool RemoteSearchWindow::AppendLogAnswer(const std::uint8_t* data, std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    if (!m_bAnswerAwaited)
        return false;
    const bool kept =
        AppendLogAnswerFragment(m_pRecvBuffer.get(), kSearchAnswerBufferSize, m_nRecvLength, m_logTail, data, n);
    // A log answer that dropped older records or was cut may have written anywhere in the buffer,
    // so the whole buffer is marked for the next Zero.
    m_nWritten = std::max(m_nWritten, m_logTail.dropped > 0 || m_logTail.cut ? kSearchAnswerBufferSize : m_nRecvLength);
    return kept;
}

LogAnswerTail RemoteSearchWindow::LogTail() const
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    // While the connection still holds the buffer the tail belongs to an unfinished answer, so the
    // window sees an empty one.
    return m_bAnswerAwaited ? LogAnswerTail() : m_logTail;
}

void RemoteSearchWindow::EndAnswer(bool keep)
{
    std::lock_guard<std::mutex> lock(m_bufferLock);
    // A discarded answer loses its length and tail but not its bytes; m_nWritten still covers
    // those bytes, so the next Zero wipes them.
    if (!keep) {
        m_nRecvLength = 0;
        m_logTail = LogAnswerTail();
    }
    m_bAnswerAwaited = false;
}
