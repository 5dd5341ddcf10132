// The camera name page: names typed up to 30 characters of the ID edit's set,
// names as received shown and kept whole, slots without their terminator
// neither read nor written past their 32 bytes.
#include "SetupPageRig.h"

#include "setup/SetupCamNameDlg.h"

#include <cstring>

using namespace setuptest;

namespace {

constexpr int Slot(int row) { return 88 + 32 * row; }

std::vector<int> Range(int from, int to) // [from, to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(CamNamePage, TypedNamesStopAtThirtyCharacters)
{
    SetupPageRig rig;
    std::memcpy(rig.record.Data() + Slot(2), "Gate\0", 5);
    CSetupCamNameDlg& page = rig.Open<CSetupCamNameDlg>(SetupPageId::CamName);
    EXPECT_EQ(page.NameEdit(2).GetWindowText(), "Gate");
    EXPECT_EQ(page.NameEdit(2).geometry(), QRect(87, 52, 278, 17));
    EXPECT_EQ(page.Caption(2).GetWindowText(), Res(5152) + "03");
    EXPECT_TRUE(rig.Changed().empty()) << "opening writes nothing";

    page.NameEdit(2).SetSel(0, -1);
    Type(page.NameEdit(2), QString(31, QLatin1Char('z'))); // the 31st is refused
    EXPECT_EQ(page.NameEdit(2).GetWindowText(), QString(30, QLatin1Char('z')));
    EXPECT_EQ(rig.record.Get(setupdb::kCamName, 2), std::string(30, 'z'));
    EXPECT_EQ(rig.Changed(), Range(Slot(2), Slot(2) + 31)); // 30 characters and the terminator

    // Characters outside the ID edit's set are not typed.
    rig.Mark();
    Type(page.NameEdit(2), QStringLiteral("\b#"));
    EXPECT_EQ(rig.record.Get(setupdb::kCamName, 2), std::string(29, 'z'));
    EXPECT_EQ(rig.Changed(), std::vector<int>{Slot(2) + 29});

    // Cleared: an empty name; the slot's other bytes keep what they held.
    rig.Mark();
    page.NameEdit(2).SetSel(0, -1);
    Type(page.NameEdit(2), QStringLiteral("\b"));
    EXPECT_EQ(rig.Changed(), std::vector<int>{Slot(2)});
    EXPECT_EQ(rig.At(Slot(2)), 0);
}

TEST(CamNamePage, ReceivedNamesStayWholeUntilEdited)
{
    SetupPageRig rig;
    std::memset(rig.record.Data() + Slot(0), 'L', 31);
    rig.Put(Slot(0) + 31, 0); // 31 characters: the longest name a slot holds
    std::memcpy(rig.record.Data() + Slot(1), "A#\xE9" "B\0", 5); // characters the edit would not take
    std::memset(rig.record.Data() + Slot(3), 'N', 32); // no terminator
    std::memset(rig.record.Data() + Slot(15), 'E', 32); // the last slot, right before byte 600
    const std::vector<std::uint8_t> received(rig.record.Data(), rig.record.Data() + SetupDbRecord::kSize);

    CSetupCamNameDlg& page = rig.Open<CSetupCamNameDlg>(SetupPageId::CamName);
    EXPECT_EQ(page.NameEdit(0).GetWindowText(), QString(31, QLatin1Char('L')));
    EXPECT_EQ(page.NameEdit(1).GetWindowText(), QString::fromLatin1("A#\xE9" "B"));
    EXPECT_EQ(page.NameEdit(3).GetWindowText(), QString(32, QLatin1Char('N'))); // read to the slot's end, no further
    for (int i = Slot(0); i < 600; ++i)
        ASSERT_EQ(rig.At(i), received[std::size_t(i)]) << "opening changed byte " << i;

    // Editing keeps what the edit would not have let through.
    page.NameEdit(1).LineEdit()->end(false);
    Type(page.NameEdit(1), QStringLiteral("C"));
    EXPECT_EQ(rig.record.Get(setupdb::kCamName, 1), std::string("A#\xE9" "BC"));
    EXPECT_EQ(rig.Changed(), Range(Slot(1) + 4, Slot(1) + 6));

    // A 32-byte name shortened by one: 31 bytes and the terminator, inside its slot.
    for (int row : {3, 15}) {
        rig.Mark();
        page.NameEdit(row).LineEdit()->end(false);
        Type(page.NameEdit(row), QStringLiteral("\b"));
        EXPECT_EQ(rig.Changed(), std::vector<int>{Slot(row) + 31}) << row;
        EXPECT_EQ(rig.At(Slot(row) + 31), 0);
        EXPECT_EQ(rig.At(Slot(row) + 32), received[std::size_t(Slot(row) + 32)]) << "the byte behind the slot";
    }
    // A full edit cannot grow: typing is refused, nothing is written.
    rig.Mark();
    page.NameEdit(0).LineEdit()->end(false);
    Type(page.NameEdit(0), QStringLiteral("x"));
    EXPECT_TRUE(rig.Changed().empty());
}

TEST(CamNamePage, RowsOfTheRecordersChannels)
{
    SetupPageRig rig;
    for (const int channels : {4, 8, 16, 0}) {
        Recorder rec;
        rec.channels = channels;
        CSetupCamNameDlg& page = rig.Open<CSetupCamNameDlg>(SetupPageId::CamName, rec);
        const int rows = channels == 0 ? 16 : channels;
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(page.NameEdit(i).isVisibleTo(&page), i < rows) << channels << " row " << i;
            EXPECT_EQ(page.Caption(i).isVisibleTo(&page), i < rows) << channels << " row " << i;
        }
    }
}
