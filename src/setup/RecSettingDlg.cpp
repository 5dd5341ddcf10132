/*
 * Record-wide settings page built from a generated template of 32 static labels (ids 790..821) and
 * six owner-drawn buttons. SetupControls fills the choice lists, styles and hides every control,
 * writes the stored values into the labels, then LayoutRows picks one of seven layouts and shows
 * and places only that layout's rows. Value labels notify on click. OpenList then asks the window
 * for a list or slider, and the window calls back ApplyListChoice or ApplySliderValue. These check
 * the index, write the record and refresh the label. PaintOver draws row backgrounds for the rows
 * LayoutRows recorded.
 */
#include "setup/RecSettingDlg.h"

#include "net/NetClient.h"
#include "setup/RateGrid.h"
#include "setup/RecMotionDlg.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupValues.h"

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

// Label ids are contiguous, so a label's slot in m_labels is its id minus kFirstLabel.
constexpr int kFirstLabel = 790, kLastLabel = 821;
// The order here is the slot order of m_buttons; Button() relies on it.
constexpr int kButtonIds[6] = {CRecSettingDlg::IDC_ON1, CRecSettingDlg::IDC_ON2, CRecSettingDlg::IDC_OFF1,
                               CRecSettingDlg::IDC_OFF2, CRecSettingDlg::IDC_REGION, CRecSettingDlg::IDC_AUDIO_CONFIG};
constexpr unsigned kWideButton = 2259;
constexpr unsigned kSecondText = 5341, kRateUnitText = 5643;

// Value labels are 797..801, 806, 808 and 816..818. Only these get SS_NOTIFY, so only their clicks
// reach OnCommand as STN_CLICKED.
bool IsValueLabel(int id)
{
    return (id >= CRecSettingDlg::IDC_RESOLUTION && id <= CRecSettingDlg::IDC_OPTION) || id == CRecSettingDlg::IDC_EVENT_MODE
           || id == CRecSettingDlg::IDC_AUDIO_CHANNEL
           || (id >= CRecSettingDlg::IDC_BLOCK_VALUE0 && id < CRecSettingDlg::IDC_BLOCK_VALUE0 + 3);
}

// Built once at static initialisation. Every control starts at the origin with a placeholder size;
// LayoutRows moves the ones a layout shows.
const DialogTemplate kSettingTemplate = [] {
    DialogTemplate t{CRecSettingDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int id = kFirstLabel; id <= kLastLabel; ++id)
        t.controls.push_back({id, ControlKind::Static, 0, 0, 10, 14, IsValueLabel(id) ? SS_NOTIFY : 0u, "", true});
    for (int id : kButtonIds)
        t.controls.push_back({id, ControlKind::Button, 0, 0, 100, 17, BS_OWNERDRAW, "", true});
    return t;
}();

// The rows of a layout, top to bottom.
enum RowKind { FIRST_SWITCH, SECOND_SWITCH, RESOLUTION, FRAME_RATE, PRE_EVENT, POST_EVENT, OPTION, AUDIO, EVENT_MODE, BLOCK };

} // namespace

CRecSettingDlg::CRecSettingDlg() : CSetupPage(&kSettingTemplate, kBackground) {}

CSkinLabel& CRecSettingDlg::Label(int id)
{
    // An id outside 790..821 is clamped to the nearest end label, so 830 returns label 821 and
    // never reads past the array.
    return m_labels[std::size_t(std::clamp(id, kFirstLabel, kLastLabel) - kFirstLabel)];
}

CTextImageButton& CRecSettingDlg::Button(int id)
{
    // An id not in kButtonIds returns the IDC_ON1 button.
    for (std::size_t i = 0; i < 6; ++i)
        if (kButtonIds[i] == id)
            return m_buttons[i];
    return m_buttons[0];
}

void CRecSettingDlg::DoDataExchange()
{
    for (int id = kFirstLabel; id <= kLastLabel; ++id)
        SubclassDlgItem(id, &Label(id));
    for (int id : kButtonIds)
        SubclassDlgItem(id, &Button(id));
}

int CRecSettingDlg::GetMaxRate(bool pal, int res, int channels)
{
    // Channels 1..4 use band 4, 5..8 use band 8, anything above uses 16. For 6 channels the result
    // is Budget(pal) / (Weight(res) * 8), with integer division rounding down.
    const int band = channels <= 4 ? 4 : channels <= 8 ? 8 : 16;
    return RateGrid::Budget(pal) / (RateGrid::Weight(res) * band);
}

void CRecSettingDlg::BuildChoiceTables()
{
    using setupvalue::ItemResText;
    // A list index is the value stored in the record, so resolution 0..2 matches these three
    // entries.
    m_resolutions = {ItemResText(5688), ItemResText(5689), ItemResText(5690)};
    // Pre-event takes only 0 or 10 seconds.
    m_preEvents = {QStringLiteral("0"), QStringLiteral("10")};
    m_options = {ItemResText(5204), ItemResText(5205), ItemResText(5206)};
    m_eventModes = {ItemResText(5692), ItemResText(5693)};
    m_channelNames.clear();
    // All 16 names are built; OpenList cuts the list to the channel count.
    for (int i = 1; i <= 16; ++i)
        m_channelNames << Text(5152) + QString::asprintf("%02d", i);
    m_digits.clear();
    // Digits 0..5. The three non-event lists take prefixes of 2, 4 and 6 entries.
    for (int d = 0; d <= 5; ++d)
        m_digits << QString::number(d);
}

void CRecSettingDlg::SetupControls()
{
    SetClosePopupsOnPress(true);
    BuildChoiceTables();
    // Every label starts hidden, so a row outside the chosen layout never shows.
    for (int id = kFirstLabel; id <= kLastLabel; ++id) {
        CSkinLabel& l = Label(id);
        if (IsValueLabel(id)) {
            setuplook::ValueLabel(l, QString(), Rect(0, 0, 10, 14));
        } else if ((id >= IDC_UNIT0 && id < IDC_UNIT0 + 3) || (id >= IDC_BLOCK_UNIT0 && id < IDC_BLOCK_UNIT0 + 3)) {
            l.SetBitmap(0, setuplook::kValueBody);
            l.SetStyle(setuplook::kValue, setuplook::kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
        } else {
            setuplook::CaptionLabel(l, QString(), Rect(0, 0, 10, 14));
        }
        l.ShowWindow(SW_HIDE);
    }
    setuplook::SwitchButton(Button(IDC_ON1), setuplook::kOnBitmap, setuplook::kOnText, Rect(0, 0, 100, 17));
    setuplook::SwitchButton(Button(IDC_ON2), setuplook::kOnBitmap, setuplook::kOnText, Rect(0, 0, 100, 17));
    setuplook::SwitchButton(Button(IDC_OFF1), setuplook::kOffBitmap, setuplook::kOffText, Rect(0, 0, 100, 17));
    setuplook::SwitchButton(Button(IDC_OFF2), setuplook::kOffBitmap, setuplook::kOffText, Rect(0, 0, 100, 17));
    // Both wide buttons start at one rectangle. The audio button stays hidden unless LayoutRows
    // moves it apart from Region.
    setuplook::TextButton(Button(IDC_REGION), kWideButton, 5833, Rect(241, 396, 401, 418));
    setuplook::TextButton(Button(IDC_AUDIO_CONFIG), kWideButton, 0, Rect(241, 396, 401, 418));
    Button(IDC_AUDIO_CONFIG).SetText(0, Text(5030) + QStringLiteral(" Configuration"), 1);
    for (CTextImageButton& b : m_buttons)
        b.ShowWindow(SW_HIDE);
    // Values are written before the layout, which only sets the unit texts and positions.
    ShowValues();
    LayoutRows();
}

void CRecSettingDlg::ShowSwitch(int which)
{
    // Any stored value other than 1 shows as off.
    const bool on = Db().Get(which == 1 ? setupdb::kRecSwitch1 : setupdb::kRecSwitch2) == 1;
    Button(which == 1 ? IDC_ON1 : IDC_ON2).SetState(on ? 1 : 0);
    Button(which == 1 ? IDC_OFF1 : IDC_OFF2).SetState(on ? 0 : 1);
}

void CRecSettingDlg::ShowValues()
{
    using setupvalue::ItemText;
    const SetupDbRecord& db = Db();
    Label(IDC_RESOLUTION).SetText(ItemText(m_resolutions, db.Get(setupdb::kRecResolution)));
    Label(IDC_FRAME_RATE).SetText(QString::number(db.Get(setupdb::kRecFrameRate)));
    // Only 10 shows as 10; every other stored value shows 0.
    Label(IDC_PRE_EVENT).SetText(db.Get(setupdb::kPreEventDuration) == 10 ? QStringLiteral("10") : QStringLiteral("0"));
    Label(IDC_POST_EVENT).SetText(QString::number(db.Get(setupdb::kPostEventDuration)));
    Label(IDC_OPTION).SetText(ItemText(m_options, db.Get(setupdb::kRecThreeStep)));
    const std::uint32_t mode = db.Get(setupdb::kEventMode);
    // Event modes 2 and above pass -1, so no list entry is picked.
    Label(IDC_EVENT_MODE).SetText(ItemText(m_eventModes, mode < 2u ? int(mode) : -1));
    Label(IDC_AUDIO_CHANNEL).SetText(ItemText(m_channelNames, db.Get(setupdb::kAudioChannel)));
    // Highest allowed rate per row: 4CIF 1, 2CIF 3, CIF 5. A stored value above its top shows "0".
    const int tops[3] = {1, 3, 5};
    for (int k = 0; k < 3; ++k) {
        const int v = db.Get(setupdb::kNonEventFrameRate, k);
        Label(IDC_BLOCK_VALUE0 + k).SetText(m_digits[v <= tops[k] ? v : 0]);
    }
    ShowSwitch(1);
    ShowSwitch(2);
}

void CRecSettingDlg::LayoutRows()
{
    const CNetClient* client = Client();
    const int major = m_pFrame ? m_pFrame->m_nMajor : 0, minor = m_pFrame ? m_pFrame->m_nMinor : 0;
    // Firmware above 4.2: 4.3 and 5.0 count, 4.2 gets layout L1.
    const bool newer = major > 4 || (major == 4 && minor > 2);
    const bool b0 = client && client->m_bFeatureB0.load();
    const bool sub6 = client && client->m_bSubProduct6.load();
    // Sub-product 5 counts only on firmware major 5 or later.
    const bool sub5 = client && client->m_hello.sub_product_num_major == 5 && major >= 5;
    // Not newer gives L1. With B0: sub-product 6 gives L3, 5 gives L4, others L2. Without B0:
    // sub-product 6 or no client gives L6, 5 gives L7, others L5. Sub-product 6 is tested first,
    // so it wins if both flags hold.
    if (!newer)
        m_nLayout = L1;
    else if (b0)
        m_nLayout = sub6 ? L3 : sub5 ? L4 : L2;
    else
        m_nLayout = (sub6 || !client) ? L6 : sub5 ? L7 : L5;

    std::vector<RowKind> rows;
    // The default branch is L7.
    switch (m_nLayout) {
    case L1: rows = {FIRST_SWITCH, SECOND_SWITCH, RESOLUTION, FRAME_RATE, PRE_EVENT, POST_EVENT, OPTION, AUDIO}; break;
    case L2: rows = {SECOND_SWITCH, PRE_EVENT, POST_EVENT, OPTION, AUDIO}; break;
    case L3: rows = {SECOND_SWITCH, PRE_EVENT, POST_EVENT, OPTION, EVENT_MODE, BLOCK}; break;
    case L4: rows = {SECOND_SWITCH, PRE_EVENT, POST_EVENT, OPTION, AUDIO, EVENT_MODE, BLOCK}; break;
    case L5: rows = {SECOND_SWITCH, POST_EVENT, OPTION, AUDIO}; break;
    case L6: rows = {SECOND_SWITCH, POST_EVENT, OPTION, EVENT_MODE, BLOCK}; break;
    default: rows = {SECOND_SWITCH, POST_EVENT, OPTION, AUDIO, EVENT_MODE, BLOCK}; break;
    }
    const bool longNames = m_nLayout == L3 || m_nLayout == L4 || m_nLayout == L6 || m_nLayout == L7;
    const bool sixth = m_nLayout == L3 || m_nLayout == L6;

    // Row r spans y 9+23r to 23+23r, so row 2 lies at 55..69.
    auto caption = [&](int id, const QString& text, int r, int width = 170) {
        setuplook::CaptionLabel(Label(id), text, Rect(9, 9 + 23 * r, 9 + width, 23 + 23 * r));
        Label(id).ShowWindow(SW_SHOW);
    };
    auto value = [&](int id, int x, int width, int r) {
        Label(id).MoveWindow(Rect(x, 8 + 23 * r, x + width, 22 + 23 * r));
        Label(id).ShowWindow(SW_SHOW);
    };
    auto unit = [&](int id, unsigned text, int r) {
        Label(id).SetText(Text(text));
        Label(id).MoveWindow(Rect(320, 8 + 23 * r, 380, 22 + 23 * r));
        Label(id).ShowWindow(SW_SHOW);
    };
    auto switches = [&](int on, int off, int r) {
        Button(on).MoveWindow(Rect(182, 6 + 23 * r, 282, 23 + 23 * r));
        Button(off).MoveWindow(Rect(283, 6 + 23 * r, 383, 23 + 23 * r));
        Button(on).ShowWindow(SW_SHOW);
        Button(off).ShowWindow(SW_SHOW);
    };

    // Cleared so a second layout pass does not add to the previous rows.
    m_rowsShown.clear();
    m_rowsRightOnly.clear();
    int r = 0;
    for (RowKind kind : rows) {
        m_rowsShown.push_back(r);
        switch (kind) {
        case FIRST_SWITCH:
            caption(IDC_ROW_LABEL0, Text(5461), r);
            switches(IDC_ON1, IDC_OFF1, r);
            // The first switch row shows the stored value but its buttons take no clicks.
            Button(IDC_ON1).Enable(false);
            Button(IDC_OFF1).Enable(false);
            break;
        case SECOND_SWITCH:
            caption(IDC_ROW_LABEL0 + 1, Text(5462), r);
            switches(IDC_ON2, IDC_OFF2, r);
            break;
        case RESOLUTION:
            caption(IDC_ROW_LABEL0 + 2, Text(5460), r);
            value(IDC_RESOLUTION, 220, 130, r);
            break;
        case FRAME_RATE:
            caption(IDC_ROW_LABEL0 + 3, Text(5463), r);
            value(IDC_FRAME_RATE, 225, 70, r);
            unit(IDC_UNIT0, kRateUnitText, r);
            break;
        case PRE_EVENT:
            caption(IDC_ROW_LABEL0 + 4, longNames ? QStringLiteral("Pre Event Duration") : Text(5464), r);
            value(IDC_PRE_EVENT, 225, 70, r);
            unit(IDC_UNIT0 + 1, kSecondText, r);
            break;
        case POST_EVENT:
            caption(IDC_ROW_LABEL0 + 5, longNames ? QStringLiteral("Post Event Duration") : Text(5465), r);
            value(IDC_POST_EVENT, 225, 70, r);
            unit(IDC_UNIT0 + 2, kSecondText, r);
            break;
        case OPTION:
            caption(IDC_ROW_LABEL0 + 6, Text(5466), r);
            value(IDC_OPTION, 220, 135, r);
            break;
        case AUDIO:
            caption(IDC_AUDIO_LABEL, Text(5030), r);
            value(IDC_AUDIO_CHANNEL, 220, 135, r);
            break;
        case EVENT_MODE:
            caption(IDC_EVENT_LABEL, sixth ? QStringLiteral("Event Mode") : Text(5920), r);
            value(IDC_EVENT_MODE, 220, 135, r);
            break;
        case BLOCK: {
            caption(IDC_BLOCK_HEADING, sixth ? QStringLiteral("Non-Motion FPS") : QStringLiteral("Non-Event FPS"), r);
            const char* subs[3] = {"(4CIF)", "(2CIF)", "(CIF)"};
            for (int k = 0; k < 3; ++k) {
                const int y = 9 + 23 * (r + k);
                setuplook::CaptionLabel(Label(IDC_BLOCK_SUB0 + k), QString::fromLatin1(subs[k]), Rect(180, y, 250, y + 14));
                Label(IDC_BLOCK_SUB0 + k).ShowWindow(SW_SHOW);
                Label(IDC_BLOCK_VALUE0 + k).MoveWindow(Rect(260, y - 1, 340, y + 13));
                Label(IDC_BLOCK_VALUE0 + k).ShowWindow(SW_SHOW);
                Label(IDC_BLOCK_UNIT0 + k).SetText(Text(kRateUnitText));
                Label(IDC_BLOCK_UNIT0 + k).MoveWindow(Rect(350, y - 1, 390, y + 13));
                Label(IDC_BLOCK_UNIT0 + k).ShowWindow(SW_SHOW);
            }
            // BLOCK uses three rows: the heading row is painted on both sides and the next two
            // only on the right. With the loop's ++r it advances r by three. In L3 it sits at row
            // 5, so the right-only rows are 6 and 7.
            m_rowsRightOnly = {r + 1, r + 2};
            r += 2;
            break;
        }
        }
        ++r;
    }

    const int subMajor = client ? client->m_hello.sub_product_num_major : 0;
    CTextImageButton& region = Button(IDC_REGION);
    // Region is hidden only for sub-product 2. Without a client subMajor is 0, so it shows.
    region.ShowWindow(subMajor == 2 ? SW_HIDE : SW_SHOW);
    // In L3 and L6 with more than four channels, Region moves up to y 368 to make room for the
    // audio button at 396.
    if (sixth && ChannelCount() > 4) {
        region.MoveWindow(241, 368, 160, 22);
        Button(IDC_AUDIO_CONFIG).MoveWindow(241, 396, 160, 22);
        Button(IDC_AUDIO_CONFIG).ShowWindow(SW_SHOW);
    }
}

void CRecSettingDlg::PaintOver(Dc& dc)
{
    if (!m_pFrame)
        return;
    for (int r : m_rowsShown) {
        // Each shown row gets a left background at x 2 and a right one at x 154.
        m_pFrame->DrawRowBackground(dc, 2, 5 + 23 * r, 148);
        m_pFrame->DrawRowBackground(dc, 154, 5 + 23 * r, 248);
    }
    for (int r : m_rowsRightOnly)
        m_pFrame->DrawRowBackground(dc, 154, 5 + 23 * r, 248);
}

void CRecSettingDlg::OpenList(int id)
{
    const CSkinLabel& label = Label(id);
    // A value label with no text opens nothing.
    if (label.GetWindowText().isEmpty())
        return;
    switch (id) {
    case IDC_RESOLUTION: AskList(ROW_RESOLUTION, label, m_resolutions, 140); break;
    case IDC_FRAME_RATE: {
        QStringList rates;
        // A nonzero video standard counts as PAL for the budget.
        const int top = GetMaxRate(Db().Get(setupdb::kVideoStandard) != 0, Db().Get(setupdb::kRecResolution), ChannelCount());
        for (int v = 0; v <= top; ++v)
            rates << QString::number(v);
        AskList(ROW_FRAME_RATE, label, rates, 200, true);
        break;
    }
    case IDC_PRE_EVENT: AskList(ROW_PRE_EVENT, label, m_preEvents, 70); break;
    case IDC_OPTION: AskList(ROW_OPTION, label, m_options, 140); break;
    case IDC_EVENT_MODE: AskList(ROW_EVENT_MODE, label, m_eventModes, 160); break;
    case IDC_AUDIO_CHANNEL: AskList(ROW_AUDIO, label, m_channelNames.mid(0, ChannelCount()), 120); break;
    // The list lengths 2, 4 and 6 match the tops 1, 3 and 5 checked in ApplyListChoice.
    case IDC_BLOCK_VALUE0: AskList(ROW_NON_EVENT0, label, m_digits.mid(0, 2), 100); break;
    case IDC_BLOCK_VALUE0 + 1: AskList(ROW_NON_EVENT0 + 1, label, m_digits.mid(0, 4), 100); break;
    case IDC_BLOCK_VALUE0 + 2: AskList(ROW_NON_EVENT0 + 2, label, m_digits, 100); break;
    case IDC_POST_EVENT: AskSlider(ROW_POST_EVENT, label, Db().Get(setupdb::kPostEventDuration), 10, 240, 328); break;
    default: break;
    }
}

void CRecSettingDlg::ApplyListChoice(int row, int index)
{
    using setupvalue::ItemText;
    SetupDbRecord& db = Db();
    switch (row) {
    case ROW_RESOLUTION: {
        // An index outside the list is ignored and writes nothing.
        if (index < 0 || index >= m_resolutions.size())
            return;
        // The frame rate goes to the most the new resolution allows, even when it stays.
        const int top = GetMaxRate(db.Get(setupdb::kVideoStandard) != 0, index, ChannelCount());
        // The rate is written before the resolution comparison, so picking the current resolution
        // again still resets the rate to its top.
        db.Set(setupdb::kRecFrameRate, std::uint8_t(top));
        Label(IDC_FRAME_RATE).SetText(QString::number(top));
        if (index != db.Get(setupdb::kRecResolution)) {
            db.Set(setupdb::kRecResolution, std::uint8_t(index));
            Label(IDC_RESOLUTION).SetText(m_resolutions[index]);
        }
        break;
    }
    case ROW_FRAME_RATE: {
        const int top = GetMaxRate(db.Get(setupdb::kVideoStandard) != 0, db.Get(setupdb::kRecResolution), ChannelCount());
        // Checked against the stored resolution's top, so a list built for another resolution
        // cannot write too high a rate.
        if (index < 0 || index > top)
            return;
        db.Set(setupdb::kRecFrameRate, std::uint8_t(index));
        Label(IDC_FRAME_RATE).SetText(QString::number(index));
        break;
    }
    case ROW_PRE_EVENT:
        // Index 1 stores 10; any other index stores 0.
        db.Set(setupdb::kPreEventDuration, 0, index == 1 ? 10 : 0);
        Label(IDC_PRE_EVENT).SetText(index == 1 ? m_preEvents[1] : m_preEvents[0]);
        break;
    case ROW_OPTION:
        if (index < 0 || index >= m_options.size())
            return;
        db.Set(setupdb::kRecThreeStep, std::uint8_t(index));
        Label(IDC_OPTION).SetText(m_options[index]);
        break;
    case ROW_EVENT_MODE: {
        if (index < 0 || index >= m_eventModes.size())
            return;
        const std::uint32_t old = db.Get(setupdb::kEventMode);
        db.Set(setupdb::kEventMode, 0, std::uint32_t(index));
        Label(IDC_EVENT_MODE).SetText(m_eventModes[index]);
        // Only a change from 0 to 1 splits the rates; a change back, or to the same mode, leaves
        // them as they are.
        if (old == 0 && index == 1 && m_pFrame && m_pFrame->IsSubProduct6()) {
            // The mode-2 rates are split afresh for channel 1's mode-2 resolution,
            // in the record alone: no motion page is open to show them.
            const CNetClient* client = Client();
            CRecMotionDlg::SplitMode2Rates(db, RateGridContext::Of(db, client, true, ChannelCount()),
                                           db.Get(setupdb::kRecModeResolution, 2, 0),
                                           client && client->m_hello.sub_product_num_major == 4);
        }
        break;
    }
    case ROW_AUDIO:
        // Bounded by the channel count, the length of the list OpenList offered.
        if (index < 0 || index >= ChannelCount())
            return;
        db.Set(setupdb::kAudioChannel, std::uint8_t(index));
        Label(IDC_AUDIO_CHANNEL).SetText(ItemText(m_channelNames, index));
        break;
    case ROW_NON_EVENT0:
    case ROW_NON_EVENT0 + 1:
    case ROW_NON_EVENT0 + 2: {
        // k is 0 for 4CIF, 1 for 2CIF, 2 for CIF, the same order as the labels and
        // kNonEventFrameRate.
        const int k = row - ROW_NON_EVENT0;
        const int tops[3] = {1, 3, 5};
        if (index < 0 || index > tops[k])
            return;
        db.Set(setupdb::kNonEventFrameRate, k, std::uint8_t(index));
        Label(IDC_BLOCK_VALUE0 + k).SetText(m_digits[index]);
        break;
    }
    default: break;
    }
}

void CRecSettingDlg::ApplySliderValue(int row, int first, int second, int third)
{
    (void)second;
    (void)third;
    if (row != ROW_POST_EVENT)
        return;
    // Out-of-range slider values are clamped: 300 becomes 240, 5 becomes 10.
    const int seconds = std::clamp(first, 10, 240);
    Db().Set(setupdb::kPostEventDuration, 0, std::uint16_t(seconds));
    Label(IDC_POST_EVENT).SetText(QString::asprintf("%02d", seconds));
}

void CRecSettingDlg::SetSecondSwitch(int value)
{
    // The value is written as given. ShowSwitch shows on only for 1.
    Db().Set(setupdb::kRecSwitch2, std::uint8_t(value));
    ShowSwitch(2);
    // Popups are closed after each switch press.
    if (m_pFrame)
        m_pFrame->ClosePopups();
}

void CRecSettingDlg::OnCommand(int id, int code)
{
    // A click on a value label opens its pop-up; other label notifications are dropped before the
    // button check.
    if (code == STN_CLICKED && IsValueLabel(id)) {
        OpenList(id);
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    // The first switch is shown only to be read.
    case IDC_ON2: SetSecondSwitch(1); break;
    case IDC_OFF2: SetSecondSwitch(0); break;
    case IDC_REGION:
        if (m_pFrame)
            m_pFrame->ShowRegionRectPage();
        break;
    case IDC_AUDIO_CONFIG:
        if (m_pFrame)
            m_pFrame->ShowAudioInputMapPage();
        break;
    default: break;
    }
}
