// The PTZ pages' rules on the record, without a window: the recorder's
// protocol tables in both forms, the list choices of the camera and keyboard
// columns over the rows the ticked-row rule picks, and the speed words.
#include "setup/system/PtzSetupModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace ptzsetup;

namespace {

// Every model in this file is built with this text for the Id column's off value, so expected
// texts and ID lists compare against it rather than a loaded resource.
const QString kOff = QStringLiteral("Off");

// A SYS_ETC_INFO payload whose camera map lists (slot, baud count) pairs from entry 0.
std::array<std::uint8_t, 320> BasicInfo(const std::vector<std::pair<int, int>>& camera,
                                        const std::vector<std::pair<int, int>>& keyboard = {})
{
    // Zero-filled, so every entry not written has slot 0, which the table reads as empty; entry k
    // of the camera map sits at bytes 64+2k and 65+2k, and the keyboard map at 192+2k and 193+2k.
    std::array<std::uint8_t, 320> p{};
    for (std::size_t k = 0; k < camera.size(); ++k) {
        p[64 + 2 * k] = std::uint8_t(camera[k].first);
        p[65 + 2 * k] = std::uint8_t(camera[k].second);
    }
    for (std::size_t k = 0; k < keyboard.size(); ++k) {
        p[192 + 2 * k] = std::uint8_t(keyboard[k].first);
        p[193 + 2 * k] = std::uint8_t(keyboard[k].second);
    }
    return p;
}

// A SYS_ETC_INFO_EX payload with camera and keyboard (name, baud count) entries from entry 0.
std::array<std::uint8_t, 3200> ExtendedInfo(const std::vector<std::pair<std::string, int>>& camera,
                                            const std::vector<std::pair<std::string, int>>& keyboard = {})
{
    // Zero-filled, so unnamed entries stay empty; camera names are 16-byte cells from 1024 with
    // one count byte each from 2048, keyboard names from 2112 with counts from 3136.
    std::array<std::uint8_t, 3200> p{};
    for (std::size_t k = 0; k < camera.size(); ++k) {
        // At most 16 bytes are copied and no terminator is added, so a 16-character name fills its
        // cell and tests how the table reads a name without a terminator.
        std::memcpy(p.data() + 1024 + 16 * k, camera[k].first.data(), std::min<std::size_t>(16, camera[k].first.size()));
        p[2048 + k] = std::uint8_t(camera[k].second);
    }
    for (std::size_t k = 0; k < keyboard.size(); ++k) {
        std::memcpy(p.data() + 2112 + 16 * k, keyboard[k].first.data(),
                    std::min<std::size_t>(16, keyboard[k].first.size()));
        p[3136 + k] = std::uint8_t(keyboard[k].second);
    }
    return p;
}

// One camera row's three bytes; the defaulted == and the printer below let EXPECT_EQ compare rows
// and show them when a case fails.
struct Row {
    int id, protocol, baud;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.id << ", " << r.protocol << ", " << r.baud << "}";
}

// Values are cut to a byte, so 255 in a Row is stored as the byte 255.
void Put(SetupDbRecord& db, int row, Row r)
{
    db.Set(setupdb::kPtzCameraId, row, std::uint8_t(r.id));
    db.Set(setupdb::kPtzCameraProtocol, row, std::uint8_t(r.protocol));
    db.Set(setupdb::kPtzCameraBaud, row, std::uint8_t(r.baud));
}

Row Read(const SetupDbRecord& db, int row)
{
    return {db.Get(setupdb::kPtzCameraId, row), db.Get(setupdb::kPtzCameraProtocol, row),
            db.Get(setupdb::kPtzCameraBaud, row)};
}

// The models read and write the record in host order, so each test converts first; NetworkBytes
// later gives the wire layout for byte-level checks.
SetupDbRecord HostRecord()
{
    SetupDbRecord db;
    db.ToHostOrder();
    return db;
}

} // namespace

TEST(PtzProtocolTable, BothFormsAndCodesOutsideThem)
{
    // Basic: entries 0, 1, 2 point at slots 1, 2 and 6; entry 3 at a slot the
    // client has no name for, entry 4 beyond the 64 slots, entry 5 is empty.
    const auto basic = BasicInfo({{1, 3}, {2, 6}, {6, 2}, {7, 1}, {200, 4}, {0, 5}});
    // Entry 0 (slot 1) reads as "Pelco-P" and entry 2 (slot 6) as "Vitek"; entry 3 (slot 7) and
    // entry 4 (slot 200) are listed but have no name.
    const PtzProtocolTable b = PtzProtocolTable::FromBasic(Device::Camera, basic.data(), basic.size());
    EXPECT_FALSE(b.IsExtended());
    EXPECT_EQ(b.Name(0), "Pelco-P");
    EXPECT_EQ(b.Name(2), "Vitek");
    EXPECT_EQ(b.Name(3), "");
    EXPECT_EQ(b.Name(4), "");
    EXPECT_TRUE(b.IsEmpty(5));
    EXPECT_EQ(b.BaudCount(1), 6);
    // Listed codes are the entries with a non-zero slot, named or not; only entry 5, whose slot is
    // 0, is left out.
    EXPECT_EQ(b.ListedCodes(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int code : {-1, 64, 255}) {
        EXPECT_TRUE(b.IsEmpty(code)) << code;
        EXPECT_EQ(b.Name(code), "") << code;
        EXPECT_EQ(b.BaudCount(code), 0) << code;
    }

    // The keyboard map has its own names.
    const auto kbd = BasicInfo({}, {{2, 1}, {1, 2}});
    const PtzProtocolTable k = PtzProtocolTable::FromBasic(Device::Keyboard, kbd.data(), kbd.size());
    EXPECT_EQ(k.Name(0), "Vista KBD");
    EXPECT_EQ(k.Name(1), "MRK-1000");

    // Extended: the recorder's own names, a 16-character name without its
    // terminator, none of the client's names.
    const auto ex = ExtendedInfo({{"SPEEDDOME", 4}, {"", 0}, {"ABCDEFGHIJKLMNOP", 2}});
    const PtzProtocolTable e = PtzProtocolTable::FromExtended(Device::Camera, ex.data(), ex.size());
    EXPECT_TRUE(e.IsExtended());
    EXPECT_EQ(e.Name(0), "SPEEDDOME");
    EXPECT_EQ(e.Name(2), "ABCDEFGHIJKLMNOP");
    // Entry 1 has an empty name and is skipped even though codes 0 and 2 around it are kept.
    EXPECT_EQ(e.ListedCodes(), (std::vector<int>{0, 2}));
    EXPECT_EQ(e.BaudCount(0), 4);

    // A payload too short for the table leaves every entry empty; a list of
    // more than 31 protocols is cut to what the pop-up shows.
    EXPECT_TRUE(PtzProtocolTable::FromBasic(Device::Camera, basic.data(), 100).ListedCodes().empty());
    // 64 identical non-empty entries: the listed codes stop at 31.
    std::vector<std::pair<int, int>> many(64, {1, 1});
    const auto full = BasicInfo(many);
    EXPECT_EQ(PtzProtocolTable::FromBasic(Device::Camera, full.data(), full.size()).ListedCodes().size(), 31u);
}

TEST(PtzDeviceModel, CameraListChoices)
{
    // Protocol codes 0..3 of the table offer 2, 6, 0 and 3 baud rates; code 4 is
    // a gap; code 5 ("Vitek") offers 4.
    const auto info = BasicInfo({{1, 2}, {2, 6}, {3, 0}, {4, 3}, {0, 0}, {6, 4}});
    // The rows listed in before and after start at row 0; targets are the rows the ticked-row rule
    // picked, and the pop-up is built on the first of them.
    struct Case {
        const char* what;
        std::vector<Row> before; // rows 0.. (others 0)
        int tab;
        std::vector<int> targets;
        int choice;
        std::vector<Row> after;
        bool changed = true;
    };
    // For the 9600 case, choice 2 is the third rate: row 0 (6 rates) and row 3 (3 rates) take 2,
    // row 1 (2 rates) falls to its last rate 1, and row 2 (no rates) stores 255.
    const Case cases[] = {
        {"+1 raises each target from its own id; 255 stays",
         {{0, 0, 0}, {1, 0, 0}, {255, 0, 0}}, kTabId, {0, 1, 2}, 7, {{1, 0, 0}, {2, 0, 0}, {255, 0, 0}}},
        {"-1 turns 0 and 1 into 0 and lowers the rest",
         {{0, 0, 0}, {1, 0, 0}, {255, 0, 0}}, kTabId, {0, 1, 2}, 6, {{0, 0, 0}, {0, 0, 0}, {254, 0, 0}}},
        {"a plain id goes to every target", {{9, 0, 0}, {7, 0, 0}}, kTabId, {1, 0}, 3, {{3, 0, 0}, {3, 0, 0}}},
        {"an id choice past the list changes nothing", {{9, 0, 0}}, kTabId, {0}, 8, {{9, 0, 0}}, false},
        {"a protocol offering 2 rates turns baud 4 into 1 and keeps baud 0",
         {{0, 1, 4}, {0, 1, 0}}, kTabProtocol, {0, 1}, 0, {{0, 0, 1}, {0, 0, 0}}},
        {"a protocol offering no rate stores baud 255", {{0, 0, 1}}, kTabProtocol, {0}, 2, {{0, 2, 255}}},
        {"the entry after the gap stores its own code, not its list position",
         {{0, 0, 0}}, kTabProtocol, {0}, 4, {{0, 5, 0}}},
        {"a protocol position past the list changes nothing", {{0, 1, 3}}, kTabProtocol, {0}, 5, {{0, 1, 3}}, false},
        {"9600 bps on a ticked row: another ticked row offering 2 rates gets 4800 bps, one offering none 255",
         {{0, 1, 0}, {0, 0, 0}, {0, 2, 0}, {0, 3, 0}}, kTabBaud, {0, 1, 2, 3}, 2,
         {{0, 1, 2}, {0, 0, 1}, {0, 2, 255}, {0, 3, 2}}},
        {"a baud position past the row's offered rates changes nothing", {{0, 0, 1}}, kTabBaud, {0}, 2, {{0, 0, 1}},
         false},
    };
    for (const Case& c : cases) {
        SetupDbRecord db = HostRecord();
        for (std::size_t r = 0; r < c.before.size(); ++r)
            Put(db, int(r), c.before[r]);
        // Row 15 holds non-zero values no case targets, so a write outside the targets shows up as
        // a change here.
        Put(db, 15, {77, 3, 2}); // a row no case targets
        PtzDeviceModel model(db, Device::Camera, kOff);
        model.SetTable(PtzProtocolTable::FromBasic(Device::Camera, info.data(), info.size()));
        // The pop-up opened on the first target.
        const QStringList items = model.ListItems(c.tab, c.targets.front()).value_or(QStringList{"none"});
        EXPECT_EQ(model.ApplyListChoice(c.tab, c.targets, c.choice), c.changed) << c.what;
        for (std::size_t r = 0; r < c.after.size(); ++r)
            EXPECT_EQ(Read(db, int(r)), c.after[r]) << c.what << " row " << r;
        EXPECT_EQ(Read(db, 15), (Row{77, 3, 2})) << c.what;
        // The gap at code 4 is left out, so "Vitek" sits at list position 4 while its code is 5,
        // matching the case that stores 5 for choice 4.
        if (c.tab == kTabProtocol) {
            EXPECT_EQ(items, (QStringList{"Pelco-P", "Pelco-D", "Vista PD", "Dongyang", "Vitek"})) << c.what;
        }
    }
}

TEST(PtzDeviceModel, ValueTextsAndLists)
{
    SetupDbRecord db = HostRecord();
    const auto info = BasicInfo({{1, 2}, {2, 0}, {6, 6}});
    PtzDeviceModel cam(db, Device::Camera, kOff);
    cam.SetTable(PtzProtocolTable::FromBasic(Device::Camera, info.data(), info.size()));
    // Protocol 2 is slot 6 ("Vitek") with 6 rates, so baud 5 is the last of them, "76800 bps"; row
    // 1's codes 70 and 255 fall in no table and give empty texts.
    Put(db, 0, {0, 2, 5});
    Put(db, 1, {12, 70, 255}); // codes outside both tables
    EXPECT_EQ(cam.ValueText(kTabId, 0), kOff);
    EXPECT_EQ(cam.ValueText(kTabId, 1), "12");
    EXPECT_EQ(cam.ValueText(kTabProtocol, 0), "Vitek");
    EXPECT_EQ(cam.ValueText(kTabBaud, 0), "76800 bps");
    EXPECT_EQ(cam.ValueText(kTabProtocol, 1), "");
    EXPECT_EQ(cam.ValueText(kTabBaud, 1), "");
    EXPECT_EQ(cam.ListItems(kTabId, 0), IdListItems(kOff));
    EXPECT_EQ(cam.ListItems(kTabBaud, 0), (QStringList{"2400 bps", "4800 bps", "9600 bps", "19200 bps",
                                                       "38400 bps", "76800 bps"}));
    EXPECT_EQ(cam.ListItems(kTabBaud, 1), QStringList()) << "a protocol outside the table: an empty list";
    // The list width depends only on the tab, so it is static and needs no record.
    EXPECT_EQ(PtzDeviceModel::ListWidth(kTabId), 100);
    EXPECT_EQ(PtzDeviceModel::ListWidth(kTabBaud), 140);

    // The keyboard: "None" while its protocol offers no rate, the stored rate otherwise.
    PtzDeviceModel kbd(db, Device::Keyboard, kOff);
    const auto kinfo = BasicInfo({}, {{1, 3}, {2, 0}});
    kbd.SetTable(PtzProtocolTable::FromBasic(Device::Keyboard, kinfo.data(), kinfo.size()));
    // Keyboard protocol 0 offers 3 rates, so baud 2 shows "9600 bps"; after protocol 1, which
    // offers none, the same stored 2 shows "None".
    db.Set(setupdb::kPtzKeyboardBaud, 0, 2);
    EXPECT_EQ(kbd.ValueText(kTabBaud, 0), "9600 bps");
    db.Set(setupdb::kPtzKeyboardProtocol, 0, 1);
    EXPECT_EQ(kbd.ValueText(kTabProtocol, 0), "Vista KBD");
    EXPECT_EQ(kbd.ValueText(kTabBaud, 0), "None");
    EXPECT_EQ(kbd.ValueText(kTabId, 1), ""); // the keyboard has one row

    // The recorder's own table without a first keyboard name offers no protocol list.
    const auto ex = ExtendedInfo({}, {{"", 0}, {"KBD-X", 2}});
    // With an empty first keyboard name, the protocol list is absent and a choice on it is refused
    // with no write.
    kbd.SetTable(PtzProtocolTable::FromExtended(Device::Keyboard, ex.data(), ex.size()));
    EXPECT_FALSE(kbd.ListItems(kTabProtocol, 0).has_value());
    EXPECT_FALSE(kbd.ApplyListChoice(kTabProtocol, {0}, 0));
}

TEST(PtzDeviceModel, ListsOpenWithNothingToOfferExceptTheKeyboardsOnTheRecordersOwnTable)
{
    const auto basic = BasicInfo({{1, 0}}, {{1, 0}});
    const auto own = ExtendedInfo({{"", 0}, {"CAM-X", 0}}, {{"KBD-X", 0}});
    const auto ownNoFirst = ExtendedInfo({}, {{"", 0}, {"KBD-Y", 2}});
    // A default table stands for no protocol data from the recorder.
    const PtzProtocolTable none;
    struct Case {
        const char* what;
        Device device;
        PtzProtocolTable table;
        int tab;
        std::optional<QStringList> items;
    };
    // Only keyboards on the recorder's own table can get no list (nullopt); every camera case, and
    // keyboards on a basic or missing table, get an empty list that still opens.
    const Case cases[] = {
        {"camera, no protocol sent", Device::Camera, none, kTabProtocol, QStringList()},
        {"camera, protocol offering no rate", Device::Camera,
         PtzProtocolTable::FromBasic(Device::Camera, basic.data(), basic.size()), kTabBaud, QStringList()},
        {"camera, the recorder's own table offering no rate", Device::Camera,
         PtzProtocolTable::FromExtended(Device::Camera, own.data(), own.size()), kTabBaud, QStringList()},
        {"keyboard, no protocol sent", Device::Keyboard, none, kTabProtocol, QStringList()},
        {"keyboard, basic table offering no rate", Device::Keyboard,
         PtzProtocolTable::FromBasic(Device::Keyboard, basic.data(), basic.size()), kTabBaud, QStringList()},
        {"keyboard, own table offering no rate", Device::Keyboard,
         PtzProtocolTable::FromExtended(Device::Keyboard, own.data(), own.size()), kTabBaud, std::nullopt},
        {"keyboard, own table without a first name", Device::Keyboard,
         PtzProtocolTable::FromExtended(Device::Keyboard, ownNoFirst.data(), ownNoFirst.size()), kTabProtocol,
         std::nullopt},
        {"keyboard, own table with a first name", Device::Keyboard,
         PtzProtocolTable::FromExtended(Device::Keyboard, own.data(), own.size()), kTabProtocol,
         QStringList{"KBD-X"}},
    };
    for (const Case& c : cases) {
        SetupDbRecord db = HostRecord();
        PtzDeviceModel model(db, c.device, kOff);
        model.SetTable(c.table);
        EXPECT_EQ(model.ListItems(c.tab, 0), c.items) << c.what;
    }
}

TEST(PtzDeviceModel, KeyboardWritesElementZeroOnly)
{
    SetupDbRecord db = HostRecord();
    for (int i = 1; i < 16; ++i) {
        db.Set(setupdb::kPtzKeyboardId, i, std::uint8_t(100 + i));
        db.Set(setupdb::kPtzKeyboardProtocol, i, std::uint8_t(50 + i));
        db.Set(setupdb::kPtzKeyboardBaud, i, std::uint8_t(200 + i));
    }
    // Row 0 starts with baud 5; rows 1 to 15 get distinct non-zero values, so any write past
    // element 0 changes a byte.
    db.Set(setupdb::kPtzKeyboardBaud, 0, 5);
    const auto info = BasicInfo({}, {{1, 6}, {2, 2}});
    PtzDeviceModel kbd(db, Device::Keyboard, kOff);
    kbd.SetTable(PtzProtocolTable::FromBasic(Device::Keyboard, info.data(), info.size()));
    // The record is copied in wire layout before the edits so that every byte that changed can be
    // found afterwards.
    const auto before = db.NetworkBytes();

    kbd.ListItems(kTabProtocol, 0);
    // Protocol code 1 offers 2 rates, so baud 5 falls to the last of them, 1.
    EXPECT_TRUE(kbd.ApplyListChoice(kTabProtocol, {0}, 1)); // 6 rates to 2: baud 5 becomes 1
    kbd.ListItems(kTabId, 0);
    // Choice 7 is "+1", taking the ID from 0 to 1; the slider call below then overwrites it.
    EXPECT_TRUE(kbd.ApplyListChoice(kTabId, {0}, 7));
    kbd.ApplySlider({0}, 300);
    // A slider value of 300 is stored as 255, the largest value a byte holds.
    EXPECT_EQ(db.Get(setupdb::kPtzKeyboardId, 0), 255);
    EXPECT_EQ(db.Get(setupdb::kPtzKeyboardProtocol, 0), 1);
    EXPECT_EQ(db.Get(setupdb::kPtzKeyboardBaud, 0), 1);
    // The keyboard has only row 0, so a target of row 1 is refused.
    EXPECT_FALSE(kbd.ApplyListChoice(kTabId, {1}, 3)); // no second row

    // Only the three element-0 bytes differ.
    const auto after = db.NetworkBytes();
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.push_back(i);
    // Exactly three bytes differ, one per keyboard field, each 16 bytes after the last.
    EXPECT_EQ(changed, (std::vector<std::size_t>{3156, 3172, 3188}));
}

TEST(PtzSpeedModel, WordsSnapAndClamp)
{
    SetupDbRecord db = HostRecord();
    PtzSpeedModel speed(db);
    db.Set(setupdb::kPtzTiltLow, 3, 12);
    // The slider shows the stored word plus 1, capped at 10: a stored 0 shows 1, and a stored 12
    // shows 10, not 13.
    EXPECT_EQ(speed.SliderPos(0, 0), 1);  // a stored 0 is speed 1
    EXPECT_EQ(speed.SliderPos(2, 3), 10); // a stored 12 shows 10...
    EXPECT_EQ(db.Get(setupdb::kPtzTiltLow, 3), 12); // ...and is kept

    // ApplySlider returns the position after snapping and stores that position minus 1 in every
    // target row of tab 3.
    EXPECT_EQ(speed.ApplySlider(3, {1, 4}, 6), 6); // tilt high of rows 2 and 5
    EXPECT_EQ(speed.ApplySlider(0, {7}, 0), 1);    // dragged to 0 snaps back to 1
    // Position 10 is stored as 9 in tab 1, row 15.
    EXPECT_EQ(speed.ApplySlider(1, {15}, 10), 10);

    // Word (t, c) at 4320 + 32 t + 2 c, host order while the window is open.
    const std::uint8_t* raw = db.Data();
    // Reads word (t, c) straight from the host-order buffer, skipping the record's accessors, to
    // pin the layout.
    auto word = [raw](int t, int c) {
        std::uint16_t v;
        std::memcpy(&v, raw + 4320 + 32 * t + 2 * c, 2);
        return int(v);
    };
    EXPECT_EQ(word(3, 1), 5);
    EXPECT_EQ(word(3, 4), 5);
    EXPECT_EQ(word(0, 7), 0);
    EXPECT_EQ(word(1, 15), 9);
    EXPECT_EQ(word(2, 3), 12);
    // Every word outside the four writes and the one set earlier stays 0, so no neighbouring row
    // or tab was touched.
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 16; ++c)
            if (!(t == 3 && (c == 1 || c == 4)) && !(t == 1 && c == 15) && !(t == 2 && c == 3)) {
                EXPECT_EQ(word(t, c), 0) << t << " " << c;
            }
    // On the wire the words are big-endian.
    const auto wire = db.NetworkBytes();
    // Word (3, 1) sits at 4418; its high byte comes first on the wire, so 5 reads as 0 then 5.
    EXPECT_EQ(wire[4320 + 32 * 3 + 2], 0);
    EXPECT_EQ(wire[4320 + 32 * 3 + 3], 5);
}
