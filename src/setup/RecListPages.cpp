/*
 * Builds three setup pages from dialog templates made once at static initialization and fills them
 * from the setup record through Db(). DoDataExchange binds each template control id to its member
 * control, and SetupControls then positions and fills those controls. Clicking a value label makes
 * OnCommand build a string list and call AskList with a row number. The chosen list index comes
 * back through ApplyListChoice, which maps it to a stored value with the same list OnCommand used,
 * writes it with Db().Set and updates the label. The preset page also writes typed numbers when an
 * edit loses the focus, and reloads every slot when an item button is pressed.
 */
#include "setup/RecListPages.h"

#include "net/NetClient.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupValues.h"

#include <QFocusEvent>

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

// Appends a 10x14 static at the origin; SetupControls moves it to its real rect. With notify set,
// SS_NOTIFY makes the static send STN_CLICKED to OnCommand, so value labels pass true and captions
// pass false.
void Row(DialogTemplate& t, int id, bool notify)
{
    t.controls.push_back({id, ControlKind::Static, 0, 0, 10, 14, notify ? SS_NOTIFY : 0u, ""});
}

} // namespace

// ---------------------------------------------------------------------------
// CRecModeSlotDlg

namespace {

// Holds a caption and value pair for each slot: captions use ids 790-794 and value labels use
// 795-799, and only the value labels notify.
const DialogTemplate kSlotTemplate = [] {
    DialogTemplate t{CRecModeSlotDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int s = 0; s < CRecModeSlotDlg::kSlots; ++s) {
        Row(t, CRecModeSlotDlg::IDC_CAPTION0 + s, false);
        Row(t, CRecModeSlotDlg::IDC_VALUE0 + s, true);
    }
    return t;
}();

} // namespace

CRecModeSlotDlg::CRecModeSlotDlg() : CSetupPage(&kSlotTemplate, 1670) {}

void CRecModeSlotDlg::DoDataExchange()
{
    for (int s = 0; s < kSlots; ++s) {
        SubclassDlgItem(IDC_CAPTION0 + s, &m_lblCaption[std::size_t(s)]);
        SubclassDlgItem(IDC_VALUE0 + s, &m_lblValue[std::size_t(s)]);
    }
}

// ApplyListChoice maps a list index back through this same vector, so the list and the stored
// value stay in step: in slot 0, index 4 is mode 5, while in slot 1, index 4 is kNone (6).
std::vector<int> CRecModeSlotDlg::Offered(int slot)
{
    // Mode 4 never; mode 5 only in the first slot.
    return slot == 0 ? std::vector<int>{0, 1, 2, 3, 5, kNone} : std::vector<int>{0, 1, 2, 3, kNone};
}

QString CRecModeSlotDlg::ModeName(int value) const
{
    // m_names stays empty until SetupControls fills it.
    return setupvalue::ItemText(m_names, value);
}

void CRecModeSlotDlg::SetupControls()
{
    SetClosePopupsOnPress(true);
    const CNetClient* client = Client();
    const int major = client ? client->m_hello.sub_product_num_major : 0;
    // The name for mode 0 comes from resource 6050 when the sub-product major is 3 or 4, and from
    // 5208 otherwise, including when there is no client (major 0).
    const unsigned zero = major == 3 || major == 4 ? 6050 : 5208;
    m_names.clear();
    // Seven names, one for each stored value 0-6 in order, so kNone (6) gets the text of 5144.
    for (unsigned id : {zero, 5130u, 5131u, 5209u, 5132u, 5210u, 5144u})
        m_names << setupvalue::ItemResText(id);
    for (int s = 0; s < kSlots; ++s) {
        // Rows are 23 px apart: slot 2's caption spans y 55-69 and its value label spans y 54-68.
        setuplook::CaptionLabel(m_lblCaption[std::size_t(s)], Text(5467 + unsigned(s)),
                                Rect(15, 9 + 23 * s, 95, 23 + 23 * s));
        setuplook::ValueLabel(m_lblValue[std::size_t(s)], ModeName(Db().Get(setupdb::kRecModeSlots, s)),
                              Rect(165, 8 + 23 * s, 355, 22 + 23 * s));
    }
}

void CRecModeSlotDlg::OnCommand(int id, int code)
{
    // Only clicks on value labels 795-799 go on to open a list.
    if (code != STN_CLICKED || id < IDC_VALUE0 || id >= IDC_VALUE0 + kSlots)
        return;
    const int slot = id - IDC_VALUE0;
    // A value label with no text opens no list.
    if (m_lblValue[std::size_t(slot)].GetWindowText().isEmpty())
        return;
    QStringList items;
    for (int v : Offered(slot))
        items << ModeName(v);
    AskList(slot, m_lblValue[std::size_t(slot)], items, 180);
}

void CRecModeSlotDlg::ApplyListChoice(int row, int index)
{
    if (row < 0 || row >= kSlots)
        return;
    const std::vector<int> offered = Offered(row);
    if (index < 0 || index >= int(offered.size()))
        return;
    // Turns the list index into a mode through the same Offered list the pop-up showed.
    const int value = offered[std::size_t(index)];
    Db().Set(setupdb::kRecModeSlots, row, std::uint8_t(value));
    m_lblValue[std::size_t(row)].SetText(ModeName(value));
    // kNone may sit in any number of slots; only a real mode has to be unique.
    if (value == kNone)
        return;
    // For example, choosing mode 2 for slot 0 while slot 3 holds 2 sets slot 3 to kNone and shows
    // the kNone name on its label.
    for (int s = 0; s < kSlots; ++s)
        if (s != row && Db().Get(setupdb::kRecModeSlots, s) == value) {
            Db().Set(setupdb::kRecModeSlots, s, kNone);
            m_lblValue[std::size_t(s)].SetText(ModeName(kNone));
        }
}

// ---------------------------------------------------------------------------
// CAudioInputMapDlg

namespace {

// Even ids (790, 792, ...) are captions and odd ids are notifying value labels, so input k's value
// label is IDC_LABEL0 + 2k + 1. The owner-drawn back button goes at 304,396, size 97x22.
const DialogTemplate kAudioMapTemplate = [] {
    DialogTemplate t{CAudioInputMapDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int k = 0; k < 8; ++k)
        Row(t, CAudioInputMapDlg::IDC_LABEL0 + k, k % 2 == 1);
    t.controls.push_back({CAudioInputMapDlg::IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

CAudioInputMapDlg::CAudioInputMapDlg() : CSetupPage(&kAudioMapTemplate, 1751) {}

void CAudioInputMapDlg::DoDataExchange()
{
    for (int k = 0; k < 8; ++k)
        SubclassDlgItem(IDC_LABEL0 + k, &m_lbl[std::size_t(k)]);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

QString CAudioInputMapDlg::ChannelText(int channel) const
{
    // Channels are stored from 0 and shown from 1: channel 2 shows as the channel word followed by
    // " 3".
    return m_channelWord + QString::asprintf(" %d", channel + 1);
}

void CAudioInputMapDlg::SetupControls()
{
    SetClosePopupsOnPress(true);
    // Set before the labels below, because ChannelText reads it.
    m_channelWord = Text(5152);
    for (int k = 0; k < kInputs; ++k) {
        // Rows are 23 px apart: input 3's caption spans y 78-92.
        const int y = 9 + 23 * k;
        setuplook::CaptionLabel(m_lbl[std::size_t(2 * k)], Text(5030) + QString::asprintf(" %d", k + 1),
                                Rect(20, y, 130, y + 14));
        setuplook::ValueLabel(m_lbl[std::size_t(2 * k + 1)],
                              ChannelText(Db().Get(setupdb::kAudioInputChannel, k)), Rect(200, y - 1, 390, y + 13));
    }
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, 5583, Rect(304, 396, 401, 418));
}

void CAudioInputMapDlg::PaintOver(Dc& dc)
{
    // Nothing is drawn without a frame.
    if (!m_pFrame)
        return;
    for (int k = 0; k < kInputs; ++k) {
        // Draws two strips per input row, behind the caption and behind the value, each starting 4
        // px above the caption's y.
        m_pFrame->DrawRowBackground(dc, 2, 5 + 23 * k, 148);
        m_pFrame->DrawRowBackground(dc, 154, 5 + 23 * k, 248);
    }
}

// A channel is free when no input other than `input` holds it, so the input's own channel stays in
// the list. For example, with 8 channels and inputs holding 0,1,2,3, input 1 gets {1,4,5,6,7}.
std::vector<int> CAudioInputMapDlg::FreeChannels(int input) const
{
    std::vector<int> free;
    for (int c = 0; c < ChannelCount(); ++c) {
        bool held = false;
        for (int j = 0; j < kInputs; ++j)
            if (j != input && Db().Get(setupdb::kAudioInputChannel, j) == c)
                held = true;
        if (!held)
            free.push_back(c);
    }
    return free;
}

void CAudioInputMapDlg::OnCommand(int id, int code)
{
    if (id == IDC_PREV) {
        if (code == BN_CLICKED && m_pFrame)
            m_pFrame->ShowRecSettingPage();
        return;
    }
    // Input index of an odd offset: id 793 (offset 3) gives k = 1, whose value label that is.
    const int k = (id - IDC_LABEL0 - 1) / 2;
    // Even offsets are captions and open nothing.
    if (code != STN_CLICKED || id < IDC_LABEL0 || (id - IDC_LABEL0) % 2 != 1 || k >= kInputs)
        return;
    // Kept in m_free so ApplyListChoice maps the chosen index with the same list the user saw.
    m_free = FreeChannels(k);
    if (Value(k).GetWindowText().isEmpty())
        return;
    // The other inputs hold at most three channels; when two of them share
    // one, the list is one short of the free channels and the last is left out.
    const int count = std::min<int>(OfferedCount(), int(m_free.size()));
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << ChannelText(m_free[std::size_t(i)]);
    AskList(k, Value(k), items, 120);
}

void CAudioInputMapDlg::ApplyListChoice(int row, int index)
{
    // An index beyond the listed rows is ignored, even when m_free has more entries.
    if (row < 0 || row >= kInputs || index < 0 || index >= int(m_free.size()) || index >= OfferedCount())
        return;
    // The channel comes from m_free, which held only channels no other input had when the list
    // opened.
    const int channel = m_free[std::size_t(index)];
    Db().Set(setupdb::kAudioInputChannel, row, std::uint8_t(channel));
    Value(row).SetText(ChannelText(channel));
}

// ---------------------------------------------------------------------------
// CAlarmPresetDlg

void CPresetNumberEdit::focusOutEvent(QFocusEvent* e)
{
    // The base handling runs first. The page is then sent WM_COMMAND with the control id in the
    // low word and kFocusLost in the high word, which OnCommand receives as (id, code).
    CDigitEdit::focusOutEvent(e);
    if (!m_bNotify)
        return;
    // No message is sent when the parent is not a Window.
    if (auto* parent = qobject_cast<Window*>(parentWidget()))
        parent->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(GetDlgCtrlID()), std::uint16_t(kFocusLost)));
}

namespace {

// Holds 16 owner-drawn item buttons (550-565), eight notifying value labels (790-793 cameras,
// 794-797 actions), four captions (798-801), four number edits (530-533) and the back button.
const DialogTemplate kPresetTemplate = [] {
    DialogTemplate t{CAlarmPresetDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int k = 0; k < CAlarmPresetDlg::kItems; ++k)
        t.controls.push_back({CAlarmPresetDlg::IDC_ITEM0 + k, ControlKind::Button, 0, 0, 45, 22, BS_OWNERDRAW, ""});
    for (int r = 0; r < 8; ++r)
        Row(t, CAlarmPresetDlg::IDC_VALUE0 + r, true);
    for (int s = 0; s < CAlarmPresetDlg::kSlots; ++s) {
        Row(t, CAlarmPresetDlg::IDC_CAPTION0 + s, false);
        t.controls.push_back({CAlarmPresetDlg::IDC_NUMBER0 + s, ControlKind::Edit, 0, 0, 70, 17, WS_TABSTOP, ""});
    }
    t.controls.push_back({CAlarmPresetDlg::IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

CAlarmPresetDlg::CAlarmPresetDlg() : CSetupPage(&kPresetTemplate, 1675) {}

void CAlarmPresetDlg::DoDataExchange()
{
    for (int k = 0; k < kItems; ++k)
        SubclassDlgItem(IDC_ITEM0 + k, &m_btnItem[std::size_t(k)]);
    for (int r = 0; r < 8; ++r)
        SubclassDlgItem(IDC_VALUE0 + r, &m_lblValue[std::size_t(r)]);
    for (int s = 0; s < kSlots; ++s) {
        SubclassDlgItem(IDC_CAPTION0 + s, &m_lblCaption[std::size_t(s)]);
        SubclassDlgItem(IDC_NUMBER0 + s, &m_edit[std::size_t(s)]);
    }
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

int CAlarmPresetDlg::ItemCount() const
{
    // Sensors give 4 items, a single item gives 1, and otherwise there is one item per channel.
    // SetupControls hides the buttons past this count, and SelectItem rejects their indexes.
    if (m_bSensors)
        return 4;
    return m_bSingleItem ? 1 : ChannelCount();
}

int CAlarmPresetDlg::ParsePresetNumber(const QString& text)
{
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    // For example, " 42 " gives 42, while "0", "1000", "abc" and "" all give 1.
    return ok && n > 0 && n < 1000 ? int(n) : 1;
}

QString CAlarmPresetDlg::CameraText(int camera) const
{
    // Camera n (1-16) shows its own entry; 0 and any out-of-range value show the entry at index 0.
    return camera >= 1 && camera < m_cameras.size() ? m_cameras[camera] : m_cameras[0];
}

QString CAlarmPresetDlg::ActionText(int action) const
{
    // Action values other than 1 and 2 show the first action text.
    if (action == 1)
        return m_actions[1];
    if (action == 2)
        return m_actions[2];
    return m_actions[0];
}

void CAlarmPresetDlg::SetupControls()
{
    SetClosePopupsOnPress(true);
    const CNetClient* client = Client();
    // The frame's major and minor version, 0 when there is no frame.
    const int major = m_pFrame ? m_pFrame->m_nMajor : 0, minor = m_pFrame ? m_pFrame->m_nMinor : 0;
    const int subMajor = client ? client->m_hello.sub_product_num_major : 0;
    // m_bSensors is set first because both flags below read it: single-item mode needs no sensors
    // and three actions needs sensors, so at most one of the two can be true.
    m_bSensors = m_pFrame && m_pFrame->IsSubProduct6();
    m_bSingleItem = !m_bSensors && client && subMajor == 5 && major >= 5 && client->m_nFeatureA2.load() == 1;
    // Three actions needs sub-product 6 and version 5.2 or later: 5.1 gives false, while 5.2 and
    // 6.0 give true.
    m_bThreeActions = m_bSensors && client && subMajor == 6 && (major > 5 || (major == 5 && minor >= 2));

    m_cameras.clear();
    m_cameras << Text(5340);
    // Index n of m_cameras is camera n, and index 0 is the no-camera text, giving 17 entries.
    for (int n = 1; n <= 16; ++n)
        m_cameras << Text(5009) + QString::asprintf(" %d", n);
    // The index in m_actions is the stored action value.
    m_actions = {Text(5760), Text(5767), Text(5340)};

    if (m_bThreeActions)
        m_bmpBack.LoadBitmap(1676);
    for (int k = 0; k < kItems; ++k) {
        CTextImageButton& b = m_btnItem[std::size_t(k)];
        if (m_bSensors) {
            // Sensor buttons are 97 wide and 101 apart in one row; only the first four show, and
            // the fourth spans x 305-402.
            setuplook::TextButton(b, setuplook::kRowButtonBitmap, 0, Rect(2 + 101 * k, 6, 99 + 101 * k, 28));
            b.SetText(0, Text(5489) + QString::asprintf("%02d", k + 1), 1);
        } else {
            // Channel buttons form two rows of eight: k = 9 sits at x 57, y 33.
            const int x = 8 + 49 * (k % 8), y = k < 8 ? 6 : 33;
            setuplook::TextButton(b, 2084, 0, Rect(x, y, x + 45, y + 22));
            b.SetText(0, Text(5152) + QString::asprintf("%02d", k + 1), 1);
        }
        b.SetFont(8, 0, FW_BOLD, "Arial Bold");
        // Depends on the flags set above, so it has to follow them.
        b.ShowWindow(k < ItemCount() ? SW_SHOW : SW_HIDE);
    }
    for (int s = 0; s < kSlots; ++s) {
        // Slot rows start at y 75 and are 23 px apart: slot 3 is at y 144.
        const int y = 75 + 23 * s;
        CSkinLabel& caption = m_lblCaption[std::size_t(s)];
        // The three-action layout shows captions and moves the camera and action labels right; the
        // other layout hides the captions.
        if (m_bThreeActions) {
            setuplook::CaptionLabel(caption, Text(s == 0 ? 6161 : 6162), Rect(7, y, 107, y + 14));
            setuplook::ValueLabel(CameraLabel(s), QString(), Rect(116, y, 200, y + 14));
            setuplook::ValueLabel(ActionLabel(s), QString(), Rect(218, y, 308, y + 14));
            NumberEdit(s).MoveWindow(328, y - 2, 70, 17);
        } else {
            caption.ShowWindow(SW_HIDE);
            setuplook::ValueLabel(CameraLabel(s), QString(), Rect(20, y, 134, y + 14));
            setuplook::ValueLabel(ActionLabel(s), QString(), Rect(165, y, 292, y + 14));
            NumberEdit(s).MoveWindow(325, y - 2, 70, 17);
        }
        NumberEdit(s).SetTextColor(setuplook::kValue);
    }
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, 5583, Rect(304, 396, 401, 418));
    // The labels start with empty text; this loads item 0's values into the labels and edits.
    SelectItem(0);
}

void CAlarmPresetDlg::SelectItem(int item)
{
    if (item < 0 || item >= ItemCount())
        return;
    m_nItem = item;
    for (int k = 0; k < ItemCount(); ++k)
        m_btnItem[std::size_t(k)].SetState(k == item ? 1 : 0);
    const SetupDbRecord& db = Db();
    for (int s = 0; s < kSlots; ++s) {
        // Camera and action bytes are read by (item, slot), but the preset number uses a flat
        // index 4*item+slot: item 2, slot 1 reads entry 9.
        CameraLabel(s).SetText(CameraText(db.Get(setupdb::kAlarmPresetCamera, item, s)));
        ActionLabel(s).SetText(ActionText(db.Get(setupdb::kAlarmPresetAction, item, s)));
        NumberEdit(s).SetWindowText(QString::number(db.Get(setupdb::kAlarmPresetNumber, 4 * item + s)));
    }
}

void CAlarmPresetDlg::CommitNumber(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    // Writes to the item currently shown, m_nItem.
    const int n = ParsePresetNumber(NumberEdit(slot).GetWindowText());
    Db().Set(setupdb::kAlarmPresetNumber, 4 * m_nItem + slot, std::uint16_t(n));
    // Writes the stored value back into the edit, so "0" or "abc" turns into 1.
    NumberEdit(slot).SetWindowText(QString::number(n));
}

void CAlarmPresetDlg::OnCommand(int id, int code)
{
    // Number edits commit only on the focus-lost code; their other notifications are dropped.
    if (id >= IDC_NUMBER0 && id < IDC_NUMBER0 + kSlots) {
        if (code == CPresetNumberEdit::kFocusLost)
            CommitNumber(id - IDC_NUMBER0);
        return;
    }
    if (id >= IDC_VALUE0 && id < IDC_VALUE0 + 8) {
        const int r = id - IDC_VALUE0;
        // Rows 0-3 are camera labels and rows 4-7 are action labels.
        if (code != STN_CLICKED || m_lblValue[std::size_t(r)].GetWindowText().isEmpty())
            return;
        // The camera list holds the no-camera entry plus one entry per channel (8 channels give 9
        // entries); the action list holds 2 entries, or 3 with three actions.
        QStringList items = r < kSlots ? m_cameras.mid(0, ChannelCount() + 1) : m_actions.mid(0, m_bThreeActions ? 3 : 2);
        AskList(r, m_lblValue[std::size_t(r)], items, 150);
        return;
    }
    if (code != BN_CLICKED)
        return;
    // Item buttons reload all slots for the new item.
    if (id >= IDC_ITEM0 && id < IDC_ITEM0 + kItems)
        SelectItem(id - IDC_ITEM0);
    else if (id == IDC_PREV && m_pFrame)
        m_pFrame->ShowRecAlarmPage();
}

void CAlarmPresetDlg::OnDestroy()
{
    // Cleared before the base teardown, so focus changes during destruction send no commits to the
    // page.
    for (CPresetNumberEdit& edit : m_edit)
        edit.m_bNotify = false;
    CSetupPage::OnDestroy();
}

void CAlarmPresetDlg::ApplyListChoice(int row, int index)
{
    SetupDbRecord& db = Db();
    // Action rows 4-7 store the list index itself as the action value, for slot row-4.
    if (row >= kSlots && row < 2 * kSlots) {
        if (index < 0 || index >= (m_bThreeActions ? 3 : 2))
            return;
        db.Set(setupdb::kAlarmPresetAction, m_nItem, row - kSlots, std::uint8_t(index));
        ActionLabel(row - kSlots).SetText(ActionText(index));
        return;
    }
    // For cameras the list index is the camera number, with 0 meaning none, so it may equal
    // ChannelCount.
    if (row < 0 || row >= kSlots || index < 0 || index > ChannelCount())
        return;
    // A camera sits in at most one slot of an item; none may be in several.
    if (index > 0)
        for (int s = 0; s < kSlots; ++s)
            if (s != row && db.Get(setupdb::kAlarmPresetCamera, m_nItem, s) == index)
                return;
    // Reached only when no other slot holds the camera. A rejected choice writes nothing and
    // leaves the label unchanged, and index 0 skips the check, so any number of slots may be
    // empty.
    db.Set(setupdb::kAlarmPresetCamera, m_nItem, row, std::uint8_t(index));
    CameraLabel(row).SetText(CameraText(index));
}
