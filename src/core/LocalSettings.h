#pragma once
// The client's own settings: the live block the main window holds (m_settings) and
// its storage in the settings store, one subkey per setting under
// "Software\Varn\KELM1000\LocalSetup\".
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class SettingsStore;
}
struct Customisation;
struct LocalSetupCopy;

constexpr int kCameraNameCount = 16;
constexpr int kCameraNameTextSize = 260; // fixed copies the decoder threads read
constexpr int kOpacityCount = 9;
constexpr int kAudioBufCount = 3;
constexpr int kDeinterlaceCount = 16;
// Strings are kept to 259 characters so a fixed 260-byte copy always ends in a zero.
constexpr std::size_t kSettingTextMax = 259;

extern const char* const kLocalSetupKey; // "Software\Varn\KELM1000\LocalSetup\"

// Window kinds of the Opacity entries (index = entry - 1).
enum OpacityKind {
    OPACITY_CONNECT = 0,      // 01 connect dialog, password and file-name prompts
    OPACITY_REMOTE_SEARCH,    // 02
    OPACITY_REMOTE_SETUP,     // 03
    OPACITY_LOCAL_SEARCH,     // 04
    OPACITY_LOCAL_SETUP,      // 05
    OPACITY_BOOKMARK_PTZ,     // 06 bookmark bar and PTZ panels
    OPACITY_FIRMWARE,         // 07
    OPACITY_UNUSED,           // 08
    OPACITY_MESSAGE,          // 09 message dialog
};
// Audio buffering entries (index = entry - 1).
enum AudioBufKind { AUDIOBUF_LIVE = 0, AUDIOBUF_REMOTE_PLAY, AUDIOBUF_LOCAL_PLAY };

struct LocalSettings {
    std::int32_t DrawMode = 0;      // 0 YUV (per-tile planes), 1 RGB pictures
    std::int32_t DrawModeInUse = 0; // DrawMode as loaded at start; the display is set up for it
    std::int32_t DateFormat = 0;    // 0 year-month-day, 1 month-day-year, 2 day-month-year
    std::int32_t SaveFormat = 0;    // snapshots: 0 JPEG, 1 BMP, other TIFF
    std::int32_t MaxAlarm = 0;      // not 0: an alarm notice raises the main window
    std::string Location;           // holds Log, Saved, Download and Upgrade
    std::uint8_t Deinterlace[kDeinterlaceCount] = {}; // 0 de-interlace full-height pictures
    std::int32_t HourSystem = 1;    // 0 12-hour clock, other 24-hour
    std::int32_t Watermark = 0;     // not 0: local playback checks the watermark
    std::string CameraName[kCameraNameCount];
    char CameraNameText[kCameraNameCount][kCameraNameTextSize] = {};
    std::uint8_t Opacity[kOpacityCount] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::uint8_t AudioBuf[kAudioBufCount] = {2, 2, 2};

    // Copies CameraName into the zero-padded CameraNameText copies.
    void FillCameraNameTexts();
};

// What the customisation file contributes to the defaults.
struct LocalSettingsDefaults {
    std::string drawModeText = "YUV";        // "RGB" in any case selects DrawMode 1
    std::string dateFormatText = "YYYY-MM-DD";
    std::string folderName = "H264";         // default Location = home folder + "/" + this
    std::string homeDir;                     // empty: the user's home folder
};

// The defaults the customisation file gives (home folder: the user's).
LocalSettingsDefaults DefaultsFromCustomisation(const Customisation& c);

// "MM-DD-YYYY" gives 1, "DD-MM-YYYY" 2 (any case), anything else 0.
int DateFormatFromText(const std::string& text);
// 1 when the text is "RGB" in any case, else 0.
int DrawModeFromText(const std::string& text);

// Reads every setting; a value that is missing, of another type or larger than
// accepted gives the default. Creates the missing keys (and flushes them). Fills the
// camera name texts and sets DrawModeInUse.
void LoadLocalSettings(platform::SettingsStore& store, const LocalSettingsDefaults& defaults,
                       LocalSettings& out);
// Writes every setting (in the order of loading) and flushes; false when the
// file could not be written, with the system's error number in *sysError (the
// values then stay in the store, and its next flush tries again).
bool SaveLocalSettings(platform::SettingsStore& store, const LocalSettings& settings, int* sysError = nullptr);

// The local setup's edit copy, filled from the live settings (at start and on
// every Cancel). In portable mode the copy's location stays empty, as the save
// location cannot be changed there.
void FillLocalSetupCopy(const LocalSettings& live, bool portable, LocalSetupCopy& copy);
// Takes the copy over into the live settings (OK of the local setup): every
// setting, the location only when not portable, and the camera names with
// their fixed-size texts. DrawModeInUse is left alone: the caller rebuilds
// the display for a new DrawMode. Returns whether DrawMode changed.
bool ApplyLocalSetupCopy(const LocalSetupCopy& copy, bool portable, LocalSettings& live);
