/*
 * Builds the two e-mail pages. The e-mail page writes the four mail strings in place as they
 * change and picks the mode through a list pop-up answered in ApplyListChoice. It sends the test
 * mail straight from the record bytes and, on firmware 5 or later, opens the schedule page through
 * the frame. The schedule page takes its mode from its open arguments and shows only the labels
 * that mode uses. Its label clicks open time or weekday pop-ups whose answers come back through
 * ApplySliderValue and ApplyListChoice into the schedule bytes.
 */
#include "setup/SetupEmailDlg.h"

#include "net/NetClient.h"
#include "net/NetSocket.h"
#include "platform/Edit.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupValues.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

using namespace platform;
using setuplook::Place;
using setuplook::Text;

namespace {

constexpr COLORREF kEditColor = 0x783C3C;
constexpr unsigned kRecipientText = 5485, kServerText = 5500, kModeCaptionText = 5501;
constexpr unsigned kModeTexts[3] = {5200, 5201, 5202};
constexpr unsigned kChangeText = 5686, kTestMailText = 5734;
constexpr unsigned kTestMailBitmap = 2259;
// Choice i takes text id kChoiceTextFirst + i.
constexpr unsigned kChoiceTextFirst = 5313; // seven weekday choices
constexpr int kChoices = 7;
constexpr unsigned kPrevText = 5583;
// Bar bitmaps painted by PaintOver, two rows for mode 0 and one otherwise.
constexpr unsigned kBarTwo = 2261, kBarOne = 2262;



const DialogTemplate kEmailTemplate = [] {
    using D = CSetupEmailDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // Edit i sits at y 6 + 23 x i and caption i at 9 + 23 x i. The mode label at y 100 lies below
    // the fourth edit (y 75 to 92).
    for (int i = 0; i < D::kStrings; ++i)
        t.controls.push_back(
            {D::IDC_STRING0 + i, ControlKind::Edit, 167, 6 + 23 * i, 225, 17, WS_TABSTOP | ES_AUTOHSCROLL, ""});
    for (int i = 0; i < 5; ++i)
        t.controls.push_back({D::IDC_CAPTION0 + i, ControlKind::Static, 12, 9 + 23 * i, 130, 14, 0, ""});
    t.controls.push_back({D::IDC_MODE, ControlKind::Static, 167, 100, 225, 14, SS_NOTIFY, ""});
    t.controls.push_back({D::IDC_CHANGE, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({D::IDC_TEST_MAIL, ControlKind::Button, 241, 396, 160, 22, BS_OWNERDRAW, ""});
    return t;
}();

const DialogTemplate kScheduleTemplate = [] {
    using D = CSetupEmailScheduleDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // All seven labels 790 to 796 are laid at one spot and SetupControls moves the ones it shows.
    // Only ids from IDC_FIRST up get SS_NOTIFY and report clicks, so 790 and 791 stay captions.
    for (int id = D::IDC_LABEL0; id <= D::IDC_WEEKLY; ++id)
        t.controls.push_back({id, ControlKind::Static, 15, 9, 100, 14, id >= D::IDC_FIRST ? SS_NOTIFY : 0u, ""});
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

// ---------------------------------------------------------------------------
// E-mail page

CSetupEmailDlg::CSetupEmailDlg() : CSetupPage(&kEmailTemplate, kBackground) {}

void CSetupEmailDlg::DoDataExchange()
{
    for (int i = 0; i < kStrings; ++i)
        SubclassDlgItem(IDC_STRING0 + i, &m_edt[std::size_t(i)]);
    for (int i = 0; i < 5; ++i)
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[std::size_t(i)]);
    SubclassDlgItem(IDC_MODE, &m_lblMode);
    SubclassDlgItem(IDC_CHANGE, &m_btnChange);
    SubclassDlgItem(IDC_TEST_MAIL, &m_btnTestMail);
}

void CSetupEmailDlg::SetupControls()
{
    // Keeps the edits' own SetWindowText from writing the record.
    m_bReady = false;
    SetClosePopupsOnPress(true);
    m_modes.clear();
    for (unsigned id : kModeTexts)
        m_modes << Text(id);

    // The first three captions are the kRecipientText string followed by 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        setuplook::CaptionLabel(m_lblCaption[std::size_t(i)], QStringLiteral("%1 %2").arg(Text(kRecipientText)).arg(i + 1),
                                Place(12, 9 + 23 * i, 130, 14));
    setuplook::CaptionLabel(m_lblCaption[3], Text(kServerText), Place(12, 78, 130, 14));
    setuplook::CaptionLabel(m_lblCaption[4], Text(kModeCaptionText), Place(12, 101, 130, 14));

    for (int i = 0; i < kStrings; ++i) {
        CIdEdit& edit = m_edt[std::size_t(i)];
        edit.SetTextColor(kEditColor);
        edit.SetLimitText(kTypedChars);
        edit.MoveWindow(Place(167, 6 + 23 * i, 225, 17));
        // At most 127 characters are read from each 128-byte string, so an unterminated one does
        // not run into the next.
        edit.SetWindowText(setupvalue::FromRecordText(Db().Get(setupdb::kEmailStrings, i), kShownChars));
        // The filter watches the inner line edit, where keyboard focus actually lands.
        edit.LineEdit()->installEventFilter(this);
    }
    // The mode byte indexes m_modes; ItemText gives the shown text for it.
    setuplook::ValueLabel(m_lblMode, setupvalue::ItemText(m_modes, Db().Get(setupdb::kEmailMode)),
                          Place(167, 100, 225, 14));
    setuplook::TextButton(m_btnChange, setuplook::kRowButtonBitmap, kChangeText, Place(2, 396, 97, 22));
    setuplook::TextButton(m_btnTestMail, kTestMailBitmap, kTestMailText, Place(241, 396, 160, 22));
    // Change is hidden below firmware 5, and OnCommand checks the version again.
    m_btnChange.ShowWindow(m_pFrame->m_nMajor >= 5 ? SW_SHOW : SW_HIDE);
    m_bReady = true;
}

bool CSetupEmailDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering a string closes the frame's pop-ups.
    if (event->type() == QEvent::FocusIn && m_pFrame)
        m_pFrame->ClosePopups();
    // The event is passed on, never consumed.
    return CSetupPage::eventFilter(watched, event);
}

void CSetupEmailDlg::ApplyListChoice(int row, int index)
{
    (void)row;
    // The row is ignored because the page has one list, and out-of-range indices write nothing.
    if (index < 0 || index >= m_modes.size())
        return;
    Db().Set(setupdb::kEmailMode, std::uint8_t(index));
    m_lblMode.SetText(m_modes[index]);
}

bool CSetupEmailDlg::SendTestMail()
{
    CNetClient* client = Client();
    // With no client or no login nothing is sent and the result is false.
    if (!client || !client->m_bLoggedIn.load())
        return false;
    const NetSocketPtr socket = client->GetSocketPtr();
    if (!socket)
        return false;
    // The strings, the mode and the three bytes after it, as they stand in the open window.
    const MsgHeader h = MakeMsgHeader(SEND_TEST_MAIL_REQ, kTestMailLength);
    // The result is SendPacket's, and no reply is awaited.
    return SendPacket(socket.get(), &h, Db().Data() + setupdb::kEmailStrings.offset, kTestMailLength);
}

void CSetupEmailDlg::OnCommand(int id, int code)
{
    // Edit ids are handled first and only their EN_CHANGE after set-up writes; other codes from
    // them stop here.
    if (id >= IDC_STRING0 && id < IDC_STRING0 + kStrings) {
        if (code == EN_CHANGE && m_bReady) {
            const int i = id - IDC_STRING0;
            Db().SetTextInPlace(setupdb::kEmailStrings, i, setupvalue::ToRecordText(m_edt[std::size_t(i)].GetWindowText()));
        }
        return;
    }
    if (code != BN_CLICKED)
        return;
    if (id == IDC_MODE) {
        // An empty mode label opens no list.
        if (!m_lblMode.GetWindowText().isEmpty())
            AskList(0, m_lblMode, m_modes, 180);
    } else if (id == IDC_CHANGE) {
        // The version is checked again so a hidden button's click does nothing.
        if (m_pFrame->m_nMajor >= 5)
            m_pFrame->ShowEmailSchedulePage();
    } else if (id == IDC_TEST_MAIL) {
        // The result is ignored, so a test mail that was not sent gives no sign on this page.
        SendTestMail();
    }
}

// ---------------------------------------------------------------------------
// Schedule page

CSetupEmailScheduleDlg::CSetupEmailScheduleDlg() : CSetupPage(&kScheduleTemplate, kBackground) {}

QString CSetupEmailScheduleDlg::TimeText(int hour, int minute, int second)
{
    // TimeText(7, 5, 0) gives "07 : 05 : 00".
    return QString::asprintf("%02d : %02d : %02d", hour, minute, second);
}

int CSetupEmailScheduleDlg::TimeOffset(int row)
{
    // Each time is three bytes (hour, minute, second). With the base at 6744, first is 6744,
    // second 6747, daily 6750 and weekly 6754 to 6756. Byte base + 9, between them, holds the
    // weekday choice.
    const int base = setupdb::kEmailSchedule.offset;
    switch (row) {
    case ROW_FIRST: return base;
    case ROW_SECOND: return base + 3;
    case ROW_DAILY: return base + 6;
    case ROW_WEEKLY: return base + 10;
    default: return -1;
    }
}

namespace {

// ROW_CHOICE has no time label, so it maps to -1 like any unknown row.
int LabelOfRow(int row)
{
    using D = CSetupEmailScheduleDlg;
    switch (row) {
    case D::ROW_FIRST: return D::IDC_FIRST;
    case D::ROW_SECOND: return D::IDC_SECOND;
    case D::ROW_DAILY: return D::IDC_DAILY;
    case D::ROW_WEEKLY: return D::IDC_WEEKLY;
    default: return -1;
    }
}

} // namespace

void CSetupEmailScheduleDlg::DoDataExchange()
{
    for (std::size_t i = 0; i < m_lbl.size(); ++i)
        SubclassDlgItem(IDC_LABEL0 + int(i), &m_lbl[i]);
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CSetupEmailScheduleDlg::ShowTime(int row)
{
    const int offset = TimeOffset(row);
    const int label = LabelOfRow(row);
    // Rows without a time or label leave the labels untouched.
    if (offset < 0 || label < 0)
        return;
    const std::uint8_t* t = Db().Data() + offset;
    Label(label).SetText(TimeText(t[0], t[1], t[2]));
}

void CSetupEmailScheduleDlg::SetupControls()
{
    // The mode comes from the arguments the page was opened with, not from the record's mode byte.
    m_nMode = Args().emailMode;
    m_choices.clear();
    for (int i = 0; i < kChoices; ++i)
        m_choices << setupvalue::ItemResText(kChoiceTextFirst + unsigned(i));
    m_bmpBarTwo.LoadBitmap(kBarTwo);
    m_bmpBarOne.LoadBitmap(kBarOne);

    // Hiding every label first keeps a label from another mode's layout from staying visible.
    for (CSkinLabel& l : m_lbl)
        l.ShowWindow(SW_HIDE);
    std::vector<int> shown;
    if (m_nMode == 0) {
        setuplook::CaptionLabel(Label(790), Text(5420), Place(15, 9, 100, 14));
        setuplook::CaptionLabel(Label(791), Text(5421), Place(15, 32, 100, 14));
        setuplook::ValueLabel(Label(IDC_FIRST), QString(), Place(180, 8, 190, 14));
        setuplook::ValueLabel(Label(IDC_SECOND), QString(), Place(180, 31, 190, 14));
        ShowTime(ROW_FIRST);
        ShowTime(ROW_SECOND);
        shown = {790, 791, IDC_FIRST, IDC_SECOND};
    } else if (m_nMode == 1) {
        setuplook::ValueLabel(Label(IDC_DAILY), QString(), Place(180, 8, 190, 14));
        ShowTime(ROW_DAILY);
        shown = {IDC_DAILY};
    } else {
        // The weekday choice is the byte between the daily and weekly times.
        const int choice = Db().Data()[setupdb::kEmailSchedule.offset + 9];
        setuplook::ValueLabel(Label(IDC_CHOICE), setupvalue::ItemText(m_choices, choice), Place(45, 8, 100, 14));
        setuplook::ValueLabel(Label(IDC_WEEKLY), QString(), Place(180, 8, 190, 14));
        ShowTime(ROW_WEEKLY);
        shown = {IDC_CHOICE, IDC_WEEKLY};
    }
    for (int id : shown)
        Label(id).ShowWindow(SW_SHOW);
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, kPrevText, Place(304, 396, 97, 22));
}

void CSetupEmailScheduleDlg::PaintOver(Dc& dc)
{
    if (m_nMode == 0) {
        // Mode 0 draws two bars, y 5 to 28 and 28 to 51, behind its two rows; other modes draw
        // one.
        m_skin.DrawSkinBitmap(&dc, &m_bmpBarTwo, 0, 5, 403, 28, true, 0);
        m_skin.DrawSkinBitmap(&dc, &m_bmpBarTwo, 0, 28, 403, 51, true, 0);
    } else {
        m_skin.DrawSkinBitmap(&dc, &m_bmpBarOne, 0, 5, 403, 28, true, 0);
    }
}

void CSetupEmailScheduleDlg::AskTimeOf(int row)
{
    const int offset = TimeOffset(row);
    CSkinLabel& label = Label(LabelOfRow(row));
    // A row whose label is hidden in this mode opens no pop-up.
    if (offset < 0 || !label.isVisibleTo(this))
        return;
    const std::uint8_t* t = Db().Data() + offset;
    AskTime(row, label, 3, t[0], t[1], t[2], 358);
}

void CSetupEmailScheduleDlg::ApplyListChoice(int row, int index)
{
    // Only the weekday row is handled, with the index kept inside the choice list.
    if (row != ROW_CHOICE || index < 0 || index >= m_choices.size())
        return;
    Db().Data()[setupdb::kEmailSchedule.offset + 9] = std::uint8_t(index);
    Label(IDC_CHOICE).SetText(m_choices[index]);
}

void CSetupEmailScheduleDlg::ApplySliderValue(int row, int hour, int minute, int second)
{
    const int offset = TimeOffset(row);
    if (offset < 0)
        return;
    // The pop-up gives what its sliders show, or the bytes it was opened
    // with when they were not moved.
    std::uint8_t* t = Db().Data() + offset;
    // Clamping keeps the byte cast from wrapping: -1 is stored as 0 and 300 as 255.
    t[0] = std::uint8_t(std::clamp(hour, 0, 255));
    t[1] = std::uint8_t(std::clamp(minute, 0, 255));
    t[2] = std::uint8_t(std::clamp(second, 0, 255));
    // Redraws the label from the stored bytes, so it shows what was kept after clamping.
    ShowTime(row);
}

void CSetupEmailScheduleDlg::OnMouseMove(unsigned flags, const QPoint& pt)
{
    // The mouse on the page's own surface closes the pop-ups (a time pop-up
    // hands over the values it shows).
    if (m_pFrame)
        m_pFrame->ClosePopups();
    // The base handler still runs after the pop-ups close.
    CSetupPage::OnMouseMove(flags, pt);
}

void CSetupEmailScheduleDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_FIRST: AskTimeOf(ROW_FIRST); break;
    case IDC_SECOND: AskTimeOf(ROW_SECOND); break;
    case IDC_DAILY: AskTimeOf(ROW_DAILY); break;
    case IDC_WEEKLY: AskTimeOf(ROW_WEEKLY); break;
    case IDC_CHOICE:
        if (!Label(IDC_CHOICE).GetWindowText().isEmpty())
            AskList(ROW_CHOICE, Label(IDC_CHOICE), m_choices, 140);
        break;
    case IDC_PREV:
        // Closing first lets an open time pop-up hand its values over before the e-mail page
        // replaces this one.
        m_pFrame->ClosePopups();
        m_pFrame->ShowEmailPage();
        break;
    default: break;
    }
}
