// Remote playback of CNetClient as the main window drives it: the playback
// buttons' commands and the end of a playback.
#include "net/NetClient.h"

void CNetClient::PlaybackCommand(int command)
{
    // A command steers a running playback: its messages, pacing and
    // positioning come with the playback's start (PLAY_ON_ACK), without which
    // no playback runs and the main window sends no command.
    (void)command;
}

void CNetClient::StopPlayback()
{
    if (!m_bRemotePlay.exchange(false))
        return;
    // A bare header, sent at once.
    MsgHeader h = MakeMsgHeader(RPLAY_STOP, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

void CNetClient::EndSearchResume()
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    if (!m_searchResume.valid)
        return;
    m_searchResume.Clear();
    delete[] m_answerCopies.m_pLastYearRecords;
    m_answerCopies.m_pLastYearRecords = nullptr;
    m_answerCopies.m_nLastYearRecords = 0;
    delete[] m_answerCopies.m_pResumeYearRecords;
    m_answerCopies.m_pResumeYearRecords = nullptr;
    m_answerCopies.m_nResumeYearRecords = 0;
}
