// The local playback worker (CLocalPlayThread::Run): walks the playlist,
// reads frames forward or backward, picks the frames the speed shows, hands
// them to the decoders and the audio player, paces them by their time stamps
// and serves seeks from the position slider.
//
// Positions: `m_vihPos` is the `.vih` offset just past the record read last.
// Forward play reads the record at the position; backward play first steps
// the position back one record and then reads the record before it, so a
// change of direction never shows the same picture twice. Every record and
// frame is read through DownloadSet, which checks it against its file.
#include "local/LocalPlayThread.h"

#include "local/DownloadSet.h"
#include "local/LocalPlaylist.h"
#include "local/LocalSetChecker.h"
#include "video/BackupFileWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

constexpr std::uint64_t kRecord = RECORD_HEADER_SIZE;
// Offset of audio block 0 in a frame held from its frame header on: the
// header, then (after the video) the blocks 3, 2, 1, 0.
constexpr std::size_t kAudioBlockBase = FRAME_HEADER_SIZE + 3 * AUDIO_BLOCK_SIZE; // 1576

constexpr int kPages4[15] = {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kPages8[15] = {8, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kPages16[15] = {16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1};

bool IsBackward(int mode)
{
    return mode == LOCAL_CMD_STEP_BACK || mode == LOCAL_CMD_REVERSE || mode == LOCAL_CMD_HALF_REVERSE;
}

bool IsSeeking(int state)
{
    return state == LOCAL_SEEK_REQUESTED || state == LOCAL_SEEK_SEEKING;
}

// One key picture in N per channel at the fast speeds.
int KeyPictureStride(int speed)
{
    switch (speed) {
    case 3: case -3: return 2;
    case 4: case -4: return 3;
    case 5: case -5: return 4;
    case 6: case -6: return 5;
    default: return 1;
    }
}

int SpeedShift(int speed)
{
    static const int kShift[7] = {0, 0, 1, 2, 4, 6, 8};
    const int s = speed < 0 ? -speed : speed;
    return s >= 1 && s <= 6 ? kShift[s] : 0;
}

} // namespace

class CLocalPlayThread::Worker {
public:
    explicit Worker(CLocalPlayThread& e)
        : m_e(e), m_host(*e.m_pOwner), m_display(e.m_pOwner->GetLocalDisplay()), m_clock(*e.m_pClock),
          m_setChecker(
              [host = &m_host](std::size_t, const std::string& path, const SetCheck& check) {
                  if (check.Damaged())
                      host->ReportDamagedRecording(path, check);
              },
              SetCheckDepth::Full)
    {
    }
    int Run();

private:
    enum Step { NEXT, REOPEN, END };
    enum Read { READ_OK = 0, READ_SKIP = 1, READ_REOPEN = -1 };

    Step OpenItem();
    void BeginSpan(LocalPlayItem* item);
    Step ReadingStep();
    Step Forward(LocalPlayItem* item);
    Step Backward(LocalPlayItem* item);
    Step StepForward(LocalPlayItem* item);
    Step StepBack(LocalPlayItem* item);
    Step AtListEnd();
    Step FastSelection();
    Step StepSelection(bool forward);
    Step Show();
    void Audio(LocalPlayItem* item);
    Step Pace();
    Step Skip();
    Step MoveTo(LocalPlayItem* item, bool clearSeek);

    Read ReadNextRecord();
    Read ReadPrevRecord();
    Read ReadRecordAt(std::uint64_t off);
    Read SeekStep();
    bool SeekItem();
    bool SeekInItem(LocalPlayItem* item, std::uint32_t target);
    bool UsableEntry(std::uint64_t entry, LocalPlayItem* item, std::uint64_t* vih, std::uint32_t* time);
    bool StepBackPosition();

    LocalPlayItem* Current() const { return m_host.GetPlaylist() ? m_host.GetPlaylist()->Current() : nullptr; }
    bool Stopped() const { return m_e.m_bStop.load() != 0; }

    CLocalPlayThread& m_e;
    LocalPlayHost& m_host;
    LocalPlayDisplay* m_display;
    LocalPlayClock& m_clock;

    DownloadSet m_set;
    RecordHeader m_rec;
    FrameInfo m_info;
    bool m_recordValid = false; // m_rec was read from the files open now
    bool m_opened = false;
    std::int64_t m_anchorTime = 0;
    std::int64_t m_anchorTick = 0;
    std::int64_t m_wait = 0;
    std::uint16_t m_stepMask = 0;
    int m_lastHighest = -1;
    std::uint64_t m_lower = 0;
    std::uint64_t m_endBound = 0;
    std::uint64_t m_vihPos = 0;
    std::uint64_t m_restorePos = 0;
    int m_skip[16] = {};
    LocalIntegrityCheck m_check;
    std::set<std::string> m_checkedSets;
    // Checks each set as it is first opened, beside the playback (a large
    // set takes a while to read whole).
    LocalSetChecker m_setChecker;
};

int CLocalPlayThread::Run()
{
    {
        Worker worker(*this);
        worker.Run();
    }
    return 0;
}

int CLocalPlayThread::Worker::Run()
{
    // Everything the end needs after the engine may be gone.
    LocalPlayHost& host = m_host;
    LocalPlayDisplay* display = m_display;

    host.WriteEventLog(kLogCategory, 1);
    m_e.m_nResyncCount = 0;
    m_e.m_nSeekState = LOCAL_SEEK_NONE;
    if (display)
        display->ClearDrawnMask();
    m_clock.Sleep(200);
    host.OpenBookmarkBar();

    Step step = Stopped() ? END : OpenItem();
    while (step != END && !Stopped()) {
        step = ReadingStep();
        if (step == REOPEN && !Stopped())
            step = OpenItem();
    }

    m_setChecker.Stop();
    m_check.End();
    m_set.Close();
    m_e.m_nThreadID = 0;
    // From here on the engine may be deleted by its owner.
    if (display) {
        display->SetDisplayMode(0);
        display->SelectLayout(14);
        display->SetPageCounts(kPages16);
    }
    for (int i = 0; i < 9; ++i)
        host.SetButtonState(IDC_LAYOUT_FIRST + i, i == 8 ? 1 : 0);
    host.WriteEventLog(kLogCategory, 2);
    return 0;
}

// ---- opening an item

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::OpenItem()
{
    LocalPlayItem* item = Current();
    if (!item)
        return END;
    const int mode = m_e.m_nMode.load();
    const bool newSpan = ((mode == LOCAL_CMD_FORWARD || mode == LOCAL_CMD_HALF_FORWARD) && !item->bContPrev)
                         || ((mode == LOCAL_CMD_REVERSE || mode == LOCAL_CMD_HALF_REVERSE) && !item->bContNext);
    if (m_e.m_nSeekState.load() == LOCAL_SEEK_NONE && (!m_opened || newSpan))
        BeginSpan(item);

    m_set.Close();
    m_recordValid = false;
    // A damaged set is told as soon as its check ends (and is played as far
    // as it can be), never written to.
    if (m_checkedSets.insert(item->szVidPath).second)
        m_setChecker.Add(m_checkedSets.size(), item->szVidPath);
    if (!m_set.OpenFile(DownloadSet::IDX, item->IdxPath()) || !m_set.OpenFile(DownloadSet::VIH, item->szVihPath)
        || !m_set.OpenFile(DownloadSet::VID, item->szVidPath))
        return END; // a file of the current item is gone: the worker ends

    if (item->nRangeKind == LOCAL_RANGE_FIRST) {
        m_lower = item->nVihMark;
        m_endBound = item->nEndVih;
    } else if (item->nRangeKind >= LOCAL_RANGE_LAST) {
        m_lower = item->nFirstVih;
        m_endBound = item->nVihMark;
    } else {
        m_lower = item->nFirstVih;
        m_endBound = item->nEndVih;
    }

    const int seek = m_e.m_nSeekState.load();
    const std::uint32_t spanStart = m_e.m_tSpanStart.load();
    if (IsBackward(mode)) {
        if (seek == LOCAL_SEEK_NONE) {
            m_host.SetSliderPos(static_cast<int>(std::int64_t(item->tEnd) - spanStart));
            m_vihPos = m_endBound; // a range's last item plays back from where the range ends
        }
    } else if (mode == LOCAL_CMD_PAUSE && m_opened) {
        // paused: the position stays until a command moves it
    } else {
        if (!m_opened)
            m_host.SetSliderPos(static_cast<int>(std::int64_t(item->tPlayFrom) - spanStart));
        else if (seek == LOCAL_SEEK_NONE)
            m_host.SetSliderPos(static_cast<int>(std::int64_t(item->tStart) - spanStart));
        m_vihPos = item->nRangeKind < LOCAL_RANGE_LAST ? item->nVihMark : item->nFirstVih;
    }
    // A position outside the item (a pending seek keeps the last one) is
    // brought back inside before anything is read there.
    if (m_vihPos < m_lower || m_vihPos > m_endBound)
        m_vihPos = IsBackward(mode) ? m_endBound : m_lower;
    m_opened = true;
    return NEXT;
}

void CLocalPlayThread::Worker::BeginSpan(LocalPlayItem* item)
{
    for (int ch = 0; ch < 16; ++ch)
        if (m_display)
            m_display->SetWatermarkStatus(ch, WATERMARK_OFF);
    std::fill(std::begin(m_skip), std::end(m_skip), 0);
    if (m_e.HasAudioPlayer())
        m_e.StopAudio();
    m_e.m_bSeekInStep = 0;
    m_e.m_bResync = 1;
    m_e.m_bReanchor = 1;
    m_stepMask = 0;
    m_anchorTime = m_anchorTick = m_wait = 0;

    std::uint32_t spanStart = item->tStart, spanEnd = item->tEnd;
    for (LocalPlayItem* p = item; p->bContPrev && p->pPrev; p = p->pPrev)
        spanStart = p->pPrev->tStart;
    for (LocalPlayItem* p = item; p->bContNext && p->pNext; p = p->pNext)
        spanEnd = p->pNext->tEnd;
    m_e.m_tSpanStart = spanStart;
    m_e.m_tSpanEnd = spanEnd;

    int highest = 0;
    for (int ch = 15; ch >= 0; --ch) {
        if (item->dwChannelMask & (1u << ch)) {
            highest = ch;
            break;
        }
    }
    for (int i = 0; i < 9; ++i)
        m_host.SetButtonState(IDC_LAYOUT_FIRST + i, 0);
    if (highest != m_lastHighest) {
        m_lastHighest = highest;
        if (m_display) {
            m_display->SetActiveChannels(0xFFFF, true);
            int mode, button;
            const int* pages;
            if (highest <= 3) {
                mode = 1; button = IDC_LAYOUT_FIRST + 1; pages = kPages4;
            } else if (highest <= 7) {
                mode = 6; button = IDC_LAYOUT_FIRST + 5; pages = kPages8;
            } else {
                mode = 14; button = IDC_LAYOUT_FIRST + 8; pages = kPages16;
            }
            m_display->SelectLayout(mode);
            m_host.SetButtonState(button, 1);
            m_display->SetPageCounts(pages);
            // Channels become active again as their decoders deliver pictures.
            m_display->SetActiveChannels(0, true);
            m_display->RepaintAll(true);
        }
    } else {
        m_clock.Sleep(50);
        const std::uint16_t mask = static_cast<std::uint16_t>(item->dwChannelMask & 0xFFFF);
        if (m_display && m_display->SetActiveChannels(mask, false))
            m_display->ShowIdleExcept(mask);
    }
    m_host.SetSliderRange(0, static_cast<int>(std::int64_t(spanEnd) - spanStart));
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::MoveTo(LocalPlayItem* item, bool clearSeek)
{
    m_host.GetPlaylist()->SetCurrent(item);
    if (clearSeek)
        m_e.m_nSeekState = LOCAL_SEEK_NONE;
    return REOPEN;
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::Skip()
{
    m_clock.Sleep(0);
    return NEXT;
}

// ---- the reading step

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::ReadingStep()
{
    LocalPlayItem* item = Current();
    if (!item)
        return END;
    switch (m_e.m_nMode.load()) {
    case LOCAL_CMD_PAUSE:
        m_stepMask = 0;
        m_clock.Sleep(50);
        return NEXT;
    case LOCAL_CMD_FORWARD:
    case LOCAL_CMD_HALF_FORWARD:
        return Forward(item);
    case LOCAL_CMD_REVERSE:
    case LOCAL_CMD_HALF_REVERSE:
        return Backward(item);
    case LOCAL_CMD_STEP_FORWARD:
        return StepForward(item);
    case LOCAL_CMD_STEP_BACK:
        return StepBack(item);
    default:
        m_clock.Sleep(50);
        return NEXT;
    }
}

// At the end (or start) of the list while the slider is held: wait for its
// release rather than show the same picture again and again.
CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::AtListEnd()
{
    m_clock.Sleep(50);
    return NEXT;
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::Forward(LocalPlayItem* item)
{
    int seek = m_e.m_nSeekState.load();
    if (m_vihPos >= m_endBound && !IsSeeking(seek)) {
        if (item->pNext)
            return MoveTo(item->pNext, true);
        if (seek == LOCAL_SEEK_NONE) {
            if (m_e.HasAudioPlayer())
                m_e.StopAudio();
            m_e.PlaybackCommand(LOCAL_CMD_PAUSE); // the end of the list pauses
            return NEXT;
        }
        return AtListEnd();
    }
    Read r;
    seek = m_e.m_nSeekState.load();
    if (IsSeeking(seek)) {
        if (m_e.HasAudioPlayer())
            m_e.StopAudio();
        r = SeekStep();
        if (r == READ_REOPEN)
            return REOPEN;
        if (r == READ_OK)
            m_e.m_nSeekState = LOCAL_SEEK_NONE;
    } else {
        r = ReadNextRecord();
    }
    if (r != READ_OK)
        return Skip();

    const int speed = m_e.m_nSpeed.load();
    if (speed == 1) {
        if (!m_e.HasAudioPlayer() && item->bAudio == 1 && m_info.nAudioBytes > 0 && !m_host.IsAudioSuspended())
            m_e.StartAudio();
        return Show();
    }
    if (speed == LOCAL_CMD_HALF_FORWARD)
        return Show();
    if (speed >= 2 && speed <= 6)
        return FastSelection();
    return Skip();
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::Backward(LocalPlayItem* item)
{
    Read r = READ_SKIP;
    int seek = m_e.m_nSeekState.load();
    if (!IsSeeking(seek)) {
        if (!StepBackPosition()) {
            if (item->pPrev)
                return MoveTo(item->pPrev, true);
            if (seek == LOCAL_SEEK_NONE) {
                m_e.PlaybackCommand(LOCAL_CMD_PAUSE); // the start of the list pauses
                return NEXT;
            }
            return AtListEnd();
        }
        r = ReadPrevRecord();
    }
    seek = m_e.m_nSeekState.load();
    if (IsSeeking(seek)) {
        r = SeekStep();
        if (r == READ_REOPEN)
            return REOPEN;
        if (r == READ_OK)
            m_e.m_nSeekState = LOCAL_SEEK_NONE;
    }
    if (r != READ_OK)
        return Skip();
    return FastSelection();
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::StepForward(LocalPlayItem* item)
{
    m_restorePos = m_vihPos;
    int seek = m_e.m_nSeekState.load();
    if (m_vihPos >= m_endBound && !IsSeeking(seek)) {
        if (item->pNext && item->bContNext)
            return MoveTo(item->pNext, false);
        if (item->pNext) {
            m_stepMask = 0;
            m_e.PlaybackCommand(LOCAL_CMD_PAUSE); // the end of a chain
            return NEXT;
        }
        if (seek == LOCAL_SEEK_NONE) {
            m_stepMask = 0;
            m_e.m_nMode = LOCAL_CMD_PAUSE; // the end of the list
            return NEXT;
        }
        return AtListEnd();
    }
    Read r;
    seek = m_e.m_nSeekState.load();
    if (IsSeeking(seek)) {
        r = SeekStep();
        if (r == READ_OK)
            m_e.m_nSeekState = LOCAL_SEEK_NONE;
        m_e.m_bSeekInStep = 1;
    } else {
        r = ReadNextRecord();
    }
    if (r == READ_REOPEN)
        return REOPEN;
    if (r != READ_OK)
        return Skip();
    if (m_e.m_bSeekInStep.load() && m_info.nPicKind != 1)
        return Skip();
    return StepSelection(true);
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::StepBack(LocalPlayItem* item)
{
    Read r = READ_SKIP;
    int seek = m_e.m_nSeekState.load();
    if (!IsSeeking(seek)) {
        if (!StepBackPosition()) {
            if (item->pPrev) {
                if (item->bContPrev)
                    return MoveTo(item->pPrev, false);
                m_stepMask = 0;
                m_e.m_nMode = LOCAL_CMD_PAUSE; // the start of a chain
                return NEXT;
            }
            if (seek == LOCAL_SEEK_NONE) {
                m_stepMask = 0;
                m_e.PlaybackCommand(LOCAL_CMD_PAUSE); // the start of the list
                return NEXT;
            }
            return AtListEnd();
        }
        m_restorePos = m_vihPos;
        r = ReadPrevRecord();
    }
    seek = m_e.m_nSeekState.load();
    if (IsSeeking(seek)) {
        r = SeekStep();
        if (r == READ_OK)
            m_e.m_nSeekState = LOCAL_SEEK_NONE;
    }
    if (r == READ_REOPEN)
        return REOPEN;
    if (r != READ_OK || m_info.nPicKind != 1)
        return Skip();
    return StepSelection(false);
}

// Steps the position back one record; false (the position unchanged) when
// the record read last was the item's first.
bool CLocalPlayThread::Worker::StepBackPosition()
{
    if (m_vihPos <= m_lower + kRecord)
        return false;
    m_vihPos -= kRecord;
    return true;
}

// ---- selection

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::FastSelection()
{
    const int ch = m_info.nChannel & 0xF;
    const std::shared_ptr<MediaConsumer>& decoder = m_e.m_pDecoders[ch];
    while (decoder && decoder->GetQueueCount() > kFastQueueLimit && !Stopped())
        m_clock.Sleep(1);
    if (m_info.nPicKind != 1)
        return Skip();
    const int n = KeyPictureStride(m_e.m_nSpeed.load());
    if (n > 1) {
        if (m_skip[ch] < n - 1) {
            ++m_skip[ch];
            return Skip();
        }
        m_skip[ch] = 0;
    }
    return Show();
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::StepSelection(bool forward)
{
    const int ch = m_info.nChannel & 0xF;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << ch);
    if (m_info.nVideoBytes == 0)
        return Skip();
    if (m_stepMask & bit) {
        // Every visible channel has shown a picture: the step is complete, and
        // the picture just read is the first of the next step. The mask goes
        // now: the next step may be asked for before the worker has seen the
        // pause.
        m_stepMask = 0;
        m_e.PlaybackCommand(LOCAL_CMD_PAUSE);
        m_vihPos = forward ? m_restorePos : m_restorePos + kRecord;
        if (!forward) {
            m_e.m_bResync = 1;
        } else if (m_e.m_bSeekInStep.load()) {
            m_e.m_bResync = 1;
            m_e.m_bSeekInStep = 0;
        }
        return Skip();
    }
    if (!m_display || !(m_display->GetShownChannelMask() & bit))
        return Skip();
    if (forward && m_e.m_bResync.load() && m_info.nPicKind == 0)
        return Skip();
    m_stepMask |= bit;
    return Show();
}

// ---- reading records

CLocalPlayThread::Worker::Read CLocalPlayThread::Worker::ReadRecordAt(std::uint64_t off)
{
    m_recordValid = false;
    if (!m_set.ReadRecord(off, &m_rec))
        return READ_SKIP;
    FrameHeader header;
    FrameFields fields;
    // The frame must carry the signature and fit the file and the frame buffer.
    if (!m_set.ReadFrameHeader(m_rec.Word(RecordHeader::kVidOffset), &header, &fields))
        return READ_SKIP;
    m_info = FrameInfo();
    BuildFrameInfo(fields, &m_info);
    m_info.nSequence = m_e.m_nResyncCount.load();
    m_recordValid = true;
    if (!IsValidVideoSize(m_info.nWidth, m_info.nHeight))
        return READ_SKIP;
    return READ_OK;
}

CLocalPlayThread::Worker::Read CLocalPlayThread::Worker::ReadNextRecord()
{
    const std::uint64_t off = m_vihPos;
    m_vihPos += kRecord;
    return ReadRecordAt(off);
}

CLocalPlayThread::Worker::Read CLocalPlayThread::Worker::ReadPrevRecord()
{
    // The caller stepped back one record: read the one before it, and end
    // where the caller left the position.
    if (m_vihPos < kRecord)
        return READ_SKIP;
    return ReadRecordAt(m_vihPos - kRecord);
}

// ---- showing a frame

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::Show()
{
    const std::uint32_t time = m_rec.Word(RecordHeader::kTime);
    m_e.m_nClockTime = time;
    m_host.SetPlaybackClockTime(time);
    const std::int64_t spanStart = m_e.m_tSpanStart.load();
    if (m_e.m_nSeekState.load() == LOCAL_SEEK_NONE
        && std::int64_t(time) - spanStart <= std::int64_t(m_e.m_tSpanEnd.load()) - spanStart)
        m_host.SetSliderPos(static_cast<int>(std::int64_t(time) - spanStart));

    const int ch = m_info.nChannel & 0xF;
    if (m_rec.Word(RecordHeader::kTitleValid) != 0)
        CopyBoundedText(m_info.szTitle, sizeof m_info.szTitle, m_rec.bytes + RecordHeader::kTitle,
                        RecordHeader::kTitleSize);
    else
        std::snprintf(m_info.szTitle, sizeof m_info.szTitle, "CH%d", ch + 1);

    const std::int64_t t = std::int64_t(time) * 1000 + m_info.nMillis;
    if (m_e.m_bResync.load() || m_e.m_bReanchor.load()) {
        m_anchorTime = t - 100;
        m_anchorTick = static_cast<std::int64_t>(m_clock.TickMs());
        if (m_e.m_bResync.exchange(0))
            ++m_e.m_nResyncCount;
        m_e.m_bReanchor = 0;
    }
    m_info.nSequence = m_e.m_nResyncCount.load();

    // The frame was checked against the file and the buffer when its record
    // was read; a read that comes up short now skips it all the same.
    const std::uint64_t vid = m_rec.Word(RecordHeader::kVidOffset);
    const std::size_t total = FRAME_HEADER_SIZE + m_info.nVideoBytes + m_info.nAudioBytes;
    if (total > kLocalFrameBufferBytes || !m_set.ReadFrameBytes(vid, total, m_e.m_frameBuf.get()))
        return Skip();

    const std::shared_ptr<MediaConsumer>& decoder = m_e.m_pDecoders[ch];
    if (decoder && !decoder->IsDiscarding() && m_info.nVideoBytes > 0) {
        auto record = std::make_unique<MediaRecord>();
        record->info = m_info;
        record->header.nCode = 0x0901;
        record->header.nLength = static_cast<std::uint32_t>(ch & 0xF) << MSG_CHANNEL_SHIFT;
        record->data.assign(m_e.m_frameBuf.get(), m_e.m_frameBuf.get() + m_info.nFrameBytes);
        decoder->Feed(std::move(record));
        m_clock.Sleep(0);
    }

    if (m_info.nFrameBytes > FRAME_HEADER_SIZE) {
        const int status = m_check.Check(ch, m_rec, m_info, m_e.m_frameBuf.get() + FRAME_HEADER_SIZE,
                                         m_info.nVideoBytes, m_e.m_nSpeed.load(), m_host.IsWatermarkCheckOn());
        if (status == WATERMARK_TAMPERED)
            m_e.PlaybackCommand(LOCAL_CMD_PAUSE);
        if (status != LocalIntegrityCheck::kKeepStatus && m_display)
            m_display->SetWatermarkStatus(ch, status);
    }

    if (m_e.m_bResync.load())
        return Skip(); // a command came meanwhile: no audio, no wait
    if (m_e.m_nSpeed.load() == 1 && m_info.nAudioBytes > 0)
        Audio(Current());
    return Pace();
}

void CLocalPlayThread::Worker::Audio(LocalPlayItem* item)
{
    bool play;
    int block = 0;
    if (m_info.bMultiAudio) {
        const std::uint32_t mask = static_cast<std::uint16_t>(m_info.nAudioChannel);
        if (item)
            item->nAudioMask = static_cast<std::int32_t>(mask);
        const int channel = m_display ? m_display->GetSingleViewChannel(mask, &block) : -1;
        m_host.SetAudioChannel(channel);
        m_host.SetAudioBlock(block);
        play = channel >= 0;
    } else {
        if (item)
            item->nAudioMask = 0xFFFF;
        m_host.SetAudioChannel(m_info.nAudioChannel);
        play = m_display && m_display->IsSingleViewChannel(m_info.nAudioChannel, 0xFFFF);
        block = 0;
    }
    if (!play) {
        if (!m_host.IsAudioSuspended()) {
            m_e.StopAudio();
            m_host.SetAudioSuspended(true);
        }
        return;
    }
    if (m_host.IsAudioSuspended()) {
        m_e.StartAudio();
        m_host.SetAudioSuspended(false);
    }
    // The block must lie wholly inside the frame's audio part.
    const std::size_t blockBytes = m_info.nAudioBytes / AUDIO_BLOCKS_PER_FRAME;
    const std::size_t audioStart = FRAME_HEADER_SIZE + m_info.nVideoBytes;
    const std::size_t audioEnd = audioStart + m_info.nAudioBytes;
    if (block < 0 || block >= AUDIO_BLOCKS_PER_FRAME || blockBytes == 0)
        return;
    const std::size_t offset = kAudioBlockBase + m_info.nVideoBytes - AUDIO_BLOCK_SIZE * static_cast<std::size_t>(block);
    if (offset < audioStart || offset + blockBytes > audioEnd)
        return;
    std::shared_ptr<MediaConsumer> player;
    {
        std::lock_guard<std::mutex> lock(m_e.m_csAudio);
        player = m_e.m_pAudio;
    }
    if (player) {
        auto record = std::make_unique<MediaRecord>();
        record->data.assign(m_e.m_frameBuf.get() + offset, m_e.m_frameBuf.get() + offset + blockBytes);
        player->Feed(std::move(record));
        m_clock.Sleep(0);
    }
}

CLocalPlayThread::Worker::Step CLocalPlayThread::Worker::Pace()
{
    const std::int64_t t = std::int64_t(m_rec.Word(RecordHeader::kTime)) * 1000 + m_info.nMillis;
    const int s = m_e.m_nSpeed.load();
    const std::int64_t t0 = static_cast<std::int64_t>(m_clock.TickMs());
    if (s >= 1 && s <= 6)
        m_wait = (t - m_anchorTime) >> SpeedShift(s);
    else if (s >= -6 && s <= -2)
        m_wait = (m_anchorTime - t) >> SpeedShift(s);
    const int mode = m_e.m_nMode.load();
    if (mode == LOCAL_CMD_HALF_REVERSE)
        m_wait = (m_anchorTime - t) * 2;
    else if (mode == LOCAL_CMD_HALF_FORWARD)
        m_wait = (t - m_anchorTime) * 2;

    for (;;) {
        if (Stopped())
            return END;
        if (m_e.m_nSpeed.load() != s)
            return NEXT;
        const int m = m_e.m_nMode.load();
        if (m == LOCAL_CMD_STEP_BACK || m == LOCAL_CMD_PAUSE || m == LOCAL_CMD_STEP_FORWARD)
            return NEXT;
        if (static_cast<std::int64_t>(m_clock.TickMs()) - m_anchorTick >= m_wait)
            return NEXT;
        m_clock.Sleep(1);
        const std::int64_t now = static_cast<std::int64_t>(m_clock.TickMs());
        if (now > t0 + kMaxGapMs) {
            // A gap in the recording is cut to a few seconds.
            m_anchorTime = t;
            m_anchorTick = now;
            return NEXT;
        }
    }
}

// ---- seeking

CLocalPlayThread::Worker::Read CLocalPlayThread::Worker::SeekStep()
{
    int expected = LOCAL_SEEK_REQUESTED;
    m_e.m_nSeekState.compare_exchange_strong(expected, LOCAL_SEEK_SEEKING);
    m_e.m_bResync = 1;
    const std::uint32_t target = m_e.m_tSeekTarget.load();
    if (m_recordValid && m_rec.Word(RecordHeader::kTime) == target && IsValidVideoSize(m_info.nWidth, m_info.nHeight))
        return READ_OK;
    if (SeekItem())
        return READ_REOPEN; // the seek goes on in the new item's files
    if (SeekInItem(Current(), target))
        return READ_OK;
    // Nothing in the item can be read: give the seek up where playback is.
    m_e.m_nSeekState = LOCAL_SEEK_NONE;
    return READ_SKIP;
}

// Moves the current item towards the seek target; true when it changed.
bool CLocalPlayThread::Worker::SeekItem()
{
    const std::uint32_t target = m_e.m_tSeekTarget.load();
    LocalPlayItem* const start = Current();
    LocalPlayItem* item = start;
    if (!item)
        return false;
    while (item->tEnd < target && item->pNext)
        item = item->pNext;
    while (item->tStart > target && item->pPrev)
        item = item->pPrev;
    if (item == start)
        return false;
    m_host.GetPlaylist()->SetCurrent(item);
    return true;
}

// An index entry that names a readable record of the item with a frame of a
// valid picture size and a time.
bool CLocalPlayThread::Worker::UsableEntry(std::uint64_t entry, LocalPlayItem* item, std::uint64_t* vih,
                                            std::uint32_t* time)
{
    std::uint32_t off = 0;
    if (!m_set.ReadIndexEntry(entry, &off) || off < item->nFirstVih || off >= item->nEndVih)
        return false;
    if (ReadRecordAt(off) != READ_OK || m_rec.Word(RecordHeader::kTime) < 1)
        return false;
    *vih = off;
    *time = m_rec.Word(RecordHeader::kTime);
    return true;
}

// Finds the record of the target second through the segment's index: the
// first record of that second, or, when the second has none, the last one
// before it (the first one of the segment when the target lies before it).
bool CLocalPlayThread::Worker::SeekInItem(LocalPlayItem* item, std::uint32_t target)
{
    if (!item)
        return false;
    DownloadSegment seg;
    if (!m_set.ReadSegment(item->nSegment, &seg) || !m_set.IsEntryOffset(seg.firstEntry))
        return false;
    // The segment's entries end where another segment's begin.
    std::uint64_t endEntry = m_set.EntryAreaEnd();
    for (int k = 0, n = m_set.SegmentCount(); k < n; ++k) {
        DownloadSegment other;
        if (k != item->nSegment && m_set.ReadSegment(k, &other) && other.firstEntry > seg.firstEntry
            && other.firstEntry < endEntry)
            endEntry = other.firstEntry;
    }
    const std::uint64_t first = seg.firstEntry;
    const std::uint64_t last = endEntry - backupfile::kIndexEntrySize;
    if (endEntry < first + backupfile::kIndexEntrySize)
        return false;

    // One entry per second is only a first guess (seconds without frames have
    // none, a clock step back repeats some): clamped into the segment.
    std::uint64_t guess = first;
    if (target > seg.start)
        guess = first + std::uint64_t(target - seg.start) * backupfile::kIndexEntrySize;
    guess = std::min(guess, last);

    // Find a usable entry at or before the guess (or after it, when none is).
    std::uint64_t pos = guess, vih = 0;
    std::uint32_t time = 0;
    bool found = false;
    for (std::uint64_t p = guess + backupfile::kIndexEntrySize; p > first && !Stopped();) {
        p -= backupfile::kIndexEntrySize;
        if (UsableEntry(p, item, &vih, &time)) {
            pos = p;
            found = true;
            break;
        }
    }
    for (std::uint64_t p = guess + backupfile::kIndexEntrySize; !found && p <= last && !Stopped();
         p += backupfile::kIndexEntrySize) {
        if (UsableEntry(p, item, &vih, &time)) {
            pos = p;
            found = true;
        }
    }
    if (!found)
        return false;

    // Walk in one direction only, so the walk ends: back while the record
    // lies after the target, forward while the next one does not.
    if (time > target) {
        for (std::uint64_t p = pos; p > first && !Stopped();) {
            p -= backupfile::kIndexEntrySize;
            std::uint64_t v;
            std::uint32_t t;
            if (!UsableEntry(p, item, &v, &t))
                continue;
            pos = p;
            vih = v;
            time = t;
            if (t <= target)
                break;
        }
    } else if (time < target) {
        for (std::uint64_t p = pos + backupfile::kIndexEntrySize; p <= last && !Stopped();
             p += backupfile::kIndexEntrySize) {
            std::uint64_t v;
            std::uint32_t t;
            if (!UsableEntry(p, item, &v, &t))
                continue;
            if (t > target)
                break;
            pos = p;
            vih = v;
            time = t;
            if (t == target)
                break;
        }
    }
    if (Stopped() || ReadRecordAt(vih) != READ_OK)
        return false;
    m_vihPos = vih + kRecord; // playback goes on from the record found
    return true;
}
