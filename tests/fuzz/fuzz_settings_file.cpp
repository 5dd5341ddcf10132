// The settings file: the bytes are the file the settings store reads at start
// (kept in memory here, as every input writes it several times).
// The local settings and the last server are loaded from it; whatever it holds,
// every text stays within the fixed copies the program makes of it, and what the
// store writes back (the keys loading creates, the values saving sets, and
// whatever else the file held) reads back the same.
#include "FuzzTarget.h"

#include "core/LocalSettings.h"
#include "platform/SettingsStore.h"
#include "tools/ConnectHistory.h"

namespace {

void CheckSettings(const LocalSettings& s)
{
    FUZZ_CHECK(s.Location.size() <= kSettingTextMax);
    FUZZ_CHECK(s.Location.find('\0') == std::string::npos);
    for (std::uint8_t a : s.Opacity)
        FUZZ_CHECK(a >= 100);
    for (int i = 0; i < kCameraNameCount; ++i) {
        FUZZ_CHECK(s.CameraName[i].size() <= kSettingTextMax);
        FUZZ_CHECK(s.CameraNameText[i][kCameraNameTextSize - 1] == '\0');
        FUZZ_CHECK(s.CameraName[i] == s.CameraNameText[i]);
    }
    FUZZ_CHECK(s.DrawModeInUse == s.DrawMode);
}

bool SameSettings(const LocalSettings& a, const LocalSettings& b)
{
    if (a.DrawMode != b.DrawMode || a.DateFormat != b.DateFormat || a.SaveFormat != b.SaveFormat
        || a.MaxAlarm != b.MaxAlarm || a.Location != b.Location || a.HourSystem != b.HourSystem
        || a.Watermark != b.Watermark)
        return false;
    if (std::memcmp(a.Deinterlace, b.Deinterlace, sizeof a.Deinterlace) != 0
        || std::memcmp(a.Opacity, b.Opacity, sizeof a.Opacity) != 0
        || std::memcmp(a.AudioBuf, b.AudioBuf, sizeof a.AudioBuf) != 0)
        return false;
    for (int i = 0; i < kCameraNameCount; ++i)
        if (a.CameraName[i] != b.CameraName[i])
            return false;
    return true;
}

} // namespace

KELM_FUZZ_TARGET(settings_file)
{
    // The file in memory: the stores read and write it as they would on disk.
    const auto file = std::make_shared<platform::MemorySettingsFile>(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    LocalSettingsDefaults defaults;
    defaults.homeDir = "/home/op";

    // Loading creates the missing keys and writes the file back.
    platform::SettingsStore first(file);
    LocalSettings loaded;
    LoadLocalSettings(first, defaults, loaded);
    CheckSettings(loaded);
    const ServerSetting server = LoadServerSetting(first);
    FUZZ_CHECK(server.strAddress.size() <= ConnectInfoRecord::ADDRESS_FIELD);
    FUZZ_CHECK(server.strID.size() <= ConnectInfoRecord::ID_FIELD);
    FUZZ_CHECK(server.strDescription.size() <= ConnectInfoRecord::DESCRIPTION_FIELD);

    // Saved, the file reads back as the same settings, and loading it again
    // writes nothing.
    FUZZ_CHECK(SaveLocalSettings(first, loaded));
    const QByteArray written = file->Text();
    platform::SettingsStore second(file);
    LocalSettings again;
    LoadLocalSettings(second, defaults, again);
    FUZZ_CHECK(SameSettings(loaded, again));
    FUZZ_CHECK(file->Text() == written);
}
