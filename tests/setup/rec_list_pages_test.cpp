// The record mode slots, the audio input map and the alarm presets: what
// their lists offer and what each choice stores.
#include "RecPageRig.h"

#include "platform/Resources.h"

#include <QFocusEvent>
#include "setup/RecListPages.h"
#include "setup/SetupListPopupDlg.h"
#include "setup/SetupValues.h"

using namespace platform;
using rectest::RecPageRig;
using rectest::Recorder;

namespace {

constexpr int kSlots = 2652, kInputs = 6988;
constexpr int kCamera = 6272, kAction = 6336;

} // namespace

TEST(RecListPages, AModeSitsInOneSlotAndModeFourIsNeverOffered)
{
    struct Case {
        std::vector<int> before;
        int slot, index;
        std::vector<int> after;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 6}, 0, 2, {2, 1, 6, 3, 6}},  // mode 2 to slot 1 empties slot 3
        {{0, 6, 2, 6, 6}, 0, 5, {6, 6, 2, 6, 6}},  // none changes no other slot
        {{0, 1, 2, 3, 6}, 1, 1, {0, 1, 2, 3, 6}},  // the mode it holds
        {{0, 1, 2, 3, 6}, 0, 4, {5, 1, 2, 3, 6}},  // mode 5 in the first slot
        {{4, 5, 2, 3, 6}, 2, 4, {4, 5, 6, 3, 6}},  // stored 4 and 5 kept until changed
        {{0, 1, 2, 3, 6}, 1, 9, {0, 1, 2, 3, 6}},  // an index no list has
    };
    for (const Case& c : cases) {
        RecPageRig rig;
        rig.Fill(kSlots, c.before);
        auto* page = rig.Open<CRecModeSlotDlg>(SetupPageId::RecModeSlot, Recorder{4, 1});
        ASSERT_NE(page, nullptr);
        page->ApplyListChoice(c.slot, c.index);
        EXPECT_EQ(rig.Range(kSlots, 5), c.after) << c.slot << " " << c.index;
        for (int s = 0; s < 5; ++s)
            EXPECT_EQ(page->Value(s).GetWindowText(), page->ModeName(c.after[std::size_t(s)]));
    }
    EXPECT_EQ(CRecModeSlotDlg::Offered(0), (std::vector<int>{0, 1, 2, 3, 5, 6}));
    EXPECT_EQ(CRecModeSlotDlg::Offered(3), (std::vector<int>{0, 1, 2, 3, 6}));

    // The list of a slot, and the names by product; a byte beyond the names shows neutrally.
    RecPageRig rig;
    rig.Fill(kSlots, {0, 1, 2, 3, 9});
    auto* page = rig.Open<CRecModeSlotDlg>(SetupPageId::RecModeSlot, Recorder{4, 4});
    EXPECT_EQ(page->Value(0).GetWindowText(), setupvalue::ItemResText(6050));
    EXPECT_EQ(page->Value(4).GetWindowText(), setupvalue::kUnknown);
    RecPageRig::Click(*page, CRecModeSlotDlg::IDC_VALUE0);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 6);
    EXPECT_TRUE(rig.Changes().empty());
}

TEST(RecListPages, AudioInputsTakeChannelsNoOtherInputHolds)
{
    RecPageRig rig;
    rig.Fill(kInputs, {0, 1, 2, 3});
    auto* page = rig.Open<CAudioInputMapDlg>(SetupPageId::AudioInputMap, Recorder{8});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->FreeChannels(0), (std::vector<int>{0, 4, 5, 6, 7}));
    RecPageRig::Click(*page, CAudioInputMapDlg::IDC_LABEL0 + 1);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 5);
    rig.frame->OnListPopupSelect(page, 0, 2); // channel 6
    EXPECT_EQ(rig.Range(kInputs, 4), (std::vector<int>{5, 1, 2, 3}));
    EXPECT_EQ(page->Value(0).GetWindowText(), Resources::Instance().LoadString(5152) + " 6");

    // Two other inputs on one channel: the list is one short and the last free channel is left out.
    rig.Fill(kInputs, {0, 1, 1, 3});
    page = rig.Open<CAudioInputMapDlg>(SetupPageId::AudioInputMap, Recorder{8});
    EXPECT_EQ(page->FreeChannels(0), (std::vector<int>{0, 2, 4, 5, 6, 7}));
    RecPageRig::Click(*page, CAudioInputMapDlg::IDC_LABEL0 + 1);
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 5);
    rig.frame->OnListPopupSelect(page, 0, 5); // not offered
    EXPECT_TRUE(rig.Changes().empty());

    // Four channels, all mapped: each list offers the input's own channel.
    rig.Fill(kInputs, {3, 2, 1, 0});
    page = rig.Open<CAudioInputMapDlg>(SetupPageId::AudioInputMap, Recorder{4});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(page->FreeChannels(k), std::vector<int>{3 - k});
}

TEST(RecListPages, PresetCamerasAreUniquePerItemAndNumbersAreCheckedWhenTyped)
{
    RecPageRig rig;
    rig.Fill(kCamera + 4, {3}); // item 2, slot 1: camera 3
    rig.Fill(kAction, {7});
    rig.record.Set(setupdb::kVersionMajor, 5);
    auto* page = rig.Open<CAlarmPresetDlg>(SetupPageId::AlarmPreset, Recorder{8});
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->SingleItem());
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(page->ItemButton(k).isVisibleTo(page), k < 8) << k;
    EXPECT_EQ(page->ActionLabel(0).GetWindowText(), page->ActionLabel(1).GetWindowText()); // 7 reads as the first action

    RecPageRig::Click(*page, CAlarmPresetDlg::IDC_ITEM0 + 1);
    EXPECT_EQ(page->CurrentItem(), 1);
    RecPageRig::Click(*page, CAlarmPresetDlg::IDC_VALUE0 + 1);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 9); // none and cameras 1-8
    page->ApplyListChoice(1, 3);                    // camera 3 is in slot 1 already
    EXPECT_TRUE(rig.Changes().empty());
    page->ApplyListChoice(1, 0);                    // none, twice
    page->ApplyListChoice(2, 0);
    page->ApplyListChoice(5, 1);                    // slot 2's action
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{kAction + 4 + 1, 1}}));
    page->ApplyListChoice(5, 2);                    // a third action only on 5.2 sensors
    EXPECT_EQ(rig.Range(kAction + 5, 1), std::vector<int>{1});
    RecPageRig::Click(*page, CAlarmPresetDlg::IDC_ITEM0 + 2);
    page->ApplyListChoice(0, 3);                    // another item: taken
    EXPECT_EQ(rig.Range(kCamera + 8, 1), std::vector<int>{3});

    struct Typed {
        const char* text;
        int stored;
    };
    for (const Typed t : {Typed{"0", 1}, Typed{"1000", 1}, Typed{"65536", 1}, Typed{"", 1}, Typed{"999", 999},
                          Typed{"-5", 1}, Typed{"42", 42}}) {
        EXPECT_EQ(CAlarmPresetDlg::ParsePresetNumber(QString::fromLatin1(t.text)), t.stored) << t.text;
        page->NumberEdit(3).SetWindowText(QString::fromLatin1(t.text));
        page->CommitNumber(3);
        EXPECT_EQ(rig.record.Get(setupdb::kAlarmPresetNumber, 4 * 2 + 3), t.stored) << t.text;
        EXPECT_EQ(page->NumberEdit(3).GetWindowText(), QString::number(t.stored));
    }
    // Leaving the edit stores what was typed.
    page->NumberEdit(0).SetWindowText(QStringLiteral("77"));
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(&page->NumberEdit(0), &leave);
    EXPECT_EQ(rig.record.Get(setupdb::kAlarmPresetNumber, 4 * 2 + 0), 77);
}

TEST(RecListPages, PresetItemsByProduct)
{
    struct Case {
        int major, minor;
        Recorder r;
        int items;
        bool three;
    };
    const Case cases[] = {
        {5, 0, Recorder{16, 5, 1, false, false, 1}, 1, false},
        {5, 1, Recorder{16, 6, 1, false, false, 0, true}, 4, false},
        {5, 2, Recorder{16, 6, 1, false, false, 0, true}, 4, true},
        {5, 2, Recorder{16}, 16, false},
    };
    for (const Case& c : cases) {
        RecPageRig rig;
        rig.record.Set(setupdb::kVersionMajor, std::uint8_t(c.major));
        rig.record.Set(setupdb::kVersionMinor, std::uint8_t(c.minor));
        auto* page = rig.Open<CAlarmPresetDlg>(SetupPageId::AlarmPreset, c.r);
        int shown = 0;
        for (int k = 0; k < 16; ++k)
            shown += page->ItemButton(k).isVisibleTo(page) ? 1 : 0;
        EXPECT_EQ(shown, c.items) << c.major << "." << c.minor;
        EXPECT_EQ(page->ThreeActions(), c.three) << c.major << "." << c.minor;
        page->ApplyListChoice(4, 2);
        EXPECT_EQ(rig.Range(kAction, 1), std::vector<int>{c.three ? 2 : 0});
    }
}
