/*
 * Builds the byte answers for the recorder's log and status requests. Entry lays out one
 * fixed-size record in place, and Rng gives repeatable numbers seeded from the archive's first
 * day. BuildLogAnswer gathers daily routine entries, one-off entries of the other kinds, the
 * detailed operation entries from AddSettingChanges and the archive's newest events. It then sorts
 * them by time, drops those after now, trims or pads the list to the requested length, and numbers
 * the entries from 1 while copying them out. BuildStatusAnswer fills a fixed status block from the
 * channel count alone.
 */
#include "EmuLog.h"

#include "EmuWire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {

namespace {

// Kinds go at offset 8 as single bits; the sub-kind at offset 12 is also one bit, 1 << subKind.
constexpr std::uint32_t kPower = 0x01, kRecord = 0x02, kOperation = 0x04, kClient = 0x08, kEvent = 0x10;

// One entry before it is numbered: the 200 bytes with the number left 0.
struct Entry {
    // Layout: the number at 0, filled only at output time, then the size, kind, sub-kind mask,
    // time and channel at 4 to 20. The text is at 24 to 87, details follow from 88, and the user
    // is at 152 to 183.
    std::uint8_t bytes[kLogRecordBytes] = {};

    Entry(std::uint32_t kind, int subKind, std::uint32_t time, std::uint32_t channel, const std::string& user,
          const char* text = "")
    {
        PutBe32(bytes + 4, kLogRecordBytes);
        PutBe32(bytes + 8, kind);
        PutBe32(bytes + 12, 1u << subKind);
        PutBe32(bytes + 16, time);
        PutBe32(bytes + 20, channel);
        // snprintf cuts text to 63 characters and always ends it with a NUL, so it never runs into
        // the detail area at 88.
        std::snprintf(reinterpret_cast<char*>(bytes + 24), 64, "%s", text); // values may follow at 88
        std::snprintf(reinterpret_cast<char*>(bytes + 152), 32, "%s", user.c_str());
    }
    std::uint32_t Time() const { return GetBe32(bytes + 16); }
    void Set(int offset, std::initializer_list<std::uint8_t> values)
    {
        for (std::uint8_t v : values)
            bytes[offset++] = v;
    }
    void SetName(int offset, const char* name) { std::snprintf(reinterpret_cast<char*>(bytes + offset), 32, "%s", name); }
};

// A small deterministic generator, so one archive gives one log.
struct Rng {
    std::uint64_t state;
    std::uint32_t Next(std::uint32_t bound)
    {
        // A 64-bit linear congruential step; the top 31 bits (state >> 33) are taken modulo bound,
        // and a bound of 0 gives 0 rather than dividing by zero.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return bound ? std::uint32_t(state >> 33) % bound : 0;
    }
};

// The operation entries that carry details, from `t` on, a few minutes apart.
void AddSettingChanges(std::vector<Entry>& log, std::uint32_t t, const std::string& user, int channels)
{
    // Each call moves t on by 180 seconds and returns the new value, so the first entry is at t +
    // 180 and each one after it is three minutes later.
    const auto next = [&t] { return t += 180; };
    Entry groups(kOperation, 4, next(), 0, user);
    groups.Set(184, {0x05, 0x12, 0x81, 0x03, 0x11});
    log.push_back(groups);

    Entry archive(kOperation, 9, next(), 0, user, "Backup to DVD");
    archive.Set(184, {5, 1, 0x05, channels > 8 ? std::uint8_t(0x80) : std::uint8_t(0)});
    // t already holds this entry's time, so these two times are two hours and one hour before it.
    PutBe32(archive.bytes + 192, t - 7200);
    PutBe32(archive.bytes + 196, t - 3600);
    log.push_back(archive);

    Entry name(kOperation, 13, next(), 3, user);
    name.SetName(88, "Gate");
    name.SetName(120, "Front Gate");
    log.push_back(name);

    Entry setting(kOperation, 14, next(), 0, user);
    setting.Set(88, {1, 5, 0, 0, 0, 3, 4, 5, 0, 1, 2, 3, 5});
    setting.Set(120, {0, 10, 2, 1, 1, 7, 4, 6, 2, 1, 2, 3, 10});
    log.push_back(setting);

    Entry schedule(kOperation, 15, next(), 0, user);
    for (int i = 0; i < 21; ++i) {
        schedule.bytes[88 + i] = std::uint8_t(i % 3 == 0 ? 0xFF : 0x00); // earlier: a few whole hours
        schedule.bytes[120 + i] = std::uint8_t(i < 7 ? 0xFF : 0x0F);     // later: every night
    }
    log.push_back(schedule);

    Entry kinds(kOperation, 16, next(), 0, user);
    kinds.Set(88, {0, 1, 2, 3, 4});
    kinds.Set(120, {0, 2, 2, 5, 1});
    log.push_back(kinds);

    // A camera's record settings: mode 2 with changed motion cells, mode 1,
    // mode 5 and the motion rectangle.
    Entry motion(kOperation, 17, next(), 2, user);
    motion.Set(88, {2, 0, 15, 1, 1});
    motion.Set(120, {1, 10, 1, 2});
    // These bytes start right after the five at 88 and the four at 120, continuing those same
    // value blocks.
    motion.Set(93, {0x0F, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    motion.Set(124, {0xFF, 0x03, 0xF0, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    log.push_back(motion);
    Entry modeOne(kOperation, 17, next(), 1, user);
    modeOne.Set(88, {1, 0, 30, 1});
    modeOne.Set(120, {2, 15, 1});
    modeOne.Set(112, {1});
    modeOne.Set(143, {0});
    modeOne.Set(151, {2});
    log.push_back(modeOne);
    Entry modeFive(kOperation, 17, next(), 4, user);
    modeFive.Set(88, {5, 1, 7, 0, 3, 0});
    modeFive.Set(120, {1, 7, 1, 5, 1});
    log.push_back(modeFive);
    Entry rectangle(kOperation, 17, next(), 1, user);
    rectangle.Set(88, {0x80, 10, 80, 5, 50}); // in 4-pixel cells
    rectangle.Set(120, {0, 88, 0, 60});
    log.push_back(rectangle);

    Entry presets(kOperation, 18, next(), 0, user);
    presets.Set(88, {1});
    presets.Set(92, {1, 0, 5, 0, 2, 1, 0x2C, 0x01, 0, 2, 0, 0, 0, 2, 0, 0});
    presets.Set(123, {1, 0, 7, 0, 2, 0, 8, 0, 3, 1, 0x0F, 0x01, 0, 2, 0, 0});
    log.push_back(presets);
}

} // namespace

std::vector<std::uint8_t> BuildLogAnswer(const Archive& archive, const std::string& user, int channels, int records)
{
    // Negative counts become 0 (the history as it is), and counts above kLongestLog are capped.
    records = std::clamp(records, 0, kLongestLog);
    channels = std::clamp(channels, 1, 16);
    const std::uint32_t now = archive.Now();
    // With an empty archive the history covers the single day before now.
    const std::uint32_t first = archive.IsEmpty() ? now - 86400 : archive.FirstDay();
    // Same first day, same seed: an unchanged archive yields the same logins and logouts every
    // time.
    Rng rng{first ^ 0x9E3779B97F4A7C15ull};
    std::vector<Entry> log;

    // Every day: power on, recording on, a client logging in and out.
    for (std::uint32_t day = first; day + 3600 < now; day += 86400) {
        log.emplace_back(kPower, 0, day + 60, 0, user);
        log.emplace_back(kRecord, 0, day + 120, 0, user, "All channels");
        // Login falls between 8:00 and 9:00 after the day's start, and the logout comes 15 to 25
        // minutes later. A day that starts within the last hour before now gets no routine
        // entries.
        const std::uint32_t login = day + 8 * 3600 + rng.Next(3600);
        log.emplace_back(kClient, 0, login, 0, user, "192.168.1.20");
        log.emplace_back(kClient, 1, login + 900 + rng.Next(600), 0, user, "192.168.1.20");
    }
    // The rest of the kinds once, on the first day.
    std::uint32_t t = first + 10 * 3600;
    log.emplace_back(kPower, 1, t, 0, user, "Power failure");
    // Each t += is its own statement, so the entries below are strictly in increasing time.
    log.emplace_back(kPower, 2, t += 300, 0, user);
    for (int sub = 1; sub <= 4; ++sub)
        log.emplace_back(kRecord, sub, t += 120, 0, user, sub == 2 ? "Disk 1" : "");
    for (int sub : {0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 19})
        log.emplace_back(kOperation, sub, t += 120, 0, user, sub == 2 ? "Firmware 2.0" : "");
    for (int sub = 2; sub <= 7; ++sub)
        log.emplace_back(kClient, sub, t += 120, 0, user, "192.168.1.21");
    log.emplace_back(kEvent, 3, t += 120, 0x0005, "", "Video loss");
    log.emplace_back(kEvent, 4, t += 60, 0x0005, "", "Video back");
    // The detailed entries start 600 + 180 seconds after the last event entry.
    AddSettingChanges(log, t + 600, user, channels);

    // The archive's latest events: alarm, motion and audio on their channels.
    const std::vector<ArchiveEvent> events = archive.Events(0xFFFF, 0x07, 0, 0);
    // Only the newest 40 events are kept; with 55 events, from is 15.
    const std::size_t from = events.size() > 40 ? events.size() - 40 : 0;
    for (std::size_t i = from; i < events.size(); ++i) {
        const ArchiveEvent& e = events[i];
        // Alarm maps to sub-kind 0, motion to 1 and any other kind to 2; the channel field becomes
        // a one-bit mask.
        const int sub = e.kind == kEventAlarm ? 0 : e.kind == kEventMotion ? 1 : 2;
        log.emplace_back(kEvent, sub, e.start, 1u << e.channel, "");
    }

    // A stable sort keeps entries with equal times in the order they were added.
    std::stable_sort(log.begin(), log.end(), [](const Entry& a, const Entry& b) { return a.Time() < b.Time(); });
    // Entries after now go, such as first-day entries when the archive starts only hours ago.
    log.erase(std::remove_if(log.begin(), log.end(), [now](const Entry& e) { return e.Time() > now; }), log.end());
    // records of 0 keeps the list whole; records equal to the size pads with nothing.
    if (records > 0 && std::size_t(records) < log.size()) {
        log.erase(log.begin(), log.end() - records); // the newest ones
    } else if (records > 0) {
        // Older routine entries before the history, oldest first.
        const std::size_t older = std::size_t(records) - log.size();
        const std::uint32_t firstTime = log.empty() ? now : log.front().Time();
        std::vector<Entry> before;
        before.reserve(older);
        for (std::size_t i = older; i > 0; --i) {
            // Capping back at firstTime keeps the subtraction from going below 0. With 3 older
            // entries: firstTime - 1800 (logout), -1200 (login), -600 (logout).
            const std::uint32_t back = std::uint32_t(std::min<std::size_t>(i * 600, firstTime));
            before.emplace_back(kClient, int(i % 2 == 0), firstTime - back, 0, user, "192.168.1.20");
        }
        log.insert(log.begin(), before.begin(), before.end());
    }
    std::vector<std::uint8_t> out;
    out.reserve(log.size() * kLogRecordBytes);
    std::uint32_t number = 1;
    for (Entry& e : log) {
        // Numbers follow the final order, so padding entries come first from 1, and the answer is
        // exactly size × 200 bytes.
        PutBe32(e.bytes, number++);
        out.insert(out.end(), e.bytes, e.bytes + kLogRecordBytes);
    }
    return out;
}

std::vector<std::uint8_t> BuildStatusAnswer(int channels, bool longForm)
{
    channels = std::clamp(channels, 1, 16);
    std::vector<std::uint8_t> out(longForm ? 28 : 16, 0);
    // A bit per channel; 4 channels give 0xF, and clearing bit 3 leaves 0x7.
    const std::uint32_t all = channels >= 16 ? 0xFFFFu : (1u << channels) - 1;
    PutBe32(out.data(), all & ~0x8u); // channel 4 does not record
    PutBe32(out.data() + 4, 2);       // motion recording
    PutBe32(out.data() + 8, 2000000);
    PutBe32(out.data() + 12, 750000);
    if (longForm) {
        out[16] = 1; // device 1: number 1, working
        out[20] = 1;
        out[24] = 1;
        out[17] = 1; // device 2: no number, idle
        out[25] = 0;
    }
    return out;
}

} // namespace emu
