// The channel pages: one row per channel of the recorder, the window's mask
// edited in place, a change on a ticked row going to every ticked row.
#include "SearchFixture.h"

#include "search/SearchChannelDlg.h"

using namespace searchtest;

namespace {

// Rows whose On button shows the channel switched on.
std::uint32_t ShownMask(CSearchChannelDlg& page)
{
    std::uint32_t mask = 0;
    for (int r = 0; r < page.ChannelCount(); ++r)
        if (page.OnButton(r).GetState() == 1) {
            EXPECT_EQ(page.OffButton(r).GetState(), 0);
            mask |= 1u << r;
        }
    return mask;
}

} // namespace

TEST(SearchChannelPage, ShowsOneRowPerChannelOfTheRecorder)
{
    for (int channels : {4, 8, 16}) {
        SCOPED_TRACE(channels);
        SearchRig rig;
        rig.client.m_hello.channel_num = std::uint8_t(channels);
        rig.Open();
        rig.W().m_dwChannelMask = 0xFFFF0005u; // bits beyond the rows stay as they are
        rig.Menu(PageSlot::SearchMenu)->OnButton(CSearchMenuDlg::BTN_CHANNEL);
        auto* page = dynamic_cast<CSearchChannelDlg*>(rig.OnlyPage());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ChannelCount(), channels);
        for (int r = 0; r < CSearchChannelDlg::kRows; ++r) {
            EXPECT_EQ(page->TickBox(r).isVisibleTo(page), r < channels) << r;
            EXPECT_EQ(page->OnButton(r).isVisibleTo(page), r < channels) << r;
            EXPECT_FALSE(page->IsTicked(r));
        }
        EXPECT_EQ(page->NameLabel(channels - 1).GetWindowText().right(2),
                  QStringLiteral("%1").arg(channels, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(ShownMask(*page), 0x5u);
        page->OnCheckAll();
        for (int r = 0; r < CSearchChannelDlg::kRows; ++r)
            EXPECT_EQ(page->IsTicked(r), r < channels) << r;
        for (int r = 0; r < channels; ++r)
            page->SetChannelOff(r); // every ticked row, so all of them
        EXPECT_EQ(rig.W().m_dwChannelMask, 0xFFFF0000u);
        page->OnUncheckAll();
        EXPECT_FALSE(page->IsTicked(0));
    }
}

TEST(SearchChannelPage, TickedRowsChangeTogether)
{
    struct Step {
        const char* what;
        bool on;
        int row;
        std::uint32_t mask; // after the step
    };
    // Rows 2 and 5 (1 and 4 counted from 0) ticked on an eight-channel recorder.
    const Step steps[] = {
        {"Off on ticked row 2", false, 1, 0xEDu},
        {"Off on unticked row 3", false, 2, 0xE9u},
        {"On on unticked row 3", true, 2, 0xEDu},
        {"On on ticked row 5", true, 4, 0xFFu},
        {"Off on ticked row 5", false, 4, 0xEDu},
        {"Off on a row beyond the recorder's", false, 9, 0xEDu},
    };
    for (PageSlot slot : {PageSlot::SearchChannel, PageSlot::BackupChannel}) {
        SearchRig rig;
        rig.client.m_hello.channel_num = 8;
        rig.Open();
        rig.W().m_dwChannelMask = 0xFF;
        auto* page = dynamic_cast<CSearchChannelDlg*>(rig.W().ShowPage(slot));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Template()->id, slot == PageSlot::SearchChannel ? 981 : 980);
        page->TickBox(1).SendMessage(platform::BM_SETCHECK, platform::BST_CHECKED);
        page->TickBox(4).SendMessage(platform::BM_SETCHECK, platform::BST_CHECKED);
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            if (s.on)
                page->SetChannelOn(s.row);
            else
                page->SetChannelOff(s.row);
            EXPECT_EQ(rig.W().m_dwChannelMask, s.mask);
            EXPECT_EQ(ShownMask(*page), s.mask);
        }
        // Opened again, the page shows the changed mask and no ticks.
        rig.W().OpenSearchDateTimePage();
        page = dynamic_cast<CSearchChannelDlg*>(rig.W().ShowPage(slot));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ShownMask(*page), 0xEDu);
        EXPECT_FALSE(page->IsTicked(1));
    }
}
