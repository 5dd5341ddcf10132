// The recorder's PTZ protocol tables, its daylight-saving rules and its
// sub-product as the emulator is told to send them, read by the connection
// and by the PTZ pages' table in use.
#include "CatalogueFixture.h"

#include "setup/system/SetupPtzDevicePage.h"

using namespace nettest;
using ptzsetup::Device;

TEST(PtzTables, BasicTablesWithoutTheRecordersNames)
{
    // With the extended info off, the tables stay basic: the recorder sends codes and baud counts,
    // and the names come from the built-in table.
    emu::EmulatorConfig config = NoMedia();
    config.subMajor = 5;
    config.subMinor = 2;
    config.etcInfoEx = false;
    // The all-zero entry at index 1 is left out, so the listed codes are 0 and 2. Entry 2 keeps
    // its baud count of 4 and, with no name sent, reads "Vitek" from the basic table.
    config.cameraProtocols = {{1, 2, ""}, {0, 0, ""}, {6, 4, ""}};
    config.keyboardProtocols = {{2, 1, ""}};
    // There are two rules. The second is checked at its first, fifth and last of ten fields, so a
    // shift in field order would show.
    config.dstRules = {{0, 1, 0, 2, 0, 10, 4, 0, 3, 0}, {3, 0, 6, 1, 30, 8, 2, 6, 1, 30}};
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    ASSERT_TRUE(Sync(rig));
    // Sub-product 5.2 is what sets m_bSub52.
    EXPECT_TRUE(c.m_bSub52.load());
    EXPECT_FALSE(c.m_bEtcInfoEx.load());

    const ptzsetup::PtzProtocolTable camera = PtzTableInUse(SetupConnectionFacts::Read(&c), Device::Camera);
    EXPECT_FALSE(camera.IsExtended());
    EXPECT_EQ(camera.ListedCodes(), (std::vector<int>{0, 2}));
    EXPECT_EQ(camera.Name(2), "Vitek");
    EXPECT_EQ(camera.BaudCount(2), 4);
    EXPECT_EQ(PtzTableInUse(SetupConnectionFacts::Read(&c), Device::Keyboard).Name(0), "Vista KBD");

    const DstInfoRecord dst = c.GetDstInfo();
    EXPECT_EQ(dst.count, 2u);
    EXPECT_EQ(dst.rules[1][0], 3);
    EXPECT_EQ(dst.rules[1][4], 30);
    EXPECT_EQ(dst.rules[1][9], 30);
}

TEST(PtzTables, TheRecordersOwnNamesReplaceTheBasicTables)
{
    emu::EmulatorConfig config = NoMedia();
    // As with the basic tables, the empty middle entry is not listed. The sixteen-character name
    // comes through whole, and entry 2's baud count of 5 comes from the recorder.
    config.cameraProtocolNames = {{0, 3, "DOME-A"}, {0, 0, ""}, {0, 5, "ABCDEFGHIJKLMNOP"}};
    config.keyboardProtocolNames = {{0, 2, "KBD-1"}};
    CatalogueRig rig(config);
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    // The tables are read only after the connection shows the extended info, so the recorder's
    // names are in place.
    ASSERT_TRUE(WaitUntil([&] { return c.m_bEtcInfoEx.load(); }));
    EXPECT_FALSE(c.m_bSub52.load());

    const ptzsetup::PtzProtocolTable camera = PtzTableInUse(SetupConnectionFacts::Read(&c), Device::Camera);
    EXPECT_TRUE(camera.IsExtended());
    EXPECT_EQ(camera.ListedCodes(), (std::vector<int>{0, 2}));
    EXPECT_EQ(camera.Name(0), "DOME-A");
    EXPECT_EQ(camera.Name(2), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(camera.BaudCount(2), 5);
    const ptzsetup::PtzProtocolTable keyboard = PtzTableInUse(SetupConnectionFacts::Read(&c), Device::Keyboard);
    EXPECT_EQ(keyboard.Name(0), "KBD-1");
    EXPECT_EQ(keyboard.BaudCount(0), 2);
}
