#include "video/ChannelDecoder.h"

#include "video/DecoderDisplay.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The width shown in a title: the recorder's 352/704/176 are shown as the
// nominal 360/720/180.
int DisplayWidth(int width)
{
    switch (width) {
    case 352: return 360;
    case 704: return 720;
    case 176: return 180;
    default: return width;
    }
}

int IconStateFromMark(int mark)
{
    return mark == 2 ? 0 : mark == 1 ? 1 : -1;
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
        m_queue.Wake(); // an idle thread wakes and sees the stop flag
    while (m_dwThreadId != 0) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void CChannelDecoder::DecodeProc()
{
    DecoderDisplay* display = m_pOwner ? m_pOwner->GetDisplay() : nullptr;
    const DecoderFunctions* lib = m_pOwner ? m_pOwner->GetDecoderLibrary() : nullptr;

    // The output format follows the display's drawing path.
    std::memset(m_context, 0, sizeof m_context);
    SetContextWord(m_context, H264DEC_WORD_SETTING, 1);
    SetContextWord(m_context, H264DEC_WORD_FORMAT,
                   display && display->IsDirectDrawOn() ? H264DEC_FORMAT_YUV420 : H264DEC_FORMAT_RGB24);
    if (lib) {
        lib->Uninit(m_context);
        if (lib->Init(m_context) != 0)
            m_pOwner->ReportDecoderInitError(); // decoding is attempted anyway
    }

    Run(display, lib);

    if (lib && ContextWord(m_context, H264DEC_WORD_IN_USE) != 0)
        lib->Uninit(m_context);
    m_bStop = true;
    m_dwThreadId = 0;
}

void CChannelDecoder::Run(DecoderDisplay* display, const DecoderFunctions* lib)
{
    DecoderHost* host = m_pOwner;
    const int ch = m_nChannel;
    std::vector<unsigned char> frame(kFrameBufferBytes, 0);

    int charWidth = 10;
    int mode = 0;
    if (display) {
        int points = 0, weight = 0;
        char face[64] = {};
        display->GetFontInfo(&points, &weight, face);
        charWidth = int(points * 0.85);
        mode = display->GetDisplayMode();
        display->ClearDoubleClickReturn();
    }
    m_bWaitKey = true;

    std::int32_t lastSeq = 0;
    int lastW = 352, lastH = 240;
    bool keySeen = false;
    int lastResult = 0;
    int lastTileWidth = 0;
    std::string lastSource;
    bool captionReady = false;
    char caption[kCaptionBytes] = {};
    int speakerOffset = 157;
    const char* label = mode >= 1 && mode <= 3 ? m_szLabel[mode - 1] : "";

    while (!m_bStop) {
        int count = 0;
        std::unique_ptr<MediaRecord> rec = m_queue.PopWait(kIdleWait, &count);
        if (!rec)
            continue;
        if (m_bDiscard)
            continue; // freed unseen
        if (!host || !display)
            continue; // nothing to show a picture in

        const FrameInfo info = rec->info;
        const int kind = info.nPicKind;
        const int w = info.nWidth, h = info.nHeight;
        const std::uint32_t frameBytes = info.nFrameBytes;

        if (host->HasConnection() && host->IsLive()
            && (host->IsVideoLoss(ch) || host->IsCovertHidden(ch))) {
            keySeen = false;
            continue;
        }

        std::uint32_t time = 0;
        switch (mode) {
        case 1: time = rec->header.nTime; break;
        case 2: time = host->GetPlaybackClockTime(); break;
        case 3: time = host->GetLocalPlayClockTime(); break;
        default: break;
        }
        host->SetClockTime(time);
        display->SetChannelTime(ch, time);

        // A frame that does not fit the buffers, or does not carry what its
        // descriptor says, is never copied or decoded; what follows it needs a
        // new key picture.
        if (frameBytes <= FRAME_HEADER_SIZE || frameBytes > kFrameBufferBytes || frameBytes > rec->data.size()
            || w <= 0 || h <= 0 || w > H264DEC_MAX_WIDTH || h > H264DEC_MAX_HEIGHT) {
            keySeen = false;
            m_bWaitKey = true;
                        continue;
        }

        // Admission: a new stream or a new picture size waits for a key picture.
        bool admitted = false;
        if (info.nSequence != lastSeq) {
            lastSeq = info.nSequence;
            lastW = w;
            lastH = h;
            keySeen = false;
        } else if (w != lastW || h != lastH) {
            lastW = w;
            lastH = h;
            keySeen = false;
        } else if (keySeen) {
            std::memcpy(frame.data(), rec->data.data(), frameBytes);
            rec.reset();
            admitted = true;
        }
        if (!admitted) {
            if (kind != 1) {
                m_bWaitKey = true;
                                continue;
            }
            m_bWaitKey = false;
            std::memcpy(frame.data(), rec->data.data(), frameBytes);
            rec.reset();
            keySeen = true;
            std::lock_guard<std::mutex> tile(display->TileLock(ch));
            display->SetPictureSize(ch, w, h);
            if (display->IsDirectDrawOn())
                display->EnsureChannelSurface(ch, w, h);
            display->ClearPictureBuffer(ch);
        }
        rec.reset();

        // A long queue means this channel fell behind: skip to the next key picture.
        if (count > kSkipQueueLength)
            m_bWaitKey = true;
        bool decode = false;
        if (kind == 1) {
            m_bWaitKey = false;
            decode = true;
        } else if (kind == 0 || kind == 2) {
            decode = !m_bWaitKey;
        }
        if (!decode) {
                        continue;
        }

        try {
            unsigned char* picture = display->GetPictureBuffer(ch);
            if (!picture) {
                                continue;
            }
            bool drawn = false;
            {
                std::unique_lock<std::mutex> decodeLock(m_decodeLock);
                int result = lastResult;
                if (lib) {
                    SetContextWord(m_context, H264DEC_WORD_EXPECT_WIDTH, std::uint32_t(w));
                    SetContextWord(m_context, H264DEC_WORD_EXPECT_HEIGHT, std::uint32_t(h));
                    int callAgain = 0, resets = 0;
                    for (;;) {
                        {
                            // The library writes straight into the tile's
                            // picture, so the tile may not be drawn meanwhile.
                            std::lock_guard<std::mutex> tile(display->TileLock(ch));
                            result = lib->GetOneFrame(m_context, frame.data() + FRAME_HEADER_SIZE,
                                                      int(frameBytes - FRAME_HEADER_SIZE), picture);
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
                    lastResult = result;
                }
                drawn = result == H264DEC_PICTURE || result == H264DEC_PICTURE_ALT;
                if (drawn && !display->IsDirectDrawOn()) {
                    std::lock_guard<std::mutex> tile(display->TileLock(ch));
                    display->FlipRgbPicture(ch, w, h);
                    if ((h == 480 || h == 576) && host->GetDeinterlace(ch) == 0)
                        display->DoubleFieldLines(ch, w, h, 1, 0);
                }
            }
            if (!drawn) {
                                continue;
            }

            // Title and status line.
            int tile[2] = {0, 0};
            display->GetTileSize(tile, ch);
            std::string source = host->GetCameraName(ch);
            if (source.empty()) {
                if (mode == 1)
                    source = host->HasConnection() ? host->GetCameraTitle(ch) : std::string();
                else if (mode == 2 || mode == 3) {
                    char title[sizeof info.szTitle + 1];
                    CopyBoundedText(title, sizeof title, info.szTitle, sizeof info.szTitle);
                    source = title;
                }
            }
            if (!captionReady || source != lastSource || tile[0] != lastTileWidth) {
                lastSource = source;
                lastTileWidth = tile[0];
                CopyText(caption, sizeof caption, source);
                display->FitCaption(ch, tile[0], caption, sizeof caption);
                caption[sizeof caption - 1] = '\0';
                captionReady = true;
            }
            int overlay = 0;
            display->GetOverlayMode(&overlay);
            char title[kCaptionBytes + 32];
            if (overlay == 0)
                std::snprintf(title, sizeof title, "%s %dx%d", caption, DisplayWidth(w), h);
            else if (overlay == 1)
                std::snprintf(title, sizeof title, "%s", caption);
            else
                title[0] = '\0';
            char status[kLabelBytes + 32];
            std::snprintf(status, sizeof status, "%s  %02d", label, display->GetFps(ch));

            display->CountFrame(ch);
            const int titleLen = int(std::strlen(title)), statusLen = int(std::strlen(status));
            display->SetTileTexts(ch, title, status, titleLen, statusLen, platform::RGB(0, 255, 0),
                                  platform::RGB(0, 255, 255));
            const int textWidth = statusLen * charWidth;
            display->SetSpeedIconPlace(ch, textWidth + 5, 0);
            display->SetWatermarkIconPlace(ch, textWidth + 80, 0);

            // Speaker icon.
            speakerOffset = textWidth + 40;
            if (mode == 1 && host->HasConnection()) {
                const int state = host->GetAudioMask() != 0 ? IconStateFromMark(host->GetAudioMarkAll(1, ch)) : -1;
                display->SetAudioIcon(ch, state, speakerOffset, 0);
            } else if (mode == 2 && host->HasConnection()) {
                const bool playing = host->GetAudioMask() != 0 && host->GetPlayState() == 3 && host->GetPlaySpeed() == 1;
                display->SetAudioIcon(ch, playing ? IconStateFromMark(host->GetAudioMarkAll(2, ch)) : -1,
                                      speakerOffset, 0);
            } else if (mode == 3 && host->HasLocalPlayback()) {
                const bool playing = host->GetLocalPlayMode() == 3 && host->GetLocalPlaySpeed() == 1;
                display->SetAudioIcon(ch, playing ? IconStateFromMark(host->GetAudioMarkAll(3, ch)) : -1,
                                      speakerOffset, 0);
            }

            {
                std::lock_guard<std::mutex> tileLock(display->TileLock(ch));
                display->SetPictureSize(ch, w, h);
                display->MarkChannelDrawn(ch);
                display->DrawChannel(ch);
            }
                    } catch (...) {
            // A failure with one picture must not end the channel: the locks
            // are released by their guards and the next record is taken.
                    }
    }

    if (display)
        display->SetAudioIcon(ch, -1, speakerOffset, 0);
}
