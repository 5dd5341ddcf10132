/*
 * Mode-2 record grid page. SetupTabs records whether the client is sub-product 4 and starts on the
 * mode-2 rate set. Arrays() then hands the grid either that set or, after Region toggles
 * m_bMode4Rates, the mode-4 set swapped into the rate slot, so the grid always writes the set it
 * shows. Every tab but Rate calls PlainCaptions before drawing, which drops back to the mode-2
 * set. The fourth tab reuses the row sliders for sensitivity. SplitMode2Rates is static and writes
 * only the record, so it runs without an open page.
 */
#include "setup/RecMotionDlg.h"

#include "net/NetClient.h"
#include "setup/RemoteSetupDlg.h"

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

const DialogTemplate kMotionTemplate = CRecGridPage::MakeTemplate(CRecMotionDlg::IDD);
constexpr unsigned kTrack = 1695, kSensitivityActive = 1660;
// Top of the sensitivity slider range (0..3) and the base of the inversion: the record holds
// kTopLevel minus the slider position.
constexpr int kTopLevel = 3;

// Joins two resource texts with one space, for the Rate tab and Region captions.
QString Pair(unsigned first, unsigned second)
{
    return Text(first) + QLatin1Char(' ') + Text(second);
}

} // namespace

CRecMotionDlg::CRecMotionDlg() : CRecGridPage(&kMotionTemplate) {}

// A position outside 1..3 gets an empty text. Position 0 appears only when the record holds 3,
// because moves never stop there.
QString CRecMotionDlg::LevelText(int position)
{
    switch (position) {
    case 1: return Text(5206);
    case 2: return Text(5205);
    case 3: return Text(5204);
    default: return QString();
    }
}

RateArrays CRecMotionDlg::Arrays() const
{
    // `paired` is set only on sub-product 4. With m_bMode4Rates the swap makes the mode-4 array
    // the one the sliders edit, and the mode-2 array the one weighed in the budget.
    RateArrays a = RateArrays::Mode(2);
    if (m_bSubProduct4 == 1) {
        // The budget weighs each other channel by the larger of its two rates.
        a.paired = setupdb::kRecModeRate[4];
        if (m_bMode4Rates)
            std::swap(a.rate, a.paired);
    }
    return a;
}

void CRecMotionDlg::SetupTabs()
{
    const CNetClient* client = Client();
    // No client counts as not sub-product 4.
    m_bSubProduct4 = client && client->m_hello.sub_product_num_major == 4 ? 1 : 0;
    // Each setup starts on the mode-2 set, whatever was shown before.
    m_bMode4Rates = false;
    FourTabs({5682, kRateText, 5030, kSensitivityText});
}

void CRecMotionDlg::SetupExtras()
{
    LayPageButton(m_btnPage, 304, kRegionText);
}

void CRecMotionDlg::PlainCaptions()
{
    // Other sub-products keep the captions FourTabs gave them.
    if (m_bSubProduct4 != 1)
        return;
    m_bMode4Rates = false;
    m_btnTab[1].SetText(0, Text(kRateText), 1);
    m_btnPage.SetText(0, Text(kRegionText), 1);
    m_btnTab[1].Invalidate();
    m_btnPage.Invalidate();
}

void CRecMotionDlg::ShowResolutionTab()
{
    PlainCaptions();
    CRecGridPage::ShowResolutionTab();
}

void CRecMotionDlg::ShowAudioTab()
{
    PlainCaptions();
    CRecGridPage::ShowAudioTab();
}

void CRecMotionDlg::ShowRateTab()
{
    if (m_bSubProduct4 == 1) {
        // Region names the set it switches to.
        const unsigned shown = m_bMode4Rates ? kNormalText : kMotionText;
        const unsigned other = m_bMode4Rates ? kMotionText : kNormalText;
        m_btnTab[1].SetText(0, Pair(shown, kRateText), 1);
        m_btnPage.SetText(0, Pair(other, kRateText), 1);
        m_btnTab[1].Invalidate();
        m_btnPage.Invalidate();
    }
    // The base tab reads its sliders through Arrays(), which already reflects the toggle.
    CRecGridPage::ShowRateTab();
}

void CRecMotionDlg::ShowFourthTab()
{
    PlainCaptions();
    BeginTab(TAB_FOURTH);
    // Clears the previous tab's row controls before the sliders are reused for sensitivity.
    HideRowControls();
    for (int i = 0; i < ChannelCount(); ++i) {
        CImageSlider& slider = m_slider[std::size_t(i)];
        slider.SetChannelBitmaps(kTrack, kSensitivityActive);
        setuplook::SliderThumb(slider);
        slider.SetRange(0, kTopLevel);
        slider.SetPos(kTopLevel - Db().Get(setupdb::kRecMode2Sensitivity, i)); // clamped into 0..3
        m_lblRate[std::size_t(i)].SetText(LevelText(slider.GetPos()));
        m_rows.ShowRow(i, true);
        slider.ShowWindow(SW_SHOW);
        m_lblRate[std::size_t(i)].ShowWindow(SW_SHOW);
    }
    m_rows.ShowButtons(true);
}

void CRecMotionDlg::SetLevel(int row, int position)
{
    m_slider[std::size_t(row)].SetPos(position);
    m_lblRate[std::size_t(row)].SetText(LevelText(position));
    // Stores the inverse, so position 3 writes 0 and position 1 writes 2.
    Db().Set(setupdb::kRecMode2Sensitivity, row, std::uint8_t(kTopLevel - position));
}

void CRecMotionDlg::OnSensitivityMoved(int row)
{
    // The lowest position shows as the first level: 0..3 become 1, 2, 3, 3.
    const int level = std::min(m_slider[std::size_t(row)].GetPos() + 1, kTopLevel);
    // The moved row and each row TickedRowTargets returns for the current ticks get the same
    // level, so after a move the record holds only 0..2.
    for (int j : TickedRowTargets(row, Ticks(), ChannelCount()))
        SetLevel(j, level);
}

void CRecMotionDlg::OnRateSliderMoved(int row)
{
    // Guards the slider array index.
    if (row < 0 || row >= ChannelCount())
        return;
    if (m_nTab == TAB_FOURTH) {
        OnSensitivityMoved(row);
        return;
    }
    if (m_nTab != TAB_RATE)
        return;
    // Sub-products 5 and 6 record at the set rate in event mode 0.
    const CNetClient* client = Client();
    const int major = client ? client->m_hello.sub_product_num_major : 0;
    // Limit is off only with a client of sub-product 5 or 6 in event mode 0. Without a client the
    // budget still applies.
    const bool limit = !(client && (major == 5 || major == 6) && Db().Get(setupdb::kEventMode) == 0);
    ShowRateChange(Grid().SetRate(row, m_slider[std::size_t(row)].GetPos(), Ticks(), limit));
}

void CRecMotionDlg::SetModeResolution(int res, int row)
{
    (void)row;
    for (int j = 0; j < ChannelCount(); ++j)
        ShowChoiceState(j, res);
    // Always the mode-2 rates; on sub-product 4 the mode-4 rates get the same split.
    SplitMode2Rates(Db(), RateGridContext::Of(Db(), Client(), SubProduct6(), ChannelCount()), res, m_bSubProduct4 == 1);
}

void CRecMotionDlg::SplitMode2Rates(SetupDbRecord& db, const RateGridContext& ctx, int res, bool mode4Too)
{
    RateGrid(db, RateArrays::Mode(2), ctx).SetResolution(res, mode4Too ? setupdb::kRecModeRate[4] : setupdb::Bytes{0, 0});
}

void CRecMotionDlg::OnRegion()
{
    // On the Rate tab of sub-product 4, Region toggles the set. Re-running ShowRateTab renames
    // both captions and reloads the sliders from the other array.
    if (m_nTab == TAB_RATE && m_bSubProduct4 == 1) {
        m_bMode4Rates = !m_bMode4Rates;
        ShowRateTab();
        return;
    }
    if (m_pFrame)
        m_pFrame->ShowMotionAreaPage(); // this page goes; its edits are in the record
}

void CRecMotionDlg::OnCommand(int id, int code)
{
    // Other notifications from the page button are dropped, not passed to the base.
    if (id == IDC_PAGE_BUTTON) {
        if (code == BN_CLICKED)
            OnRegion();
        return;
    }
    CRecGridPage::OnCommand(id, code);
}
