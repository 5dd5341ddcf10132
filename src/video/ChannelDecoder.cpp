#include "video/ChannelDecoder.h"

#include "platform/ThreadId.h"
#include "platform/ThreadSlice.h"
#include "video/DecoderLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<std::uint32_t> g_nextThreadId{1};

std::uint32_t NewThreadId()
{
    std::uint32_t id = g_nextThreadId.fetch_add(1);
    if (id == 0) // never hand out 0: it means "not running"
        id = g_nextThreadId.fetch_add(1);
    return id;
}

void SetContextWord(unsigned char* ctx, int index, std::uint32_t value)
{
    std::memcpy(ctx + 4 * index, &value, 4);
}

std::uint32_t ContextWord(const unsigned char* ctx, int index)
{
    std::uint32_t value;
    std::memcpy(&value, ctx + 4 * index, 4);
    return value;
}

void CopyText(char* dst, std::size_t dstSize, const std::string& src)
{
    CopyBoundedText(dst, dstSize, src.data(), src.size());
}

// Speaker icon state from the main window's audio mark (2 heard, 1 carried).
int IconStateFromMark(int mark)
{
    return mark == 2 ? AUDIO_ICON_HEARD : mark == 1 ? AUDIO_ICON_CARRIED : AUDIO_ICON_NONE;
}

// A frame that does not fit the buffers, or does not carry what its
// descriptor says, is never copied or decoded.
bool FitsBuffers(const MediaRecord& rec)
{
    const FrameInfo& info = rec.info;
    const std::uint32_t bytes = info.nFrameBytes;
    return bytes > FRAME_HEADER_SIZE && bytes <= CChannelDecoder::kFrameBufferBytes && bytes <= rec.data.size()
        && info.nWidth > 0 && info.nHeight > 0 && info.nWidth <= H264DEC_MAX_WIDTH
        && info.nHeight <= H264DEC_MAX_HEIGHT;
}

} // namespace

CChannelDecoder::CChannelDecoder(DecoderHost* owner, int channel)
    : m_pOwner(owner), m_nChannel(channel < 0 ? 0 : channel > 15 ? 15 : channel)
{
    for (int i = 0; i < 3; ++i)
        if (m_pOwner)
            CopyText(m_szLabel[i], kLabelBytes, m_pOwner->LoadResString(kLabelIds[i]));
    m_dwThreadId = NewThreadId();
    m_thread = std::thread([this] { DecodeProc(); });
}

CChannelDecoder::~CChannelDecoder()
{
    m_bStop = true;
    m_queue.Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_queue.Clear();
}

void CChannelDecoder::SetStop()
{
    m_bStop = true;
    m_queue.Wake(); // an idle thread wakes and sees the stop flag
}

bool CChannelDecoder::Feed(std::unique_ptr<MediaRecord> record)
{
    if (!record || m_bDiscard || m_bDestroyed)
        return false;
    DecoderDisplay* display = m_pOwner ? m_pOwner->GetDisplay() : nullptr;
    // This decoder's first record, or one of a new sequence (live view asked
    // for anew, a playback sought), starts a stream.
    const bool newStream = !m_bFedAny || record->info.nSequence != m_nFedSequence;
    m_bFedAny = true;
    m_nFedSequence = record->info.nSequence;
    record->arrival = display ? display->NoteArrival(m_nChannel, record->backlog, newStream) : 0;
    m_queue.Push(std::move(record));
    return true;
}

void CChannelDecoder::DestroyWindow()
{
    m_bStop = true;
    m_bDestroyed = true;
    m_queue.Clear();
    m_queue.Wake(); // an idle thread wakes and sees the stop flag
}

bool CChannelDecoder::WaitForThreadEnd(std::chrono::milliseconds cap)
{
    const auto until = std::chrono::steady_clock::now() + cap;
    if (m_bStop)
        m_queue.Wake();
    while (m_dwThreadId != 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void CChannelDecoder::DecodeProc()
{
    char name[16];
    std::snprintf(name, sizeof name, "kelm-dec%d", m_nChannel);
    platform::SetCurrentThreadName(name);
    platform::AskThreadSlice(platform::SliceRole::Decoder); // a short slice only where its role is on
    DecoderDisplay* display = m_pOwner ? m_pOwner->GetDisplay() : nullptr;
    const DecoderFunctions* lib = m_pOwner ? m_pOwner->GetDecoderLibrary() : nullptr;

    // The output format follows the display's drawing path. (A library that
    // hands out its pictures hands them out planar on either path: the RGB
    // path then turns into RGB only what its tile shows, at the tile's size.)
    std::memset(m_context, 0, sizeof m_context);
    SetContextWord(m_context, H264DEC_WORD_SETTING, 1);
    SetContextWord(m_context, H264DEC_WORD_FORMAT,
                   display && display->GetPictureKind() == PictureKind::Yuv ? H264DEC_FORMAT_YUV420
                                                                            : H264DEC_FORMAT_RGB24);
    if (lib) {
        lib->Uninit(m_context);
        if (lib->Init(m_context) != 0)
            m_pOwner->ReportDecoderInitError(); // decoding is attempted anyway
    } else if (m_pOwner) {
        // Without the library no picture can ever come: the operator is told,
        // rather than shown empty tiles that look like a live stream.
        m_pOwner->ReportDecoderInitError();
    }

    Run(display, lib);

    if (lib && ContextWord(m_context, H264DEC_WORD_IN_USE) != 0)
        lib->Uninit(m_context);
    m_bStop = true;
    m_dwThreadId = 0;
}

void CChannelDecoder::Run(DecoderDisplay* display, const DecoderFunctions* lib)
{
    StreamState st;
    if (display)
        StartStreamState(*display, st);
    m_bWaitKey = true;

    while (!m_bStop) {
        int count = 0;
        std::unique_ptr<MediaRecord> rec = WaitForRecord(&count);
        if (!rec)
            continue;
        // A discarded record is given back unseen, as is one with no
        // display to show its picture in.
        if (!m_bDiscard && m_pOwner && display)
            Handle(st, *rec, count, *display, lib);
        m_records.Give(std::move(rec));
        m_nHandled.fetch_add(1);
    }

    if (display)
        display->EndStream(m_nChannel);
}

void CChannelDecoder::Handle(StreamState& st, const MediaRecord& rec, int count, DecoderDisplay& display,
                             const DecoderFunctions* lib)
{
    if (!Admit(st, rec, count, display))
        return;
    try {
        if (!Decode(st, rec, display, lib))
            return;
        if (KeepHidden(st, display)) {
            // Decoded for the references of the pictures behind it, which
            // are newer: not shown.
            st.frame.Reset();
            return;
        }
        BuildTileStatus(st, rec);
        Present(st, display);
    } catch (...) {
        // A failure with one picture must not end the channel: the locks
        // are released by their guards and the next record is taken.
    }
}

void CChannelDecoder::StartStreamState(DecoderDisplay& display, StreamState& st)
{
    st.mode = display.GetDisplayMode();
    st.kind = display.GetPictureKind();
    st.label = st.mode >= DISPLAY_LIVE && st.mode <= DISPLAY_LOCAL_PLAY ? m_szLabel[st.mode - 1] : "";
    display.ClearDoubleClickReturn();
}

std::unique_ptr<MediaRecord> CChannelDecoder::WaitForRecord(int* count)
{
    return m_queue.PopWait(kIdleWait, count);
}

// Whether the record is decoded: the channel filter, the stream's admission
// (a key picture first) and the queue policy.
bool CChannelDecoder::Admit(StreamState& st, const MediaRecord& rec, int count, DecoderDisplay& display)
{
    if (count <= WorkQueue::kFixedEntries + 1)
        st.starting = false; // nothing waits behind this record: the stream has caught up
    if (!PassChannelFilter(st, rec, display))
        return false;
    if (!FitsBuffers(rec)) {
        // What follows a refused frame needs a new key picture.
        st.keySeen = false;
        m_bWaitKey = true;
        return false;
    }
    // Behind the present with a key picture waiting: everything before it
    // is dropped (the key picture needs none of it), key pictures included.
    const int waiting = count - WorkQueue::kFixedEntries - 1;
    if (waiting > (st.catchingUp ? kShowBehind : ShowBehind(st, display))
        && m_queue.AnyEntry([](const MediaRecord& r) { return r.info.nPicKind == 1 && FitsBuffers(r); })) {
        m_bWaitKey = true;
        st.catchingUp = true;
        return false;
    }
    if (!AdmitStream(st, rec.info, display))
        return false;
    // A long queue means this channel fell behind: skip to the next key
    // picture. What queued up behind a stream's first pictures is caught up.
    if (count > (st.starting ? kStartSkipQueueLength : kSkipQueueLength)) {
        m_bWaitKey = true;
        st.starting = false;
    }
    switch (rec.info.nPicKind) {
    case 1:
        m_bWaitKey = false;
        return true;
    case 0:
    case 2:
        return !m_bWaitKey;
    default:
        return false;
    }
}

int CChannelDecoder::ShowBehind(const StreamState& st, DecoderDisplay& display) const
{
    if (st.mode != DISPLAY_LIVE)
        return kShowBehind;
    // One below what the display paints behind the newest at this rate.
    const std::uint64_t paintable = display.PaintBehindLimit(m_nChannel);
    return int(std::clamp<std::uint64_t>(paintable, kShowBehind + 1, kStaleShowBehind + 1)) - 1;
}

bool CChannelDecoder::KeepHidden(StreamState& st, DecoderDisplay& display) const
{
    const int behind = m_queue.GetCount() - WorkQueue::kFixedEntries;
    const auto now = std::chrono::steady_clock::now();
    const int limit = ShowBehind(st, display);
    // Pictures decoded unshown for kHiddenLimit: one a little behind is shown
    // (live view: no further behind than the display paints at this rate).
    const int staleLimit = st.mode == DISPLAY_LIVE ? limit : kStaleShowBehind;
    const bool caughtUp = behind <= kShowBehind;
    const bool show = caughtUp || (!st.catchingUp && behind <= limit)
                      || (behind <= staleLimit && st.hiddenSince && now - *st.hiddenSince >= m_hiddenLimit);
    if (caughtUp)
        st.catchingUp = false;
    else if (!show)
        st.catchingUp = true;
    if (show)
        st.hiddenSince.reset();
    else if (!st.hiddenSince)
        st.hiddenSince = now;
    return !show;
}

// Reads the program's state for this record; drops the records of channels
// that may not be shown during live view and sets the time of the picture.
bool CChannelDecoder::PassChannelFilter(StreamState& st, const MediaRecord& rec, DecoderDisplay& display)
{
    DecoderSnapshot& host = st.host;
    m_pOwner->GetDecoderSnapshot(m_nChannel, st.mode, host);
    if (host.hasConnection && host.live && (host.videoLoss || host.covertHidden)) {
        st.keySeen = false;
        return false;
    }
    std::uint32_t time = 0;
    switch (st.mode) {
    case DISPLAY_LIVE: time = rec.header.nTime; break;
    case DISPLAY_REMOTE_PLAY: time = host.playbackClockTime; break;
    case DISPLAY_LOCAL_PLAY: time = host.localPlayClockTime; break;
    default: break;
    }
    m_pOwner->SetClockTime(time);
    display.SetChannelTime(m_nChannel, time);
    return true;
}

// A new stream (sequence value) or a new picture size waits for a key
// picture, which starts the stream on the display.
bool CChannelDecoder::AdmitStream(StreamState& st, const FrameInfo& info, DecoderDisplay& display)
{
    const int w = info.nWidth, h = info.nHeight;
    if (info.nSequence != st.lastSeq) {
        st.lastSeq = info.nSequence;
        st.lastWidth = w;
        st.lastHeight = h;
        st.keySeen = false;
    } else if (w != st.lastWidth || h != st.lastHeight) {
        st.lastWidth = w;
        st.lastHeight = h;
        st.keySeen = false;
    } else if (st.keySeen) {
        return true;
    }
    if (info.nPicKind != 1) {
        m_bWaitKey = true;
        return false;
    }
    m_bWaitKey = false;
    st.keySeen = true;
    st.starting = true;
    display.StartStream(m_nChannel, w, h);
    return true;
}

// Has the library decode the frame: into the channel's buffer, or, with a
// library that offers it, into a picture it hands out (no copy). True when a
// picture came out (or, without a library, when the last answer stands for
// one).
bool CChannelDecoder::Decode(StreamState& st, const MediaRecord& rec, DecoderDisplay& display,
                             const DecoderFunctions* lib)
{
    unsigned char* picture = display.GetPictureBuffer(m_nChannel);
    if (!picture)
        return false;
    std::unique_lock<std::mutex> decodeLock(m_decodeLock);
    if (!lib)
        return st.lastResult == H264DEC_PICTURE || st.lastResult == H264DEC_PICTURE_ALT;
    SetContextWord(m_context, H264DEC_WORD_EXPECT_WIDTH, rec.info.nWidth);
    SetContextWord(m_context, H264DEC_WORD_EXPECT_HEIGHT, rec.info.nHeight);
    const unsigned char* data = rec.data.data() + FRAME_HEADER_SIZE;
    const int length = int(rec.info.nFrameBytes - FRAME_HEADER_SIZE);
    const bool handedOut = lib->HasFrameRef();
    int result = 0;
    int callAgain = 0, resets = 0;
    for (;;) {
        if (handedOut) {
            H264DecFrame frame{};
            result = lib->GetOneFrameRef(m_context, data, length, &frame);
            if (frame.handle)
                st.frame = CDecodedFrame(frame, *lib);
        } else {
            // The display scales from this buffer on its own thread too.
            std::lock_guard<std::mutex> pictureLock(display.PictureLock(m_nChannel));
            result = lib->GetOneFrame(m_context, data, length, picture);
        }
        if (result == H264DEC_CALL_AGAIN && callAgain < kMaxCallAgain && !m_bStop) {
            ++callAgain;
            decodeLock.unlock();
            std::this_thread::yield();
            decodeLock.lock();
            continue;
        }
        if (result == H264DEC_RESET && resets < kMaxResets && !m_bStop) {
            ++resets;
            lib->Uninit(m_context);
            lib->Init(m_context);
            continue;
        }
        break;
    }
    st.lastResult = result;
    const bool got = result == H264DEC_PICTURE || result == H264DEC_PICTURE_ALT;
    if (!got)
        st.frame.Reset();
    if (result == H264DEC_REFUSED)
        display.SetPictureRefused(m_nChannel, true);
    return got;
}

// The tile's texts and icons for this picture: the caption's source, the
// status label, the field choice and the speaker icon.
void CChannelDecoder::BuildTileStatus(StreamState& st, const MediaRecord& rec)
{
    const DecoderSnapshot& host = st.host;
    TileUpdate& u = st.update;
    u.width = rec.info.nWidth;
    u.height = rec.info.nHeight;
    u.fields = FieldShowFor(st.kind, u.height, host.deinterlace);
    u.label = st.label;
    u.titleColour = platform::RGB(0, 255, 0);
    u.statusColour = platform::RGB(0, 255, 255);
    u.arrival = st.mode == DISPLAY_LIVE ? rec.arrival : 0;

    // Caption: the local camera name; else the recorder's camera title in
    // live view, the record's channel title in playback.
    if (!host.cameraName.empty()) {
        u.caption = host.cameraName;
    } else if (st.mode == DISPLAY_LIVE) {
        if (host.hasConnection)
            u.caption = host.cameraTitle;
        else
            u.caption.clear();
    } else if (st.mode == DISPLAY_REMOTE_PLAY || st.mode == DISPLAY_LOCAL_PLAY) {
        char title[sizeof rec.info.szTitle + 1];
        CopyBoundedText(title, sizeof title, rec.info.szTitle, sizeof rec.info.szTitle);
        u.caption = title;
    } else {
        u.caption.clear();
    }

    // Speaker icon: left as it is without the connection or engine it reads.
    u.audioIcon = AUDIO_ICON_KEEP;
    if (st.mode == DISPLAY_LIVE && host.hasConnection) {
        u.audioIcon = host.audioMask != 0 ? IconStateFromMark(host.audioMark) : AUDIO_ICON_NONE;
    } else if (st.mode == DISPLAY_REMOTE_PLAY && host.hasConnection) {
        const bool playing = host.audioMask != 0 && host.playState == 3 && host.playSpeed == 1;
        u.audioIcon = playing ? IconStateFromMark(host.audioMark) : AUDIO_ICON_NONE;
    } else if (st.mode == DISPLAY_LOCAL_PLAY && host.hasLocalPlayback) {
        const bool playing = host.localPlayMode == 3 && host.localPlaySpeed == 1;
        u.audioIcon = playing ? IconStateFromMark(host.audioMark) : AUDIO_ICON_NONE;
    }
}

void CChannelDecoder::Present(StreamState& st, DecoderDisplay& display)
{
    if (st.update.arrival != 0)
        display.WaitForPaint(m_nChannel, st.update.arrival, kPaintWait);
    display.UpdateTile(m_nChannel, st.update, std::move(st.frame));
}
