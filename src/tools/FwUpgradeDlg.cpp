/*
 * Runs the firmware upgrade dialog on the UI thread. Rows are filled from the slots that
 * ScanUpgradeFolder filled. Start sends FW_UPDATE_REQ for the first checked row. The recorder's
 * ACK starts the FwImageSender, and each closing reply (NACK, failure, done) waits for that sender
 * to end before StartNextComponent requests the next row. Messages the sender posts are acted on
 * only while its thread is still unjoined, so reports from a sender that was already stopped are
 * dropped.
 */
#include "tools/FwUpgradeDlg.h"

#include "net/NetNotify.h"
#include "platform/Resources.h"

#include <algorithm>
#include <QCloseEvent>

using namespace platform;

namespace {

// The name text of each visible row, indexed by row.
constexpr unsigned kRowLabel[kFwRowCount] = {5180, 5181, 5182, 5184, 5185};
constexpr COLORREF kRowText = 0x783C3C;
constexpr int kButtonWidth = 86, kButtonHeight = 27;

// Status texts of a row.
constexpr unsigned kTextRefused = 5083;     // FW_UPDATE_NACK reason 1
constexpr unsigned kTextUnsupported = 5191; // reason 17
constexpr unsigned kTextBadImage = 5192;    // reason 18
constexpr unsigned kTextStopped = 5190;
constexpr unsigned kTextFailed = 5193;
constexpr unsigned kTextDone = 5194;

// Row 0 sits at y 19 and each later row 23 lower: row 4 is at 111.
int RowY(int row) { return 19 + 23 * row; }

// Four controls per row for all six rows, with ids first+r. Start and Stop share one position, and
// only one of them is shown at a time.
DialogTemplate MakeTemplate()
{
    DialogTemplate t{CFwUpgradeDlg::IDD, CFwUpgradeDlg::kWidth, CFwUpgradeDlg::kHeight, WS_POPUP, "", {}};
    for (int r = 0; r < CFwUpgradeDlg::kRowControls; ++r) {
        const int y = RowY(r);
        t.controls.push_back({CFwUpgradeDlg::IDC_CHECK_FIRST + r, ControlKind::CheckBox, 18, y - 1, 15, 15,
                              BS_AUTOCHECKBOX | WS_TABSTOP, ""});
        t.controls.push_back({CFwUpgradeDlg::IDC_NAME_FIRST + r, ControlKind::Static, 38, y, 78, 14, SS_LEFT, ""});
        t.controls.push_back({CFwUpgradeDlg::IDC_PROGRESS_FIRST + r, ControlKind::Static, 94, y, 140, 14, 0, ""});
        t.controls.push_back({CFwUpgradeDlg::IDC_STATUS_FIRST + r, ControlKind::Static, 243, y, 132, 14, SS_LEFT, ""});
    }
    t.controls.push_back({CFwUpgradeDlg::IDC_START, ControlKind::Button, 220, 187, kButtonWidth, kButtonHeight,
                          BS_OWNERDRAW | WS_TABSTOP, ""});
    t.controls.push_back({CFwUpgradeDlg::IDC_STOP, ControlKind::Button, 220, 187, kButtonWidth, kButtonHeight,
                          BS_OWNERDRAW | WS_TABSTOP, ""});
    t.controls.push_back({CFwUpgradeDlg::IDC_CLOSE, ControlKind::Button, 306, 187, kButtonWidth, kButtonHeight,
                          BS_OWNERDRAW | WS_TABSTOP, ""});
    return t;
}

const DialogTemplate& FwTemplate()
{
    // Built once and shared by every dialog; Dialog keeps the pointer, so it must live as long as
    // they do.
    static const DialogTemplate t = MakeTemplate();
    return t;
}

} // namespace

CFwUpgradeDlg::CFwUpgradeDlg(FwUpgradeOwner* owner, NetSocketPtr socket, unsigned char opacity, QWidget* parent)
    : Dialog(&FwTemplate(), parent), m_socket(std::move(socket)), m_sender(this), m_nOpacity(opacity),
      m_pOwner(owner)
{
}

CFwUpgradeDlg::~CFwUpgradeDlg()
{
    // The sender posts to this window: it goes first.
    m_sender.Stop();
}

// Any id other than Start or Stop returns the Close button.
CTextImageButton& CFwUpgradeDlg::Button(int id)
{
    switch (id) {
    case IDC_START: return m_btnStart;
    case IDC_STOP: return m_btnStop;
    default: return m_btnClose;
    }
}

int CFwUpgradeDlg::ScanUpgradeFolder()
{
    // Without a login reply every slot is cleared and 0 is returned, so no row can be sent.
    const HelloInfo* hello = m_pOwner ? m_pOwner->FwComponents() : nullptr;
    if (!hello) {
        for (FwUpgradeSlot& s : m_slots)
            s = FwUpgradeSlot();
        return 0;
    }
    FwUpgradeOwner* owner = m_pOwner;
    // The clock lambda captures only the owner pointer and is used only during this call.
    return ScanUpgradeFolderAt(owner->FwUpgradeFolder(), *hello,
                               [owner](const FwBuildTime& t) { return owner->FwWallClockSeconds(t); }, m_slots);
}

void CFwUpgradeDlg::DoDataExchange()
{
    for (int r = 0; r < kRowControls; ++r) {
        SubclassDlgItem(IDC_CHECK_FIRST + r, &m_chkRow[r]);
        SubclassDlgItem(IDC_NAME_FIRST + r, &m_lblName[r]);
        SubclassDlgItem(IDC_PROGRESS_FIRST + r, &m_progress[r]);
        SubclassDlgItem(IDC_STATUS_FIRST + r, &m_lblStatus[r]);
    }
    SubclassDlgItem(IDC_START, &m_btnStart);
    SubclassDlgItem(IDC_STOP, &m_btnStop);
    SubclassDlgItem(IDC_CLOSE, &m_btnClose);
}

void CFwUpgradeDlg::PlaceRow(int row)
{
    const int y = RowY(row);
    CImageCheckBox& check = m_chkRow[row];
    check.SetBitmaps(1693, 1692, 1693, 1693, 1693, 1694, CImageCheckBox::kDrawNatural, 0, 0);
    check.MoveWindow(18, y - 1, 15, 15);

    for (CSkinLabel* label : {&m_lblName[row], &m_lblStatus[row]}) {
        label->SetBitmap(0, 1700);
        label->SetStyle(kRowText, kRowText, 0, false, true, 9, QStringLiteral("Arial Bold"));
    }
    m_lblName[row].MoveWindow(38, y, 78, 14);
    m_lblName[row].SetText(Resources::Instance().LoadString(kRowLabel[row]));
    m_lblStatus[row].MoveWindow(243, y, 132, 14);
    m_lblStatus[row].SetText(QString());

    CBitmapProgress& bar = m_progress[row];
    bar.SetBackBitmap(1644, 3);
    bar.SetFillBitmap(1645);
    const Bitmap back = Resources::Instance().LoadBitmap(1644);
    // The bar takes the height of its background bitmap, or 14 when that bitmap does not load.
    bar.MoveWindow(94, y, 140, back.IsNull() ? 14 : back.Height());
    bar.SetRange(0, 100);
    bar.SetPos(0);

    // Only rows with an accepted image are checked and enabled, and any such row enables Start.
    // Rows without one stay unchecked and disabled.
    if (m_slots[std::size_t(row)].selected) {
        check.SendMessage(BM_SETCHECK, 1);
        check.EnableWindow(true);
        m_btnStart.Enable(true);
        bar.ShowPercentText(true, kRowText);
    } else {
        check.SendMessage(BM_SETCHECK, 0);
        check.EnableWindow(false);
    }
}

bool CFwUpgradeDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_bmpSkin.LoadBitmap(1646);
    const struct {
        CTextImageButton* button;
        int x;
        unsigned caption;
    } kButtons[] = {{&m_btnStart, 220, 5420}, {&m_btnStop, 220, 5027}, {&m_btnClose, 306, 5188}};
    for (const auto& b : kButtons) {
        b.button->SetBitmap(2012);
        b.button->SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.button->m_crText[0] = 0xFFFFFF;
        b.button->m_crText[1] = 0xFFFFFF;
        b.button->m_crText[2] = 0xFFFF00;
        b.button->m_crText[3] = 0xA6A6A6;
        b.button->SetText(0, Resources::Instance().LoadString(b.caption), 1);
        b.button->MoveWindow(b.x, 187, kButtonWidth, kButtonHeight);
    }
    m_btnStart.Show(true);
    // This must come before the PlaceRow loop: a row with an image enables Start again, and the
    // reverse order would leave Start disabled.
    m_btnStart.Enable(false); // until a row is ready to go
    m_btnStop.Show(false);
    m_bmpStrip.LoadBitmap(2011);

    for (int r = 0; r < kFwRowCount; ++r)
        PlaceRow(r);
    // The sixth set of controls exists only in the template and stays hidden.
    for (int r = kFwRowCount; r < kRowControls; ++r) {
        m_chkRow[r].ShowWindow(SW_HIDE);
        m_lblName[r].ShowWindow(SW_HIDE);
        m_progress[r].ShowWindow(SW_HIDE);
        m_lblStatus[r].ShowWindow(SW_HIDE);
    }

    MoveWindow(x(), y(), kWidth, kHeight);
    CenterWindow();
    // Dragged by any point of its face.
    SetDragRect(m_rcSkin);
    CSkinHelper::SetWindowOpacity(this, m_nOpacity);
    return false;
}

bool CFwUpgradeDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, m_rcSkin.left, m_rcSkin.top, m_rcSkin.right, m_rcSkin.bottom, false, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpStrip, m_rcStrip.left, m_rcStrip.top, m_rcStrip.right, m_rcStrip.bottom, false,
                          0);
    // In the empty state only the strip bitmap is drawn; the text is drawn only while sending or
    // writing.
    if (m_nStripState == STRIP_SENDING || m_nStripState == STRIP_WRITING) {
        Font font;
        font.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
        const Font* old = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_nStripState == STRIP_SENDING ? 0xFFFFFF : 0x00FFFF);
        dc.DrawText(Resources::Instance().LoadString(m_nStripState == STRIP_SENDING ? 5186 : 5187), m_rcStrip,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.SelectObject(old);
    }
    return true;
}

void CFwUpgradeDlg::SetStrip(int state)
{
    m_nStripState = state;
    // Repaints just the strip, whose text OnEraseBkgnd draws from m_nStripState.
    update(m_rcStrip.ToQRect());
}

void CFwUpgradeDlg::ShowStatus(unsigned textId)
{
    // Rows outside 0..4 get no status.
    if (m_nCurrentRow >= 0 && m_nCurrentRow < kFwRowCount)
        m_lblStatus[m_nCurrentRow].SetText(Resources::Instance().LoadString(textId));
}

bool CFwUpgradeDlg::IsChecked(int row) { return m_chkRow[row].SendMessage(BM_GETCHECK) != 0; }

// ---------------------------------------------------------------------------
// Operator

void CFwUpgradeDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    // Any row's checkbox, the hidden sixth included, recounts what Start can send.
    if (id >= IDC_CHECK_FIRST && id < IDC_CHECK_FIRST + kRowControls) {
        OnCheckBox();
        return;
    }
    switch (id) {
    case IDC_START: OnStart(); break;
    case IDC_STOP: OnStop(); break;
    case IDC_CLOSE: OnClose(); break;
    default: break;
    }
}

void CFwUpgradeDlg::OnCheckBox()
{
    // A row counts only if it is checked and still enabled; rows without an image stay disabled.
    int ready = 0;
    for (int r = 0; r < kRowControls; ++r)
        if (IsChecked(r) && m_chkRow[r].IsWindowEnabled())
            ++ready;
    m_btnStart.Show(true);
    m_btnStart.Enable(ready > 0);
}

void CFwUpgradeDlg::OnStart()
{
    // Start does nothing while a sender thread exists.
    if (!m_sender.HasThread())
        StartNextComponent();
}

void CFwUpgradeDlg::StartNextComponent()
{
    m_bImageSent = false; // the last row has its answer
    // The search resumes at the current row. Sent rows are skipped because their selected flag was
    // cleared. For example, with rows 0 and 3 checked, the first call sends 0, and after its reply
    // the next call skips 0 and sends 3.
    int row = m_nCurrentRow;
    while (row < kFwRowCount && !(m_slots[std::size_t(row)].selected && IsChecked(row)))
        ++row;
    // No row is left: the buttons go back to idle, rows still selected can be checked again, and
    // the next Start searches from row 0.
    if (row >= kFwRowCount) {
        SetStrip(STRIP_EMPTY);
        m_btnStart.Show(true);
        m_btnStart.Enable(false);
        m_btnStop.Show(false);
        m_btnClose.Enable(true);
        for (int r = 0; r < kFwRowCount; ++r)
            if (m_slots[std::size_t(r)].selected)
                m_chkRow[r].EnableWindow(true);
        m_nCurrentRow = 0;
        return;
    }
    m_nCurrentRow = row;
    m_btnStart.Show(false);
    m_btnStop.Show(true);
    m_btnStop.Enable(true);
    FwUpgradeSlot& slot = m_slots[std::size_t(row)];
    const MsgHeader h = MakeMsgHeader(FW_UPDATE_REQ, kFwRequestSize);
    // Only the request goes here; the image waits for the recorder's ACK.
    SendPacket(m_socket.get(), &h, slot.request.data(), std::int32_t(kFwRequestSize));
    // Cleared even if the recorder later refuses, so a refused row is not requested again in this
    // run.
    slot.selected = 0; // each row goes once
}

void CFwUpgradeDlg::OnStop()
{
    // Stop joins the thread, so any report it queued before ending is dropped by OnMessage as
    // stale.
    m_sender.Stop();
    m_btnStop.SetState(3);
    m_btnClose.Enable(true);
    ShowStatus(kTextStopped);
    SetStrip(STRIP_EMPTY);
}

void CFwUpgradeDlg::OnClose()
{
    // The owner hears of this only when at least one component was updated and it has a window to
    // post to.
    if (m_nUpdated > 0)
        if (Window* owner = m_pOwner ? m_pOwner->FwOwnerWindow() : nullptr)
            owner->PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<WPARAM>(static_cast<MessageTarget*>(this)),
                               MakeNotify(NOTIFY_FIRMWARE_DONE, 5));
    PostMessage(WM_CLOSE);
}

bool CFwUpgradeDlg::OnKeyDown(unsigned vk, bool sysKey)
{
    // Reports Alt+F4 as handled so it does nothing.
    return sysKey && vk == VK_F4; // Alt+F4 never closes it; Escape does, as in any dialog
}

// A close from the window system is ignored; the dialog closes only through the WM_CLOSE that
// OnClose posts.
void CFwUpgradeDlg::closeEvent(QCloseEvent* e) { e->ignore(); }

void CFwUpgradeDlg::OnDestroy()
{
    // The sender is stopped before the base tears down the window it posts to.
    m_sender.Stop();
    Dialog::OnDestroy();
}

// ---------------------------------------------------------------------------
// The recorder's replies and the sender's reports

LRESULT CFwUpgradeDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_FW_UPDATE_ACK: OnUpdateAck(); return 0;
    // The reason comes in w, read as a signed 32-bit value.
    case WM_FW_UPDATE_NACK: OnUpdateNack(int(std::int32_t(std::uint32_t(w)))); return 0;
    // From here IsImageWithRecorder is true until a closing reply clears the strip.
    case WM_FW_DATA_RX_DONE: SetStrip(STRIP_WRITING); return 0;
    case WM_FW_DATA_RX_FAIL:
    case WM_FW_UPDATE_FAIL: OnFailed(); return 0;
    case WM_FW_UPDATE_DONE: OnUpdateDone(); return 0;
    // A sender that a reply or Stop has already waited for is done with:
    // what it posted meanwhile is stale.
    case WM_FW_SEND_BEGIN:
        // HasThread turns false once a reply or Stop has joined the sender, and that is what
        // filters out its late messages.
        if (m_sender.HasThread())
            OnSendBegin();
        return 0;
    case WM_FW_SEND_PROGRESS:
        // The row in w is checked before it indexes the bars.
        if (m_sender.HasThread() && int(w) >= 0 && int(w) < kFwRowCount)
            m_progress[int(w)].SetPos(int(l));
        return 0;
    case WM_FW_SEND_END:
        if (m_sender.HasThread())
            OnSendEnd(int(l));
        return 0;
    case WM_CLOSE:
        // A modal run ends with IDCANCEL; otherwise the window is destroyed.
        if (IsModal())
            EndDialog(IDCANCEL);
        else
            DestroyWindow();
        return 0;
    default:
        return Dialog::OnMessage(msg, w, l);
    }
}

void CFwUpgradeDlg::OnUpdateAck()
{
    // One image at a time: a second acceptance must not start a second sender.
    if (m_sender.HasThread())
        return;
    // m_nCurrentRow is the row that StartNextComponent last requested.
    const FwUpgradeSlot& slot = m_slots[std::size_t(m_nCurrentRow)];
    m_sender.Start(slot.path, m_socket, m_nCurrentRow);
    SetStrip(STRIP_SENDING);
}

void CFwUpgradeDlg::EndSender() { m_sender.Stop(); }

void CFwUpgradeDlg::OnUpdateNack(int reason)
{
    // Reasons other than 1, 17 and 18 leave the row's status text unchanged.
    SetStrip(STRIP_EMPTY);
    if (reason == 1)
        ShowStatus(kTextRefused);
    else if (reason == 17)
        ShowStatus(kTextUnsupported);
    else if (reason == 18)
        ShowStatus(kTextBadImage);
    // A sender that an earlier ACK started is joined before the next row is requested.
    EndSender();
    StartNextComponent();
}

void CFwUpgradeDlg::OnFailed()
{
    ShowStatus(kTextFailed);
    // The recorder holds the whole image only once it said so; until then a
    // failed row never shows a full bar.
    const bool received = m_nStripState == STRIP_WRITING;
    SetStrip(STRIP_EMPTY);
    EndSender();
    // Called after EndSender, so SentPercent is the thread's final count.
    ShowSentShare(received);
    StartNextComponent();
}

void CFwUpgradeDlg::ShowSentShare(bool received)
{
    // Read once the sender has ended: its own count, not its last report,
    // which may not have been shown yet.
    if (m_nCurrentRow >= 0 && m_nCurrentRow < kFwRowCount)
        m_progress[m_nCurrentRow].SetPos(received ? 100 : std::min(m_sender.SentPercent(), 99));
}

void CFwUpgradeDlg::OnUpdateDone()
{
    // The recorder holds the whole image: the bar is full even when the
    // sender's last report comes after this and is dropped as stale.
    if (m_nCurrentRow >= 0 && m_nCurrentRow < kFwRowCount)
        m_progress[m_nCurrentRow].SetPos(100);
    ShowStatus(kTextDone);
    SetStrip(STRIP_EMPTY);
    // OnClose uses this count to decide whether to notify the owner.
    ++m_nUpdated;
    EndSender();
    StartNextComponent();
}

void CFwUpgradeDlg::OnSendBegin()
{
    m_btnStop.SetState(0);
    m_btnClose.Enable(false);
    // Every box keeps its check mark but is locked while the image goes out.
    for (int r = 0; r < kRowControls; ++r) {
        m_chkRow[r].SendMessage(BM_SETCHECK, IsChecked(r) ? 1 : 0);
        m_chkRow[r].EnableWindow(false);
    }
}

void CFwUpgradeDlg::OnSendEnd(int outcome)
{
    // The thread has already posted END, and this waits for its last stores. Once it returns,
    // later reports from it are dropped.
    m_sender.Join();
    // The buttons stay as they are, and the recorder's reply moves to the next row.
    if (outcome == FW_SEND_NOT_OPENED)
        return; // nothing went out; the recorder decides what follows
    m_btnStop.SetState(3);
    // Stays set until the recorder's reply reaches StartNextComponent, which clears it.
    if (outcome == FW_SEND_SENT)
        m_bImageSent = true;
    // The next row is not requested here; that waits for the recorder's reply.
    if (outcome == FW_SEND_FAILED) {
        // The image ended before its size: stopped as by Stop, and said so.
        m_btnClose.Enable(true);
        ShowStatus(kTextFailed);
        SetStrip(STRIP_EMPTY);
        ShowSentShare(false);
    }
}
