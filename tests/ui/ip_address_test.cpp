// The IPv4 address field: what its four number fields read as, what typing
// into them keeps, and which changes the parent is told of.
#include "ui/IpAddressCtrl.h"

#include "support/KeyInput.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

using namespace platform;

namespace {

using Address = std::array<std::uint8_t, 4>;

// Keeps the WM_COMMAND notices its children send: (id, code).
class NoticeKeeper : public Window {
public:
    // Each entry is (control id, notification code), kept in the order the notices arrive; tests
    // clear it right before the step they check.
    std::vector<std::pair<int, int>> notices;

protected:
    void OnCommand(int id, int code) override { notices.emplace_back(id, code); }
};

class IpAddressCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The control is a child of `parent` with id 77, so every notice it sends lands in
        // `parent.notices` tagged with that id; the ASSERT stops the test if creation fails.
        ASSERT_TRUE(ip.Create(QString(), WS_CHILD | WS_VISIBLE, Rect(0, 0, 140, 20), &parent, kId));
    }

    static constexpr int kId = 77;
    NoticeKeeper parent;
    CIpAddressCtrl ip;
};

} // namespace

TEST_F(IpAddressCtrlTest, MakingAndSettingTellTheParentNothing)
{
    EXPECT_TRUE(parent.notices.empty()) << "the fields' creation is no change";
    // A freshly made control reads all four fields as 0.
    EXPECT_EQ(ip.GetAddress(), (Address{0, 0, 0, 0}));
    ip.SetAddress({192, 168, 1, 20});
    EXPECT_EQ(ip.GetAddress(), (Address{192, 168, 1, 20}));
    EXPECT_EQ(ip.Field(3).GetWindowText(), "20");
    EXPECT_TRUE(parent.notices.empty());
}

TEST_F(IpAddressCtrlTest, FieldTextsReadClampedAndBlankAsZero)
{
    const struct {
        const char* fields[4];
        Address read;
    } cases[] = {
        {{"10", "0", "2", "255"}, {10, 0, 2, 255}},
        {{"999", "256", "300", "1"}, {255, 255, 255, 1}}, // above 255 reads 255
        {{"", "", "7", ""}, {0, 0, 7, 0}},                // blank reads 0
        {{"007", "00", "0", "099"}, {7, 0, 0, 99}},
    };
    // Each case writes the four field texts directly and reads them back through GetAddress: "999"
    // reads 255, "" reads 0 and "007" reads 7, so reading clamps, treats blank as zero and ignores
    // leading zeros.
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i)
            ip.Field(i).SetWindowText(c.fields[i]);
        EXPECT_EQ(ip.GetAddress(), c.read) << c.fields[0] << "." << c.fields[1] << "." << c.fields[2] << "."
                                           << c.fields[3];
    }
}

TEST_F(IpAddressCtrlTest, TypingKeepsThreeDigitsAndTellsTheParentOfEachChange)
{
    ip.SetAddress({0, 0, 0, 0});
    ip.Field(1).SetWindowText(QString());
    // Field 1 is emptied first so the typed digits start a fresh number, and notices are dropped
    // so only the keystrokes count.
    parent.notices.clear();
    // Of "1a2.34", the letter and the full stop are refused and the 4 would be a fourth digit, so
    // only 1, 2 and 3 are kept, each with its own notice.
    keys::TypeStrokes(ip.Field(1).LineEdit(), "1a2.34");
    EXPECT_EQ(ip.Field(1).GetWindowText(), "123"); // digits only, three at most
    EXPECT_EQ(ip.GetAddress(), (Address{0, 123, 0, 0}));
    ASSERT_EQ(parent.notices.size(), 3u) << "one notice per digit kept";
    for (const auto& [id, code] : parent.notices) {
        EXPECT_EQ(id, kId);
        EXPECT_EQ(code, IPN_FIELDCHANGED);
    }
}
