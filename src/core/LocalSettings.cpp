/*
 * Loads and saves the client's own settings in the settings store and moves them between the live
 * block and the local setup's edit copy. Each setting has its own key; numbered entries such as
 * Opacity 01 to 09 have a key each, with the two-digit number as the value name. The key strings
 * are built once and shared by loading and saving, which go through the settings in the same
 * order. Text is always passed through Capped, so the fixed 260-byte copies end in a zero. Loading
 * creates any missing keys before reading them.
 */
#include "core/LocalSettings.h"

#include "core/Customisation.h"
#include "platform/SettingsStore.h"
#include "tools/LocalSetupCopy.h"

#include <QDir>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// The edit copy's arrays are copied with memcpy and its texts are capped to the same length, so
// its sizes must match these exactly.
static_assert(LocalSetupCopy::kOpacities == kOpacityCount && LocalSetupCopy::kAudioBufs == kAudioBufCount
              && LocalSetupCopy::kChannels == kCameraNameCount && LocalSetupCopy::kChannels == kDeinterlaceCount
              && LocalSetupCopy::kTextMax == kSettingTextMax);

const char* const kLocalSetupKey = "Software\\Varn\\KELM1000\\LocalSetup\\";

namespace {

using platform::SettingsStore;

// Largest sizes accepted on reading; anything larger counts as missing.
constexpr std::size_t kStringAccepted = 260;
// A stored value larger than this reads as missing and gives the default, not a truncated value.
constexpr std::size_t kSmallBinaryAccepted = 4; // Opacity and AudioBuf: first byte used
// Deinterlace must be a single byte; a longer value reads as missing.
constexpr std::size_t kDeinterlaceAccepted = 1;
// Below this an opacity leaves a window nearly invisible; the local setup offers 100-255.
constexpr std::uint8_t kMinOpacity = 100;

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Key(const char* setting) { return std::string(kLocalSetupKey) + setting; }

// Zero-padded to two digits: 1 gives "01" and 16 gives "16".
std::string EntryName(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string EntryKey(const char* setting, int n) { return Key(setting) + "\\" + EntryName(n); }

// The key of each setting and the key and value name of each numbered entry,
// made once: loading and saving ask for every one of them.
struct SettingNames {
    // Every numbered setting shares one table of value names, so the table must be as long as the
    // largest count (16 here).
    static constexpr int kEntries = std::max({kOpacityCount, kAudioBufCount, kDeinterlaceCount, kCameraNameCount});
    std::string drawMode = Key("DrawMode"), dateFormat = Key("DateFormat"), saveFormat = Key("SaveFormat"),
                location = Key("Location"), hourSystem = Key("HourSystem"), watermark = Key("Watermark"),
                maxAlarm = Key("MaxAlarm");
    // Index 0 is left empty so that entry n sits at [n], matching the 1-based names.
    std::string entry[kEntries + 1];
    std::string opacity[kOpacityCount + 1], audioBuf[kAudioBufCount + 1], deinterlace[kDeinterlaceCount + 1],
        cameraName[kCameraNameCount + 1]; // [n]: the key of entry n (1-based)

    SettingNames()
    {
        for (int n = 1; n <= kEntries; ++n) entry[n] = EntryName(n);
        for (int n = 1; n <= kOpacityCount; ++n) opacity[n] = EntryKey("Opacity", n);
        for (int n = 1; n <= kAudioBufCount; ++n) audioBuf[n] = EntryKey("AudioBuf", n);
        for (int n = 1; n <= kDeinterlaceCount; ++n) deinterlace[n] = EntryKey("Deinterlace", n);
        for (int n = 1; n <= kCameraNameCount; ++n) cameraName[n] = EntryKey("CameraName", n);
    }
};

// The function-local static is built on first use, and C++ makes that construction happen once
// even when several threads call it.
const SettingNames& Names()
{
    static const SettingNames names;
    return names;
}

// The key is created before the query, so a missing setting leaves its key behind for the flush at
// the end of loading.
std::int32_t LoadDword(SettingsStore& store, const std::string& key, const char* setting, std::int32_t def)
{
    store.CreateKey(key);
    const auto v = store.QueryDword(key, setting);
    return v ? static_cast<std::int32_t>(*v) : def;
}

// For example, "Cam1\0junk" gives "Cam1", and text of 300 characters is cut to 259.
std::string Capped(const std::string& s)
{
    // Text ends at its first zero, and at 259 characters so that a 260-byte copy stays terminated.
    std::string out = s.substr(0, s.find('\0'));
    if (out.size() > kSettingTextMax) out.resize(kSettingTextMax);
    return out;
}

std::string LoadString(SettingsStore& store, const std::string& key, const std::string& name,
                       const std::string& def)
{
    store.CreateKey(key);
    const auto v = store.QueryString(key, name, kStringAccepted);
    return v ? Capped(*v) : def;
}

std::uint8_t LoadByte(SettingsStore& store, const std::string& key, const std::string& name,
                      std::size_t accepted, std::uint8_t def)
{
    store.CreateKey(key);
    std::uint8_t bytes[kSmallBinaryAccepted];
    // The read never asks for more than the 4-byte buffer holds. Only the first byte counts, and
    // an empty value gives the default.
    const auto size = store.QueryBinary(key, name, bytes, std::min(accepted, sizeof bytes));
    return (size && *size > 0) ? bytes[0] : def;
}

} // namespace

// Text is compared in upper case, so "dd-mm-yyyy" also gives 2.
int DateFormatFromText(const std::string& text)
{
    const std::string u = Upper(text);
    if (u == "MM-DD-YYYY") return 1;
    if (u == "DD-MM-YYYY") return 2;
    return 0;
}

// homeDir stays empty, so loading falls back to the user's home folder.
LocalSettingsDefaults DefaultsFromCustomisation(const Customisation& c)
{
    LocalSettingsDefaults d;
    d.drawModeText = c.drawMode;
    d.dateFormatText = c.dateFormat;
    d.folderName = c.folderName;
    return d;
}

int DrawModeFromText(const std::string& text) { return Upper(text) == "RGB" ? 1 : 0; }

void LocalSettings::FillCameraNameTexts()
{
    for (int i = 0; i < kCameraNameCount; ++i) {
        // The whole slot is cleared first, so a shorter new name leaves no bytes of the old one
        // behind.
        std::memset(CameraNameText[i], 0, kCameraNameTextSize);
        const std::string name = Capped(CameraName[i]);
        std::memcpy(CameraNameText[i], name.data(), name.size());
    }
}

void LoadLocalSettings(SettingsStore& store, const LocalSettingsDefaults& defaults, LocalSettings& out)
{
    std::string home = defaults.homeDir.empty() ? QDir::homePath().toStdString() : defaults.homeDir;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    const std::string defaultLocation = Capped(home + "/" + defaults.folderName);

    const SettingNames& k = Names();
    out.DrawMode = LoadDword(store, k.drawMode, "DrawMode", DrawModeFromText(defaults.drawModeText));
    out.DateFormat = LoadDword(store, k.dateFormat, "DateFormat", DateFormatFromText(defaults.dateFormatText));
    out.SaveFormat = LoadDword(store, k.saveFormat, "SaveFormat", 0);
    out.Location = LoadString(store, k.location, "Location", defaultLocation);
    for (int n = 1; n <= kOpacityCount; ++n) {
        const std::uint8_t a = LoadByte(store, k.opacity[n], k.entry[n], kSmallBinaryAccepted, 255);
        // A stored opacity below 100, for example 40, falls back to fully opaque 255. A missing
        // value also gives 255.
        out.Opacity[n - 1] = a < kMinOpacity ? 255 : a;
    }
    for (int n = 1; n <= kAudioBufCount; ++n)
        out.AudioBuf[n - 1] = LoadByte(store, k.audioBuf[n], k.entry[n], kSmallBinaryAccepted, 2);
    for (int n = 1; n <= kDeinterlaceCount; ++n)
        out.Deinterlace[n - 1] = LoadByte(store, k.deinterlace[n], k.entry[n], kDeinterlaceAccepted, 0);
    out.HourSystem = LoadDword(store, k.hourSystem, "HourSystem", 1);
    out.Watermark = LoadDword(store, k.watermark, "Watermark", 0);
    out.MaxAlarm = LoadDword(store, k.maxAlarm, "MaxAlarm", 0);
    for (int n = 1; n <= kCameraNameCount; ++n)
        out.CameraName[n - 1] = LoadString(store, k.cameraName[n], k.entry[n], std::string());
    // CameraNameText is filled only after every name has been loaded.
    out.FillCameraNameTexts();
    // DrawModeInUse is set only here. A later DrawMode change from the local setup does not update
    // it.
    out.DrawModeInUse = out.DrawMode;
    store.Flush(); // the keys now exist; a failure only means they are created next time
}

// The results of the individual Set calls are not checked; only the flush decides what is returned
// and fills *sysError.
bool SaveLocalSettings(SettingsStore& store, const LocalSettings& s, int* sysError)
{
    const SettingNames& k = Names();
    store.SetDword(k.drawMode, "DrawMode", static_cast<std::uint32_t>(s.DrawMode));
    store.SetDword(k.dateFormat, "DateFormat", static_cast<std::uint32_t>(s.DateFormat));
    store.SetDword(k.saveFormat, "SaveFormat", static_cast<std::uint32_t>(s.SaveFormat));
    store.SetString(k.location, "Location", Capped(s.Location));
    for (int n = 1; n <= kOpacityCount; ++n)
        store.SetBinary(k.opacity[n], k.entry[n], &s.Opacity[n - 1], 1);
    for (int n = 1; n <= kAudioBufCount; ++n)
        store.SetBinary(k.audioBuf[n], k.entry[n], &s.AudioBuf[n - 1], 1);
    for (int n = 1; n <= kDeinterlaceCount; ++n)
        store.SetBinary(k.deinterlace[n], k.entry[n], &s.Deinterlace[n - 1], 1);
    store.SetDword(k.hourSystem, "HourSystem", static_cast<std::uint32_t>(s.HourSystem));
    store.SetDword(k.watermark, "Watermark", static_cast<std::uint32_t>(s.Watermark));
    store.SetDword(k.maxAlarm, "MaxAlarm", static_cast<std::uint32_t>(s.MaxAlarm));
    for (int n = 1; n <= kCameraNameCount; ++n)
        store.SetString(k.cameraName[n], k.entry[n], Capped(s.CameraName[n - 1]));
    return store.Flush(sysError);
}

void FillLocalSetupCopy(const LocalSettings& live, bool portable, LocalSetupCopy& copy)
{
    copy.DrawMode = live.DrawMode;
    copy.DateFormat = live.DateFormat;
    copy.SaveFormat = live.SaveFormat;
    copy.MaxAlarm = live.MaxAlarm;
    // In portable mode the copy's location is left empty rather than filled from the live
    // settings.
    copy.Location = portable ? std::string() : Capped(live.Location);
    std::memcpy(copy.Opacity, live.Opacity, sizeof copy.Opacity);
    std::memcpy(copy.AudioBuf, live.AudioBuf, sizeof copy.AudioBuf);
    copy.HourSystem = live.HourSystem;
    copy.Watermark = live.Watermark;
    std::memcpy(copy.Deinterlace, live.Deinterlace, sizeof copy.Deinterlace);
    for (int i = 0; i < kCameraNameCount; ++i)
        copy.CameraName[i] = Capped(live.CameraName[i]);
}

bool ApplyLocalSetupCopy(const LocalSetupCopy& copy, bool portable, LocalSettings& live)
{
    // The change is measured against the live DrawMode before it is overwritten, not against
    // DrawModeInUse.
    const bool drawModeChanged = copy.DrawMode != live.DrawMode;
    live.DrawMode = copy.DrawMode;
    live.DateFormat = copy.DateFormat;
    live.SaveFormat = copy.SaveFormat;
    live.MaxAlarm = copy.MaxAlarm;
    if (!portable)
        live.Location = Capped(copy.Location);
    std::memcpy(live.Opacity, copy.Opacity, sizeof live.Opacity);
    std::memcpy(live.AudioBuf, copy.AudioBuf, sizeof live.AudioBuf);
    std::memcpy(live.Deinterlace, copy.Deinterlace, sizeof live.Deinterlace);
    live.HourSystem = copy.HourSystem;
    live.Watermark = copy.Watermark;
    for (int i = 0; i < kCameraNameCount; ++i)
        live.CameraName[i] = Capped(copy.CameraName[i]);
    // The fixed texts are refilled after the names change, so the decoder threads' copies match
    // the new names.
    live.FillCameraNameTexts();
    return drawModeChanged;
}
