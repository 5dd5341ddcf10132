#pragma once
// LocalSetupCopy: the edit copy of the client's own settings that the local
// setup dialog and its pages work on. The main window keeps it beside the
// live settings, fills it from them at start and on every Cancel, and takes
// it over on OK; the pages write every change into it at once.
//
// The small settings keep the live settings' full width, so a value the
// dialog never touched goes back exactly as it came. UI thread only.
#include <cstdint>
#include <string>

struct LocalSetupCopy {
    static constexpr int kOpacities = 9;
    static constexpr int kAudioBufs = 3;
    static constexpr int kChannels = 16;
    // The save location and the camera names are kept to 259 bytes, so that a
    // 260-byte copy of them always ends in a zero.
    static constexpr std::size_t kTextMax = 259;
    static constexpr int kCameraNameChars = 30; // what the Camera Name page lets one type

    std::int32_t DrawMode = 0;   // 0 YUV, 1 RGB
    std::int32_t DateFormat = 0; // 0 year-month-day, 1 month-day-year, 2 day-month-year
    std::int32_t SaveFormat = 0; // snapshots: 0 JPEG, 1 BMP, 2 TIF
    std::int32_t MaxAlarm = 0;   // 0 Off, 1 On
    std::string Location;        // empty in portable mode
    std::uint8_t Opacity[kOpacities] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::uint8_t AudioBuf[kAudioBufs] = {2, 2, 2};
    std::int32_t HourSystem = 1; // 0 12-hour clock, 1 24-hour clock
    std::int32_t Watermark = 0;  // 0 Off, 1 On
    std::uint8_t Deinterlace[kChannels] = {}; // per channel: 0 On (de-interlaced), 1 Off
    std::string CameraName[kChannels];        // empty: the recorder's title
};
