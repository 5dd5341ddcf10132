/*
 * Checks how local settings pass between a settings store kept in a file and the in-memory
 * settings. An empty store yields the defaults and gets its keys created. Customisation texts pick
 * the draw mode and date format defaults. Saved values read back, with long camera names capped,
 * and stored values of the wrong type, size or range fall back to defaults. Each fixture test uses
 * its own temporary directory, and a second store opened on the same path shows what reached the
 * file. Last, a setup copy is filled from live settings and applied back, with the location held
 * apart in portable use.
 */
#include "core/LocalSettings.h"
#include "platform/SettingsStore.h"
#include "tools/LocalSetupCopy.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using platform::SettingsStore;

namespace {

// Gives every test a fresh directory, so no test sees keys or values another one wrote.
class LocalSettingsTest : public ::testing::Test {
protected:
    // QTemporaryDir removes the directory and its files when the fixture is destroyed.
    QTemporaryDir dir;
    // Every store in a test opens this one file, so reopening it shows what an earlier store
    // wrote.
    QString path() const { return dir.path() + "/settings.reg"; }
    // Defaults with only the home directory set; the default location is built under it, as
    // "/home/op/H264" or "/home/op/Vault" when a folder name is given.
    LocalSettingsDefaults defaults()
    {
        LocalSettingsDefaults d;
        d.homeDir = "/home/op";
        return d;
    }
    // Prefix of every key the tests check or write; the trailing backslash lets a key name be
    // appended directly.
    const std::string root = "Software\\Varn\\KELM1000\\LocalSetup\\";
};

} // namespace

TEST_F(LocalSettingsTest, EmptyStoreGivesDefaultsAndCreatesTheKeys)
{
    SettingsStore store(path());
    LocalSettings s;
    // Set to values other than the defaults first, so the test shows that loading overwrites them
    // rather than leaving them.
    s.HourSystem = 9;
    s.Opacity[3] = 7;
    LoadLocalSettings(store, defaults(), s);
    EXPECT_EQ(s.DrawMode, 0);
    EXPECT_EQ(s.DrawModeInUse, 0);
    EXPECT_EQ(s.DateFormat, 0);
    EXPECT_EQ(s.SaveFormat, 0);
    EXPECT_EQ(s.Location, "/home/op/H264");
    EXPECT_EQ(s.HourSystem, 1);
    EXPECT_EQ(s.Watermark, 0);
    EXPECT_EQ(s.MaxAlarm, 0);
    for (auto a : s.Opacity) EXPECT_EQ(a, 255);
    for (auto b : s.AudioBuf) EXPECT_EQ(b, 2);
    for (auto d : s.Deinterlace) EXPECT_EQ(d, 0);
    for (int i = 0; i < kCameraNameCount; ++i) {
        EXPECT_TRUE(s.CameraName[i].empty());
        EXPECT_EQ(s.CameraNameText[i][0], 0);
    }
    // A second store on the same path sees the keys, so loading wrote them to the file and did not
    // only keep them in memory.
    SettingsStore reread(path());
    // Numbered keys have two digits from 01, so "Opacity\\09" is the ninth opacity key and
    // "CameraName\\16" the sixteenth name.
    EXPECT_TRUE(reread.KeyExists(root + "Opacity\\09"));
    EXPECT_TRUE(reread.KeyExists(root + "CameraName\\16"));
    EXPECT_TRUE(reread.KeyExists(root + "MaxAlarm"));
    // The key exists but holds no DrawMode value: loading creates keys without storing the
    // defaults.
    EXPECT_FALSE(reread.QueryDword(root + "DrawMode", "DrawMode"));
}

TEST_F(LocalSettingsTest, CustomisationTextsChooseTheDefaults)
{
    struct Case { const char* draw; const char* date; int drawMode; int dateFormat; };
    // The texts must match exactly apart from letter case: "RGB " with a trailing space falls back
    // to 0, and the unknown "dd/mm/yyyy" falls back to 0 as well.
    const Case cases[] = {
        {"rgb", "mm-dd-yyyy", 1, 1},
        {"RGB", "DD-MM-YYYY", 1, 2},
        {"YUV", "YYYY-MM-DD", 0, 0},
        {"RGB ", "dd/mm/yyyy", 0, 0},
    };
    for (const Case& c : cases) {
        // Each pass reopens the same file. The earlier pass created keys but stored no values, so
        // the defaults are chosen afresh.
        SettingsStore store(path());
        LocalSettingsDefaults d = defaults();
        d.drawModeText = c.draw;
        d.dateFormatText = c.date;
        d.folderName = "Vault";
        LocalSettings s;
        LoadLocalSettings(store, d, s);
        EXPECT_EQ(s.DrawMode, c.drawMode) << c.draw;
        EXPECT_EQ(s.DateFormat, c.dateFormat) << c.date;
        EXPECT_EQ(s.Location, "/home/op/Vault");
    }
}

TEST_F(LocalSettingsTest, SaveThenLoadRoundTrips)
{
    LocalSettings s;
    s.DrawMode = 1;
    s.DateFormat = 2;
    s.SaveFormat = 5;
    s.MaxAlarm = 1;
    s.Location = "/data/rec";
    s.HourSystem = 0;
    s.Watermark = 1;
    for (int i = 0; i < 16; ++i) {
        s.Deinterlace[i] = static_cast<std::uint8_t>(i % 2);
        s.CameraName[i] = "Cam " + std::to_string(i + 1);
    }
    for (int i = 0; i < 9; ++i) s.Opacity[i] = static_cast<std::uint8_t>(100 + i * 10);
    s.AudioBuf[0] = 2;
    s.AudioBuf[1] = 33;
    s.AudioBuf[2] = 64;
    // 300 characters are written out; the load returns 259 of them, and the text buffer ends with
    // a zero at index 259.
    s.CameraName[4] = std::string(300, 'n'); // capped on the way out
    {
        SettingsStore store(path());
        ASSERT_TRUE(SaveLocalSettings(store, s));
    }
    SettingsStore store(path());
    LocalSettings r;
    LoadLocalSettings(store, defaults(), r);
    EXPECT_EQ(r.DrawMode, 1);
    // The draw mode in use follows the loaded draw mode.
    EXPECT_EQ(r.DrawModeInUse, 1);
    EXPECT_EQ(r.DateFormat, 2);
    EXPECT_EQ(r.SaveFormat, 5);
    EXPECT_EQ(r.MaxAlarm, 1);
    EXPECT_EQ(r.Location, "/data/rec");
    EXPECT_EQ(r.HourSystem, 0);
    EXPECT_EQ(r.Watermark, 1);
    // The arrays are compared byte for byte over their 16, 9 and 3 entries.
    EXPECT_EQ(0, std::memcmp(r.Deinterlace, s.Deinterlace, 16));
    EXPECT_EQ(0, std::memcmp(r.Opacity, s.Opacity, 9));
    EXPECT_EQ(0, std::memcmp(r.AudioBuf, s.AudioBuf, 3));
    EXPECT_EQ(r.CameraName[0], "Cam 1");
    EXPECT_STREQ(r.CameraNameText[15], "Cam 16");
    EXPECT_EQ(r.CameraName[4], std::string(259, 'n'));
    EXPECT_EQ(r.CameraNameText[4][258], 'n');
    EXPECT_EQ(r.CameraNameText[4][259], 0);
}

TEST_F(LocalSettingsTest, BadStoredValuesFallBackToDefaults)
{
    {
        SettingsStore store(path());
        const std::uint8_t four[] = {1, 2, 3, 4};
        const std::uint8_t five[] = {200, 0, 0, 0, 0};
        const std::uint8_t dim = 99, clear = 100, zero = 0;
        store.SetDword(root + "Deinterlace\\01", "01", 1);      // DWORD where one byte is expected
        store.SetBinary(root + "Deinterlace\\02", "02", four, 2); // two bytes, one accepted
        store.SetBinary(root + "Opacity\\01", "01", five, 5);     // larger than accepted
        store.SetBinary(root + "Opacity\\02", "02", four, 4);     // 4 bytes: first one used, but 1 < 100
        store.SetBinary(root + "Opacity\\03", "03", &dim, 1);     // just below the range
        store.SetBinary(root + "Opacity\\04", "04", &clear, 1);   // lowest in range
        store.SetBinary(root + "Opacity\\05", "05", &zero, 1);    // invisible
        store.SetBinary(root + "AudioBuf\\01", "01", four, 4);
        store.SetBinary(root + "HourSystem", "HourSystem", four, 4); // binary, not DWORD
        store.SetString(root + "DateFormat", "DateFormat", "2");
        store.SetString(root + "Location", "Location", std::string(261, 'L')); // too long
        store.SetString(root + "CameraName\\01", "01", std::string(260, 'c'));  // fits, gets capped
        ASSERT_TRUE(store.Flush());
    }
    SettingsStore store(path());
    LocalSettings s;
    LoadLocalSettings(store, defaults(), s);
    // A DWORD and a two-byte value both leave deinterlacing at 0. Opacity 99, 0 and a five-byte
    // value fall back to 255, while 100 is kept. The four-byte audio value yields its first byte,
    // 1. A binary hour system and a string date format yield their defaults, 1 and 0.
    EXPECT_EQ(s.Deinterlace[0], 0);
    EXPECT_EQ(s.Deinterlace[1], 0);
    EXPECT_EQ(s.Opacity[0], 255);
    EXPECT_EQ(s.Opacity[1], 255);
    EXPECT_EQ(s.Opacity[2], 255);
    EXPECT_EQ(s.Opacity[3], 100);
    EXPECT_EQ(s.Opacity[4], 255);
    EXPECT_EQ(s.AudioBuf[0], 1);
    EXPECT_EQ(s.HourSystem, 1);
    EXPECT_EQ(s.DateFormat, 0);
    // A 261-character location is refused whole, while a 260-character camera name is kept and cut
    // to 259.
    EXPECT_EQ(s.Location, "/home/op/H264");
    EXPECT_EQ(s.CameraName[0].size(), 259u);
    EXPECT_EQ(s.CameraNameText[0][259], 0);
}

TEST(LocalSetupCopy, FillsFromTheLiveSettingsAndAppliesBack)
{
    LocalSettings live;
    live.DrawMode = 1;
    // 7 lies outside the date orders 0 to 2, and it is copied both ways unchanged.
    live.DateFormat = 7; // a hand-edited value passes through untouched
    live.SaveFormat = 2;
    live.MaxAlarm = 1;
    live.Location = "/data/cams";
    live.Opacity[4] = 120;
    live.AudioBuf[2] = 9;
    live.HourSystem = 0;
    live.Watermark = 1;
    live.Deinterlace[15] = 1;
    live.CameraName[0] = "Gate";

    // Both modes copy every field except the location. In portable use the copy's location is
    // emptied and the live one is kept.
    for (bool portable : {false, true}) {
        LocalSetupCopy copy;
        copy.Location = "stale";
        FillLocalSetupCopy(live, portable, copy);
        EXPECT_EQ(copy.Location, portable ? "" : "/data/cams") << portable;
        EXPECT_EQ(copy.DrawMode, 1);
        EXPECT_EQ(copy.DateFormat, 7);
        EXPECT_EQ(copy.SaveFormat, 2);
        EXPECT_EQ(copy.MaxAlarm, 1);
        EXPECT_EQ(copy.Opacity[4], 120);
        EXPECT_EQ(copy.AudioBuf[2], 9);
        EXPECT_EQ(copy.HourSystem, 0);
        EXPECT_EQ(copy.Watermark, 1);
        EXPECT_EQ(copy.Deinterlace[15], 1);
        EXPECT_EQ(copy.CameraName[0], "Gate");

        // Back: every field; the location only when not portable.
        copy.DrawMode = 0;
        // Changes made to the copy before applying it: the draw mode, the location and two camera
        // names.
        copy.Location = "/elsewhere";
        copy.CameraName[0].clear();
        copy.CameraName[3] = "Yard";
        // The live settings start with draw mode 1 in use, so applying the copy's mode 0 is a
        // change.
        LocalSettings applied = live;
        applied.DrawModeInUse = 1;
        // True here, with the draw mode going from 1 to 0. Applying the same copy again gives
        // false at the end of the loop.
        EXPECT_TRUE(ApplyLocalSetupCopy(copy, portable, applied));
        EXPECT_EQ(applied.DrawMode, 0);
        EXPECT_EQ(applied.DrawModeInUse, 1); // the display is rebuilt by the main window
        EXPECT_EQ(applied.Location, portable ? "/data/cams" : "/elsewhere");
        EXPECT_EQ(applied.CameraName[0], "");
        // The text array is kept in step with the camera name strings, both for a cleared name and
        // for a newly set one.
        EXPECT_STREQ(applied.CameraNameText[0], "");
        EXPECT_STREQ(applied.CameraNameText[3], "Yard");
        EXPECT_FALSE(ApplyLocalSetupCopy(copy, portable, applied)); // the same mode again
    }
}
