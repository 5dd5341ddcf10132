/*
 * Builds and drives the spot monitor setup page. A dialog template is made once from fixed
 * coordinates, DoDataExchange binds each control by id, and SetupControls styles the controls and
 * opens the Mode view. The three views share one area: each Show*View hides the row controls
 * through HideRowControls and then shows only its own. m_view records the open view so that slider
 * messages act only in the Duration view. Every value is read from and written to the record
 * behind Db(). The mode byte decides which tab and rows are offered, and dwell and event bytes are
 * read when a view opens and written as the user moves a slider or clicks a button.
 */
#include "setup/SetupSpotDlg.h"

#include "setup/RemoteSetupDlg.h"

#include <algorithm>

using namespace platform;
using setuplook::Place;
using setuplook::Text;

namespace {

// Row spacing and count come from the shared channel-row helper, so these sliders and buttons line
// up with its tick boxes and channel labels.
constexpr int kRowStep = SetupChannelRows::kRowStep;
constexpr int kRows = SetupChannelRows::kRows;
constexpr unsigned kSecondsText = 5341;
constexpr unsigned kModeCaptionTexts[3] = {5130, 5131, 5132};
constexpr unsigned kModeTabText = 5668, kDurationTabText = 5669;
constexpr unsigned kTabBitmaps[3] = {2250, 2251, 2251};
constexpr unsigned kGroup4Body = 1702, kGroup8Body = 1703;
// Labels run from IDC_MODE_CAPTION0 (790) up to this id, 41 in all, which matches the size of
// m_lbl. The template loop, DoDataExchange and HideRowControls all stop here.
constexpr int kLastLabel = 830;
// Mode rows on the Mode view: modes 0 to 3 from y 29, mode 5 at y 121.
constexpr int kModeRowY[CSetupSpotDlg::kModes] = {29, 52, 75, 98, 121, 121, 121};
// ShowModeView hides the rows of modes marked false here, and ChooseMode rejects those modes.
// Their y of 121 therefore only places buttons that are never shown.
constexpr bool kModeOffered[CSetupSpotDlg::kModes] = {true, true, true, true, false, true, false};



// Built once at static initialisation. These places only seed the template, because SetupControls
// and the views move the controls again.
const DialogTemplate kSpotTemplate = [] {
    using D = CSetupSpotDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int j = 0; j < 3; ++j)
        t.controls.push_back({D::IDC_TAB_MODE + j, ControlKind::Button, j == 0 ? 2 : 202, 0, 200, 24, BS_OWNERDRAW, ""});
    SetupChannelRows::AddToTemplate(t, 30, false);
    for (int id = D::IDC_MODE_CAPTION0; id <= kLastLabel; ++id)
        t.controls.push_back({id, ControlKind::Static, 28, 32, 60, 14, 0, ""});
    for (int i = 0; i < kRows; ++i) {
        t.controls.push_back({D::IDC_SLIDER0 + i, ControlKind::Static, 103, 33 + kRowStep * i, 190, 9, SS_NOTIFY, ""});
        t.controls.push_back({D::IDC_EVENT_ON0 + i, ControlKind::Button, 135, 29 + kRowStep * i, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({D::IDC_EVENT_OFF0 + i, ControlKind::Button, 236, 29 + kRowStep * i, 100, 17, BS_OWNERDRAW, ""});
    }
    for (int m = 0; m < D::kModes; ++m) {
        t.controls.push_back({D::IDC_MODE_ON0 + m, ControlKind::Button, 175, kModeRowY[m], 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({D::IDC_MODE_OFF0 + m, ControlKind::Button, 276, kModeRowY[m], 100, 17, BS_OWNERDRAW, ""});
    }
    return t;
}();

} // namespace

// Starts on the first background. SetupControls loads all four bitmaps, and SetBackground later
// switches between them.
CSetupSpotDlg::CSetupSpotDlg() : CSetupPage(&kSpotTemplate, kBackgrounds[0]) {}

QString CSetupSpotDlg::SecondsText(int seconds)
{
    // For example, 60 gives "60 " followed by the resource text.
    return QStringLiteral("%1 %2").arg(seconds).arg(Text(kSecondsText));
}

int CSetupSpotDlg::Mode() const
{
    // The mode byte is read fresh on each call, so views and handlers always follow the record as
    // it stands now.
    return Db().Get(setupdb::kSpotMode);
}

void CSetupSpotDlg::DoDataExchange()
{
    for (int j = 0; j < 3; ++j)
        SubclassDlgItem(IDC_TAB_MODE + j, &m_btnTab[std::size_t(j)]);
    m_rows.Subclass(*this);
    // Labels from IDC_CHANNEL0 over the row count belong to the row helper, which m_rows.Subclass
    // has already bound. This loop skips them.
    for (int id = IDC_MODE_CAPTION0; id <= kLastLabel; ++id)
        if (id < IDC_CHANNEL0 || id >= IDC_CHANNEL0 + kRows) // the rows' own labels
            SubclassDlgItem(id, &Label(id));
    for (int i = 0; i < kRows; ++i) {
        SubclassDlgItem(IDC_SLIDER0 + i, &m_slider[std::size_t(i)]);
        SubclassDlgItem(IDC_EVENT_ON0 + i, &m_btnEventOn[std::size_t(i)]);
        SubclassDlgItem(IDC_EVENT_OFF0 + i, &m_btnEventOff[std::size_t(i)]);
    }
    for (int m = 0; m < kModes; ++m) {
        SubclassDlgItem(IDC_MODE_ON0 + m, &m_btnModeOn[std::size_t(m)]);
        SubclassDlgItem(IDC_MODE_OFF0 + m, &m_btnModeOff[std::size_t(m)]);
    }
}

void CSetupSpotDlg::SetupControls()
{
    for (std::size_t k = 0; k < m_bmp.size(); ++k)
        m_bmp[k].LoadBitmap(kBackgrounds[k]);
    // Rows from n up to kRows - 1 are disabled in the loop below.
    const int n = ChannelCount();

    setuplook::TabButton(m_btnTab[0], kTabBitmaps[0], Text(kModeTabText), Place(2, 0, 200, 24));
    setuplook::TabButton(m_btnTab[1], kTabBitmaps[1], Text(kDurationTabText), Place(202, 0, 200, 24));
    // The On/Off tab takes the Duration tab's place, and ShowEventTab decides which of the two is
    // visible.
    setuplook::TabButton(m_btnTab[2], kTabBitmaps[2],
                         Text(setuplook::kOnText) + QStringLiteral("/") + Text(setuplook::kOffText), Place(202, 0, 200, 24));
    m_rows.Setup(n);
    // All three captions start at one place. ShowModeView shows only the second.
    for (int c = 0; c < 3; ++c)
        setuplook::CaptionLabel(Label(IDC_MODE_CAPTION0 + c), Text(kModeCaptionTexts[c]), Place(12, 124, 115, 14));
    // Read-outs start empty and get their seconds text when the Duration view opens.
    const QString none = QString();
    for (int i = 0; i < kRows; ++i) {
        const int y = kRowStep * i;
        setuplook::RowSlider(m_slider[std::size_t(i)], 0, kSteps, Place(103, 33 + y, 190, 9));
        setuplook::ReadOutLabel(Label(IDC_READOUT0 + i), none, Place(315, 31 + y, 72, 14));
        setuplook::SwitchButton(m_btnEventOn[std::size_t(i)], setuplook::kOnBitmap, setuplook::kOnText,
                                Place(135, 29 + y, 100, 17));
        setuplook::SwitchButton(m_btnEventOff[std::size_t(i)], setuplook::kOffBitmap, setuplook::kOffText,
                                Place(236, 29 + y, 100, 17));
        if (i >= n) {
            // Not the recorder's: never shown, never written.
            m_rows.TickBox(i).EnableWindow(false);
            m_rows.ChannelLabel(i).EnableWindow(false);
            m_slider[std::size_t(i)].EnableWindow(false);
            m_btnEventOn[std::size_t(i)].Enable(false);
            m_btnEventOff[std::size_t(i)].Enable(false);
        }
    }
    // The four group-of-four read-outs (825 to 828) and the two group-of-eight read-outs (829,
    // 830) each start at one shared place. ShowDurationView moves each to its group's row.
    for (int k = 0; k < 4; ++k)
        setuplook::ReadOutLabel(Label(IDC_GROUP4_READOUT0 + k), none, Place(315, 65, 72, 14), kGroup4Body);
    for (int k = 0; k < 2; ++k)
        setuplook::ReadOutLabel(Label(IDC_GROUP8_READOUT0 + k), none, Place(315, 111, 72, 14), kGroup8Body);
    for (int m = 0; m < kModes; ++m) {
        setuplook::SwitchButton(m_btnModeOn[std::size_t(m)], setuplook::kOnBitmap, setuplook::kOnText,
                                Place(175, kModeRowY[m], 100, 17));
        setuplook::SwitchButton(m_btnModeOff[std::size_t(m)], setuplook::kOffBitmap, setuplook::kOffText,
                                Place(276, kModeRowY[m], 100, 17));
    }
    // Groups of eight need more than four channels, all sixteen more than eight.
    for (int m : {2, 3}) {
        // With 8 channels, mode 2 stays enabled and mode 3 is disabled. With 4 channels, both are
        // disabled. ChooseMode checks this enabled state, so a disabled mode cannot be chosen.
        const bool offered = m == 2 ? n > 4 : n > 8;
        m_btnModeOn[std::size_t(m)].Enable(offered);
        m_btnModeOff[std::size_t(m)].Enable(offered);
    }
    // The page always opens on the Mode view.
    ShowModeView();
}

void CSetupSpotDlg::SetBackground(int index)
{
    // The index selects one of m_bmp's four entries, so the clamp keeps it inside the array.
    // Invalidate makes OnEraseBkgnd repaint with the new bitmap.
    m_nBack = std::clamp(index, 0, 3);
    Invalidate();
}

bool CSetupSpotDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmp[std::size_t(m_nBack)], 0, 0, kWidth, kHeight, true, 0);
    return true;
}

void CSetupSpotDlg::HideRowControls()
{
    for (int i = 0; i < kRows; ++i) {
        m_rows.ShowRow(i, false); // rows beyond the recorder's are hidden already
        m_slider[std::size_t(i)].ShowWindow(SW_HIDE);
        m_btnEventOn[std::size_t(i)].ShowWindow(SW_HIDE);
        m_btnEventOff[std::size_t(i)].ShowWindow(SW_HIDE);
    }
    // This loop starts at IDC_CHANNEL0, so the three mode captions (790 to 792) are not touched
    // here. Each view shows or hides them itself.
    for (int id = IDC_CHANNEL0; id <= kLastLabel; ++id)
        Label(id).ShowWindow(SW_HIDE);
}

void CSetupSpotDlg::ShowEventTab()
{
    // Duration for the modes that step through cameras, Event On/Off for the event modes.
    const bool event = Mode() >= 4;
    // Tabs 1 and 2 share one place, so exactly one of them is shown. OnCommand checks the mode
    // again before opening either view.
    m_btnTab[1].ShowWindow(event ? SW_HIDE : SW_SHOW);
    m_btnTab[2].ShowWindow(event ? SW_SHOW : SW_HIDE);
}

void CSetupSpotDlg::ShowModeStates()
{
    const int mode = Mode();
    for (int m = 0; m < kModes; ++m)
        setuplook::SelectOne({&m_btnModeOn[std::size_t(m)], &m_btnModeOff[std::size_t(m)]}, m == mode ? 0 : 1);
}

void CSetupSpotDlg::ShowModeView()
{
    m_view = View::Mode;
    SetBackground(0);
    setuplook::SelectOne({&m_btnTab[0], &m_btnTab[1], &m_btnTab[2]}, 0);
    ShowEventTab();
    m_rows.ShowButtons(false);
    HideRowControls();
    // Only the second caption is shown in this view, and it is put at the place SetupControls gave
    // all three.
    Label(IDC_MODE_CAPTION0 + 1).MoveWindow(Place(12, 124, 115, 14));
    Label(IDC_MODE_CAPTION0 + 1).ShowWindow(SW_SHOW);
    Label(IDC_MODE_CAPTION0).ShowWindow(SW_HIDE);
    Label(IDC_MODE_CAPTION0 + 2).ShowWindow(SW_HIDE);
    for (int m = 0; m < kModes; ++m) {
        const int shown = kModeOffered[m] ? SW_SHOW : SW_HIDE;
        m_btnModeOn[std::size_t(m)].ShowWindow(shown);
        m_btnModeOff[std::size_t(m)].ShowWindow(shown);
    }
    ShowModeStates();
}

void CSetupSpotDlg::ChooseMode(int mode)
{
    // Out-of-range ids, modes that are not offered, and modes disabled for the recorder's channel
    // count all leave the record untouched.
    if (mode < 0 || mode >= kModes || !kModeOffered[mode] || !m_btnModeOn[std::size_t(mode)].IsButtonEnabled())
        return;
    // The mode is written first, so that ShowModeStates and ShowEventTab below read the new value.
    Db().Set(setupdb::kSpotMode, std::uint8_t(mode));
    ShowModeStates();
    ShowEventTab();
    // A group mode gives every channel of a group its first channel's dwell.
    const int group = mode == 1 ? 4 : mode == 2 ? 8 : 0;
    // In mode 1, rows 1 to 3 take row 0's dwell and rows 5 to 7 take row 4's. In mode 2, rows 9 to
    // 15 take row 8's. Modes 0 and 3 and the event modes leave the dwells as they are.
    if (group > 0)
        for (int i = 0; i < kRows; ++i)
            if (i % group != 0)
                Db().Set(setupdb::kSpotDwell, i, Db().Get(setupdb::kSpotDwell, i - i % group));
}

// Mode 0 gives each row its own read-out. In mode 1, row 13 maps to the fourth group read-out (13
// / 4 = 3). In mode 2, row 13 maps to the second (13 / 8 = 1). Other modes return null, so callers
// pass only modes 0 to 2.
CSkinLabel* CSetupSpotDlg::ReadOutOf(int row, int mode)
{
    switch (mode) {
    case 0: return &Label(IDC_READOUT0 + row);
    case 1: return &Label(IDC_GROUP4_READOUT0 + row / 4);
    case 2: return &Label(IDC_GROUP8_READOUT0 + row / 8);
    default: return nullptr;
    }
}

void CSetupSpotDlg::ShowDurationView()
{
    const int mode = Mode();
    const int n = ChannelCount();
    // Nothing to show: a mode without dwell, or groups the recorder lacks.
    if (!(mode == 0 || (mode == 1 && n > 4) || (mode == 2 && n > 8)))
        return;
    m_view = View::Duration;
    // Modes 0, 1 and 2 take backgrounds 1, 2 and 3.
    SetBackground(mode + 1);
    setuplook::SelectOne({&m_btnTab[0], &m_btnTab[1], &m_btnTab[2]}, 1);
    m_rows.ShowButtons(true);
    HideRowControls();
    for (int m = 0; m < kModes; ++m) {
        m_btnModeOn[std::size_t(m)].ShowWindow(SW_HIDE);
        m_btnModeOff[std::size_t(m)].ShowWindow(SW_HIDE);
    }
    for (int c = 0; c < 3; ++c)
        Label(IDC_MODE_CAPTION0 + c).ShowWindow(SW_HIDE);
    // A group of 1 in mode 0 makes every row lead its own group, so every row gets a tick box, a
    // slider and a read-out.
    const int group = mode == 1 ? 4 : mode == 2 ? 8 : 1;
    const int top = mode == 1 ? 65 : mode == 2 ? 111 : 30;
    for (int i = 0; i < n; ++i) {
        const int y = kRowStep * i;
        m_rows.ChannelLabel(i).MoveWindow(Place(28, 32 + y, 60, 14));
        m_rows.ChannelLabel(i).ShowWindow(SW_SHOW);
        m_rows.SetTicked(i, false);
        CImageSlider& slider = m_slider[std::size_t(i)];
        // Dwell seconds become a slider step by whole division. For example, 63 seconds gives step
        // 12, which reads back below as 60.
        slider.SetPos(Db().Get(setupdb::kSpotDwell, i) / kStepSeconds);
        // Rows inside a group get only their label and slider position. The group's first row
        // carries the visible tick box, slider and read-out.
        if (i % group != 0)
            continue;
        m_rows.TickBox(i).MoveWindow(Place(6, top + y, 15, 15));
        m_rows.TickBox(i).ShowWindow(SW_SHOW);
        slider.MoveWindow(Place(103, top + (mode == 0 ? 3 : 2) + y, 190, 9));
        slider.ShowWindow(SW_SHOW);
        CSkinLabel* readOut = ReadOutOf(i, mode);
        readOut->MoveWindow(Place(315, top + (mode == 0 ? 1 : 0) + y, 72, 14));
        // The read-out is built from the slider position times 5, not from the raw byte.
        readOut->SetText(SecondsText(slider.GetPos() * kStepSeconds));
        readOut->ShowWindow(SW_SHOW);
    }
}

void CSetupSpotDlg::ShowEventView()
{
    m_view = View::Event;
    // The Event view shares background 1 with the Duration view of mode 0.
    SetBackground(1);
    setuplook::SelectOne({&m_btnTab[0], &m_btnTab[1], &m_btnTab[2]}, 2);
    m_rows.ShowButtons(true);
    HideRowControls();
    for (int c = 0; c < 3; ++c)
        Label(IDC_MODE_CAPTION0 + c).ShowWindow(SW_HIDE);
    for (int m = 0; m < kModes; ++m) {
        m_btnModeOn[std::size_t(m)].ShowWindow(SW_HIDE);
        m_btnModeOff[std::size_t(m)].ShowWindow(SW_HIDE);
    }
    for (int i = 0; i < ChannelCount(); ++i) {
        const int y = kRowStep * i;
        m_rows.ChannelLabel(i).MoveWindow(Place(28, 32 + y, 60, 14));
        m_rows.ChannelLabel(i).ShowWindow(SW_SHOW);
        m_rows.SetTicked(i, false);
        m_rows.TickBox(i).MoveWindow(Place(6, 30 + y, 15, 15));
        m_rows.TickBox(i).ShowWindow(SW_SHOW);
        m_btnEventOn[std::size_t(i)].ShowWindow(SW_SHOW);
        m_btnEventOff[std::size_t(i)].ShowWindow(SW_SHOW);
        ShowEventState(i);
    }
}

void CSetupSpotDlg::ShowEventState(int row)
{
    // Any byte other than 1 shows as Off.
    const bool on = Db().Get(setupdb::kSpotEvent, row) == 1;
    setuplook::SelectOne({&m_btnEventOn[std::size_t(row)], &m_btnEventOff[std::size_t(row)]}, on ? 0 : 1);
}

void CSetupSpotDlg::SetEvent(int row, bool on)
{
    // RowsFollowing picks the rows that follow the clicked one. Each of those rows gets the byte
    // written and its buttons repainted.
    for (int i : m_rows.RowsFollowing(row)) {
        Db().Set(setupdb::kSpotEvent, i, on ? 1 : 0);
        ShowEventState(i);
    }
}

void CSetupSpotDlg::OnSlider(int row)
{
    const int mode = Mode();
    // Slider messages that arrive outside the Duration view, or in a mode without dwell, are
    // ignored.
    if (m_view != View::Duration || mode > 2)
        return;
    const int p = m_slider[std::size_t(row)].GetPos();
    const QString text = SecondsText(p * kStepSeconds);
    // The largest value is 48 × 5 = 240, so it fits in the byte.
    const std::uint8_t seconds = std::uint8_t(p * kStepSeconds);
    const int group = mode == 1 ? 4 : mode == 2 ? 8 : 1;
    for (int i = 0; i < ChannelCount(); ++i) {
        // A channel is "own" when its group starts at the moved row. For example, in mode 1 row 4
        // covers channels 4 to 7, while in mode 0 only the row itself counts.
        const bool own = i - i % group == row;
        if (!own) {
            // Other channels follow only when both the moved row and they themselves are ticked.
            // They then take the same position, read-out text and byte.
            if (!m_rows.IsTicked(row) || !m_rows.IsTicked(i))
                continue;
            m_slider[std::size_t(i)].SetPos(p);
        }
        // In the group modes, several own channels set the same group read-out, always to the same
        // text.
        ReadOutOf(i, mode)->SetText(text);
        Db().Set(setupdb::kSpotDwell, i, seconds);
    }
}

void CSetupSpotDlg::OnGroupTick(int row)
{
    const int mode = Mode();
    const int group = mode == 1 ? 4 : mode == 2 ? 8 : 0;
    // Only a group's first row has a visible tick box. Ticking it ticks or unticks the rest of its
    // group, up to the channel count. For example, in mode 2 with 12 channels, ticking row 8 sets
    // rows 9 to 11.
    if (group == 0 || row % group != 0)
        return;
    const bool ticked = m_rows.IsTicked(row);
    for (int i = row + 1; i < row + group && i < ChannelCount(); ++i)
        m_rows.SetTicked(i, ticked);
}

void CSetupSpotDlg::OnCommand(int id, int code)
{
    // The row helper handles its commands first. Anything it consumes, and anything that is not a
    // click, stops here.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    // The first match wins. Tick, event On and event Off ids are accepted only for the recorder's
    // rows.
    if (id == IDC_TAB_MODE)
        ShowModeView();
    else if (id == IDC_TAB_DURATION && Mode() < 4)
        ShowDurationView();
    else if (id == IDC_TAB_EVENT && Mode() >= 4)
        ShowEventView();
    else if (id >= IDC_MODE_ON0 && id < IDC_MODE_ON0 + kModes)
        ChooseMode(id - IDC_MODE_ON0);
    else if (id >= SetupChannelRows::IDC_TICK0 && id < SetupChannelRows::IDC_TICK0 + ChannelCount())
        OnGroupTick(id - SetupChannelRows::IDC_TICK0);
    else if (id >= IDC_EVENT_ON0 && id < IDC_EVENT_ON0 + ChannelCount())
        SetEvent(id - IDC_EVENT_ON0, true);
    else if (id >= IDC_EVENT_OFF0 && id < IDC_EVENT_OFF0 + ChannelCount())
        SetEvent(id - IDC_EVENT_OFF0, false);
    // The mode Off buttons do nothing.
}

LRESULT CSetupSpotDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        // WPARAM carries the slider's control id. Sliders of rows beyond the channel count are
        // ignored, but the message is still answered with 0.
        const int row = int(w) - IDC_SLIDER0;
        if (row >= 0 && row < ChannelCount())
            OnSlider(row);
        return 0;
    }
    return CSetupPage::OnMessage(msg, w, l);
}
