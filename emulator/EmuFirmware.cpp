// Firmware upload: FW_UPDATE_REQ names the image (accepted, or refused on
// demand), FW_DATA chunks are gathered until the one marked last, then
// FW_DATA_RX_DONE; writing takes a while, then FW_UPDATE_DONE, and the next
// login reports the new version. Receiving or writing fails on demand, and a
// write can be cut off with the uploader's connection.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

#include <condition_variable>
#include <cstring>

namespace emu {

namespace {

// Emulates a firmware upload from request to write. OnFwUpdate checks the request, records the
// image's version, index and name in the shared FirmwareState, and can then block reading.
// OnFwData appends chunks until the last one and saves only a complete image. It then starts one
// writer thread that answers the uploader after writeMs, or cuts its connection instead. The Fail,
// Cut, Hold and SetFirmwareWriteMs setters arm these behaviours under m_stateLock. StopFirmware
// ends a hold or a write and joins the writer.
constexpr std::size_t kRequestSize = 56;
constexpr std::size_t kImageLimit = std::size_t(64) << 20; // a recorder's flash holds no more
constexpr std::uint32_t kReasonBadImage = 18;

// The login reply's entry of a component index in the client's order
// (the client keeps reply entries 0, 2, 5, 3, 4 as 0, 3, 4, 5, 6).
int ReplyEntryOf(int index)
{
    // Indices 1, 2 and any others give -1, so writing such an image changes no reported version;
    // for example, index 4 updates reply entry 5.
    switch (index) {
    case 0: return 0;
    case 3: return 2;
    case 4: return 5;
    case 5: return 3;
    case 6: return 4;
    default: return -1;
    }
}

} // namespace

std::vector<FirmwareComponent> DefaultFirmware()
{
    const std::uint32_t built = 1600000000u; // 2020-09-13
    return {{"Boot-K1000", built},   {"Loader", built},     {"Kernel", built},
            {"Application", built},  {"FrontPanel", built}, {"FileSystem", built}};
}

// Every field is read and written under m_stateLock; wake is the condition that both the hold and
// the writer thread wait on with that lock.
struct RecorderEmulator::FirmwareState {
    std::vector<FirmwareComponent> components;
    int writeMs = 0;

    // The image being received.
    bool receiving = false;
    bool dropping = false; // its receipt failed: the rest of it is read and dropped
    int chunks = 0;
    ReceivedFirmwareImage current;

    std::vector<ReceivedFirmwareImage> images;
    std::uint32_t writeFailReason = 0;
    // The times counters drop by one on each write they affect, so the failure or cut repeats
    // exactly that many times.
    int writeFailTimes = 0;
    FirmwareCut cutHow = FirmwareCut::Kill;
    std::int32_t cutByeReason = 0;
    int cutTimes = 0;
    std::uint32_t receiveFailReason = 0;
    // -1 means off; it is reset to -1 once it fires, so a receive failure happens only once per
    // arming.
    int receiveFailAfter = -1;

    // Reading stops after the next acceptance until released.
    bool holdAfterAck = false;
    bool holding = false;

    // Writing: one image at a time, on its own thread.
    std::thread writer;
    std::condition_variable wake;
    bool stop = false;
};

void RecorderEmulator::RegisterFirmware()
{
    m_fw = std::make_shared<FirmwareState>();
    m_fw->components = m_config.firmware;
    // At most 20 components are kept.
    if (m_fw->components.size() > 20)
        m_fw->components.resize(20);
    m_fw->writeMs = m_config.firmwareWriteMs;
    static const HandlerEntry kTable[] = {
        {kFwUpdateReq, &RecorderEmulator::OnFwUpdate},
        {kFwData, &RecorderEmulator::OnFwData},
    };
    AddHandlers(kTable);
}

std::vector<ReceivedFirmwareImage> RecorderEmulator::ReceivedFirmware() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_fw->images;
}

std::vector<FirmwareComponent> RecorderEmulator::FirmwareComponents() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_fw->components;
}

void RecorderEmulator::FailFirmwareWrite(std::uint32_t reason, int times)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_fw->writeFailReason = reason;
    m_fw->writeFailTimes = times;
}

void RecorderEmulator::FailFirmwareReceive(std::uint32_t reason, int chunks)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_fw->receiveFailReason = reason;
    m_fw->receiveFailAfter = chunks;
}

void RecorderEmulator::CutFirmwareWrite(FirmwareCut how, std::int32_t byeReason, int times)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_fw->cutHow = how;
    m_fw->cutByeReason = byeReason;
    m_fw->cutTimes = times;
}

void RecorderEmulator::SetFirmwareWriteMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_fw->writeMs = ms;
}

void RecorderEmulator::HoldAfterFirmwareAck()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_fw->holdAfterAck = true;
}

void RecorderEmulator::ReleaseFirmwareHold()
{
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_fw->holdAfterAck = false;
        m_fw->holding = false;
    }
    // Notified after the lock is released, so the woken hold can take it at once.
    m_fw->wake.notify_all();
}

void RecorderEmulator::StopFirmware()
{
    std::thread writer;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_fw->stop = true;
        // The writer is taken out under the lock but joined outside it, because the writer thread
        // itself locks m_stateLock and would never finish if the join held it.
        writer.swap(m_fw->writer);
    }
    m_fw->wake.notify_all();
    if (writer.joinable())
        writer.join();
}

bool RecorderEmulator::OnFwUpdate(Session& s, const ReceivedMessage& m)
{
    // A request of the wrong size is refused without touching any image already in progress.
    if (m.PayloadSize() != kRequestSize) {
        std::uint8_t reason[4];
        PutBe32(reason, kReasonBadImage);
        SendTo(s, kFwUpdateNack, reason, sizeof reason);
        return true;
    }
    const std::uint8_t* p = m.Payload();
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        FirmwareState& fw = *m_fw;
        fw.receiving = true;
        fw.dropping = false;
        fw.chunks = 0;
        // The request carries a big-endian version at byte 4, the component index at byte 16 and a
        // 32-byte name from byte 21.
        fw.current = ReceivedFirmwareImage();
        fw.current.version = GetBe32(p + 4);
        fw.current.index = p[16];
        fw.current.name = FieldText(p + 21, 32);
    }
    SendTo(s, kFwUpdateAck, nullptr, 0);
    std::unique_lock<std::mutex> lock(m_stateLock);
    FirmwareState& fw = *m_fw;
    // The ack goes out first, so the client sees the acceptance before this handler blocks. The
    // hold is one-shot, and only ReleaseFirmwareHold or StopFirmware ends it.
    if (fw.holdAfterAck) {
        fw.holdAfterAck = false;
        fw.holding = true;
        fw.wake.wait(lock, [&] { return !fw.holding || fw.stop; });
    }
    return true;
}

bool RecorderEmulator::OnFwData(Session& s, const ReceivedMessage& m)
{
    const bool last = (m.words[1] & kLastFragment) != 0;
    std::uint32_t failReason = 0;
    ReceivedFirmwareImage whole;
    bool complete = false;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        FirmwareState& fw = *m_fw;
        if (!fw.receiving)
            return true; // no image announced: nothing to gather it into
        // Once dropping, chunks are neither counted nor stored, but the last one still ends the
        // receipt.
        if (!fw.dropping) {
            ++fw.chunks;
            fw.current.data.insert(fw.current.data.end(), m.Payload(), m.Payload() + m.PayloadSize());
            // With receiveFailAfter 3, the third stored chunk fails the receipt.
            if (fw.receiveFailAfter >= 0 && fw.chunks >= fw.receiveFailAfter) {
                failReason = fw.receiveFailReason;
                fw.receiveFailAfter = -1;
            } else if (fw.current.data.size() > kImageLimit) {
                failReason = kReasonBadImage;
            }
            if (failReason != 0)
                fw.dropping = true;
        }
        if (last) {
            fw.receiving = false;
            complete = !fw.dropping;
            if (complete) {
                whole = fw.current;
                fw.images.push_back(fw.current);
            }
        }
    }
    // RX_FAIL is sent once, for the chunk that failed; the chunks after it get no answer.
    if (failReason != 0) {
        std::uint8_t reason[4];
        PutBe32(reason, failReason);
        SendTo(s, kFwDataRxFail, reason, sizeof reason);
        return true;
    }
    if (!complete)
        return true;
    SendTo(s, kFwDataRxDone, nullptr, 0);

    // Writing: the answer comes later, so the client shows the recorder at work.
    std::thread previous;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        // A previous write is finished before the next one starts, so at most one writer thread
        // runs.
        previous.swap(m_fw->writer);
    }
    if (previous.joinable())
        previous.join();
    // The thread's shared pointer keeps the session alive until the write answers.
    std::shared_ptr<Session> session = s.shared_from_this(); // the uploader hears how the write went
    std::lock_guard<std::mutex> lock(m_stateLock);
    // After StopFirmware, no new write starts.
    if (m_fw->stop)
        return true;
    // Started while this handler holds the lock, the thread's first lock waits until the handler
    // returns.
    m_fw->writer = std::thread([this, session, image = std::move(whole)] {
        std::uint32_t failReason = 0;
        {
            std::unique_lock<std::mutex> lock(m_stateLock);
            FirmwareState& fw = *m_fw;
            const bool cut = fw.cutTimes > 0;
            // A cut comes at half the write time: with writeMs 4000, the connection ends after
            // 2000 ms.
            const int waitMs = cut ? fw.writeMs / 2 : fw.writeMs;
            // The predicate returns true only when stop is set; the thread then exits without
            // answering.
            if (fw.wake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return fw.stop; }))
                return;
            if (cut) {
                // Halfway through the write the connection ends; the image is not written.
                --fw.cutTimes;
                const FirmwareCut how = fw.cutHow;
                const std::int32_t reason = fw.cutByeReason;
                // The lock is dropped before KillSession or SayGoodbyeTo, which take the session's
                // send lock.
                lock.unlock();
                if (how == FirmwareCut::Kill)
                    KillSession(*session);
                else
                    SayGoodbyeTo(*session, reason);
                return;
            }
            // A failed write leaves every version as it was; a successful one updates the
            // component the next login reports.
            if (fw.writeFailTimes > 0) {
                --fw.writeFailTimes;
                failReason = fw.writeFailReason;
            } else {
                // For example, an image with index 3 updates reply entry 2.
                const int entry = ReplyEntryOf(image.index);
                if (entry >= 0 && std::size_t(entry) < fw.components.size())
                    fw.components[std::size_t(entry)].version = image.version;
            }
        }
        if (!session)
            return;
        if (failReason != 0) {
            std::uint8_t reason[4];
            PutBe32(reason, failReason);
            SendTo(*session, kFwUpdateFail, reason, sizeof reason);
        } else {
            SendTo(*session, kFwUpdateDone, nullptr, 0);
        }
    });
    return true;
}

} // namespace emu
