// The general record settings page: layouts by firmware and product, the
// lists it asks for and what each choice stores, values no list holds, and
// the mode-2 re-split when sub-product 6 leaves event mode 0.
#include "RecPageRig.h"

#include "setup/RecSettingDlg.h"
#include "setup/SetupListPopupDlg.h"
#include "setup/SetupValues.h"

using namespace platform;
using rectest::RecPageRig;
using rectest::Recorder;

namespace {

using R = CRecSettingDlg;

// Each test calls this before Open, so the version is already in the record when the page is made;
// the casts to uint8_t mean a value above 255 would wrap.
void Firmware(RecPageRig& rig, int major, int minor)
{
    rig.record.Set(setupdb::kVersionMajor, std::uint8_t(major));
    rig.record.Set(setupdb::kVersionMinor, std::uint8_t(minor));
}

// isVisibleTo(&page) asks whether the label would show once the page itself is shown, so the
// result depends only on what the page hides and not on whether the page window is on screen.
bool Shown(R& page, int id)
{
    return page.Label(id).isVisibleTo(&page);
}

} // namespace

TEST(RecSettingPage, LayoutsByFirmwareFeatureAndProduct)
{
    // The resolution flag covers both the resolution and the frame-rate labels; regionY is the
    // expected top of the Region button in that layout.
    struct Case {
        int major, minor;
        Recorder r;
        int layout;
        bool resolution, preEvent, audio, eventMode, block;
        int regionY;
        bool audioConfig;
    };
    // Recorder{16} gives L1 on firmware 4.2 but L5 on 4.3, and two different recorders both end in
    // L6. The Region button sits at 368 rather than 396 exactly in the rows where Audio Config is
    // shown, and eventMode equals block in every row.
    const Case cases[] = {
        {4, 2, Recorder{16}, R::L1, true, true, true, false, false, 396, false},
        {4, 3, Recorder{16, 1, 1, false, true}, R::L2, false, true, true, false, false, 396, false},
        {4, 3, Recorder{8, 6, 1, false, true, 0, true}, R::L3, false, true, false, true, true, 368, true},
        {5, 0, Recorder{16, 5, 1, false, true}, R::L4, false, true, true, true, true, 396, false},
        {4, 3, Recorder{16}, R::L5, false, false, true, false, false, 396, false},
        {4, 3, Recorder{4, 6, 1, false, false, 0, true}, R::L6, false, false, false, true, true, 396, false},
        {4, 3, Recorder{0}, R::L6, false, false, false, true, true, 368, true},
        {5, 0, Recorder{16, 5}, R::L7, false, false, true, true, true, 396, false},
    };
    for (const Case& c : cases) {
        RecPageRig rig;
        Firmware(rig, c.major, c.minor);
        auto* page = rig.Open<R>(SetupPageId::RecSetting, c.r);
        ASSERT_NE(page, nullptr);
        // Two cases share the tag "4.3 L6", so a failure in either shows the same text.
        const std::string what = std::to_string(c.major) + "." + std::to_string(c.minor) + " L" + std::to_string(c.layout);
        EXPECT_EQ(page->CurrentLayout(), c.layout) << what;
        EXPECT_EQ(Shown(*page, R::IDC_RESOLUTION), c.resolution) << what;
        EXPECT_EQ(Shown(*page, R::IDC_FRAME_RATE), c.resolution) << what;
        EXPECT_EQ(Shown(*page, R::IDC_PRE_EVENT), c.preEvent) << what;
        // Post-event is the one row expected in every layout.
        EXPECT_TRUE(Shown(*page, R::IDC_POST_EVENT)) << what;
        EXPECT_EQ(Shown(*page, R::IDC_AUDIO_CHANNEL), c.audio) << what;
        EXPECT_EQ(Shown(*page, R::IDC_EVENT_MODE), c.eventMode) << what;
        // The third block-value label stands for the whole block of rows.
        EXPECT_EQ(Shown(*page, R::IDC_BLOCK_VALUE0 + 2), c.block) << what;
        // Only L1 shows the first switch.
        EXPECT_EQ(page->Button(R::IDC_ON1).isVisibleTo(page), c.layout == R::L1) << what;
        EXPECT_EQ(page->Button(R::IDC_REGION).geometry().y(), c.regionY) << what;
        EXPECT_EQ(page->Button(R::IDC_AUDIO_CONFIG).isVisibleTo(page), c.audioConfig) << what;
    }
    // No Region on sub-product 2.
    RecPageRig rig;
    // Firmware is not set here, so the version bytes are the rig's defaults.
    auto* page = rig.Open<R>(SetupPageId::RecSetting, Recorder{16, 2});
    EXPECT_FALSE(page->Button(R::IDC_REGION).isVisibleTo(page));
}

TEST(RecSettingPage, ChoicesStoreTheirValuesAndUnknownValuesShowNeutrally)
{
    RecPageRig rig;
    Firmware(rig, 4, 2);
    rig.record.Set(setupdb::kVideoStandard, 1); // PAL
    rig.record.Set(setupdb::kRecResolution, 2);
    rig.record.Set(setupdb::kRecThreeStep, 9);            // no such option
    // Value 5 at index 0 is not on the pre-event list, and 9 at index 2 on the next line is out of
    // range; both labels read "0" instead.
    rig.record.Set(setupdb::kPreEventDuration, 0, 5);     // not on the list
    rig.record.Set(setupdb::kNonEventFrameRate, 2, 9);    // beyond its digits
    rig.record.Set(setupdb::kAudioChannel, 200);
    auto* page = rig.Open<R>(SetupPageId::RecSetting, Recorder{16});
    EXPECT_EQ(page->Label(R::IDC_OPTION).GetWindowText(), setupvalue::kUnknown);
    EXPECT_EQ(page->Label(R::IDC_AUDIO_CHANNEL).GetWindowText(), setupvalue::kUnknown);
    EXPECT_EQ(page->Label(R::IDC_PRE_EVENT).GetWindowText(), QStringLiteral("0"));
    EXPECT_EQ(page->Label(R::IDC_BLOCK_VALUE0 + 2).GetWindowText(), QStringLiteral("0"));
    // Showing values that no list holds writes nothing back to the record.
    EXPECT_TRUE(rig.Changes().empty());

    // The frame-rate list: 0 .. 6 for 16 channels of PAL CIF, in four columns.
    RecPageRig::Click(*page, R::IDC_FRAME_RATE);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    // Seven entries for the rates 0 to 6.
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 7);
    // Index 9 lies past the seven entries, so it is ignored.
    rig.frame->OnListPopupSelect(page, R::ROW_FRAME_RATE, 9); // not offered: nothing
    EXPECT_TRUE(rig.Changes().empty());

    // Choosing 2CIF sets the rate to its most at once; choosing it again resets the rate again.
    page->ApplyListChoice(R::ROW_RESOLUTION, 1);
    // Changes maps offset to value: 644 takes resolution index 1 and 647 the frame rate 3, the top
    // of the 2CIF list.
    EXPECT_EQ(rig.Changes(), (std::map<int, int>{{644, 1}, {647, 3}}));
    page->ApplyListChoice(R::ROW_FRAME_RATE, 1);
    page->ApplyListChoice(R::ROW_RESOLUTION, 1);
    // After rate 1 was picked, choosing the same resolution again still writes 3 back.
    EXPECT_EQ(rig.Range(647, 1), std::vector<int>{3});

    page->ApplyListChoice(R::ROW_PRE_EVENT, 0);
    page->ApplyListChoice(R::ROW_OPTION, 2);
    page->ApplyListChoice(R::ROW_AUDIO, 7);
    page->ApplyListChoice(R::ROW_NON_EVENT0 + 2, 5);
    // The post-event value 240 is stored and shown as it stands, with 10 and 240 as the other two
    // arguments.
    page->ApplySliderValue(R::ROW_POST_EVENT, 240, 10, 240);
    EXPECT_EQ(rig.record.Get(setupdb::kPreEventDuration), 0);
    EXPECT_EQ(rig.record.Get(setupdb::kPostEventDuration), 240);
    EXPECT_EQ(page->Label(R::IDC_POST_EVENT).GetWindowText(), QStringLiteral("240"));
    EXPECT_EQ(rig.Range(652, 1), std::vector<int>{2});
    EXPECT_EQ(rig.Range(4517, 1), std::vector<int>{7});
    EXPECT_EQ(rig.Range(4455, 1), std::vector<int>{5});

    // The second switch is editable, the first only shown.
    RecPageRig::Click(*page, R::IDC_ON2);
    RecPageRig::Click(*page, R::IDC_ON1);
    // Offset 645 stays 0 after the click on ON1, while ON2 sets 646 to 1.
    EXPECT_EQ(rig.Range(645, 2), (std::vector<int>{0, 1}));
    // An out-of-range resolution 7 gets the same maximum as 4CIF.
    EXPECT_EQ(R::GetMaxRate(false, 7, 4), 7); // an unknown resolution lists as 4CIF
}

TEST(RecSettingPage, LeavingEventModeZeroOnSubProduct6ResplitsTheMode2Rates)
{
    RecPageRig rig;
    Firmware(rig, 5, 0);
    rig.Fill(4076, {1, 0, 0, 0, 0, 0, 0, 0}); // channel 1 at 2CIF
    rig.Fill(720, {1, 1, 1, 1, 1, 1, 1, 1});
    auto* page = rig.Open<R>(SetupPageId::RecSetting, Recorder{8, 6, 1, false, false, 0, true});
    // The event mode is already 0, so re-choosing it changes no byte at all.
    page->ApplyListChoice(R::ROW_EVENT_MODE, 0); // 0 again: nothing beyond the byte
    EXPECT_TRUE(rig.Changes().empty());
    page->ApplyListChoice(R::ROW_EVENT_MODE, 1);
    EXPECT_EQ(rig.record.Get(setupdb::kEventMode), 1u);
    EXPECT_EQ(rig.Range(4076, 8), std::vector<int>(8, 1));
    // Switching to mode 1 sets every 4076 entry to 1 and writes 8, 8, 8, 8, 7, 7, 7, 7 into the
    // mode-2 rates.
    EXPECT_EQ(rig.Range(720, 8), (std::vector<int>{8, 8, 8, 8, 7, 7, 7, 7}));
    // The motion page used for the split is not left open; the setting page stays the open one.
    EXPECT_EQ(rig.frame->Page(SetupPageId::RecMotion), nullptr); // made for the split only
    EXPECT_EQ(rig.frame->Page(SetupPageId::RecSetting), page);
    // 1 again, or back to 0: the mode-2 rates stay.
    rig.Fill(720, {2});
    page->ApplyListChoice(R::ROW_EVENT_MODE, 1);
    page->ApplyListChoice(R::ROW_EVENT_MODE, 0);
    // The re-split runs only when the mode leaves 0, so neither 1 again nor a return to 0 touches
    // the 2 at 720.
    EXPECT_EQ(rig.Range(720, 1), std::vector<int>{2});

    // Not sub-product 6: the event mode alone.
    rig.Fill(720, {1, 1});
    // The page is reopened on the same rig with sub-product 5, so 0 then 1 must leave the two 720
    // bytes at 1.
    page = rig.Open<R>(SetupPageId::RecSetting, Recorder{8, 5});
    page->ApplyListChoice(R::ROW_EVENT_MODE, 0);
    page->ApplyListChoice(R::ROW_EVENT_MODE, 1);
    EXPECT_EQ(rig.Range(720, 2), (std::vector<int>{1, 1}));
}
