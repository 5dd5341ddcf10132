/*
 * Builds the event time filter page: a date range from the base page plus a row of kind check
 * boxes, whose ticks are kept as bits in m_nKindMask and sent with the range as an EVENT_TIME_REQ.
 * The static template creates the controls, DoDataExchange binds them, and SetupPage styles and
 * places them and sets each box from its bit. OnCommand sends a click on Next as the request,
 * turns a click on a kind box into an update of that box's bit, and passes everything else to the
 * base page. The request goes through the owning search window, which tracks whether an answer is
 * still awaited.
 */
#include "search/EventTimeFilterDlg.h"

#include "net/Protocol.h"
#include "net/SearchRecords.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1750;
constexpr unsigned kButtonBitmap = 2258, kNextText = 5584, kKindsText = 5492, kFieldBody = 1700;
constexpr unsigned kTickPlain = 1693, kTickOn = 1692, kTickMask = 1694;
// String resource ids of the kind names, in the bit order of m_nKindMask: entry k labels box k.
constexpr unsigned kKindTexts[CEventTimeFilterDlg::kKinds] = {5130, 5131, 5030};
constexpr COLORREF kCaptionColour = 0x785A5A, kFieldColour = 0x783C3C, kFieldHover = 0xE6D200;
// Index of the kind row that SetupPage hides.
constexpr int kAudio = 2;

DialogTemplate MakeTemplate()
{
    using D = CEventTimeFilterDlg;
    DialogTemplate t{D::IDD, CSearchPage::kWidth, CSearchPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({D::IDC_NEXT, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW | WS_TABSTOP, "Next"});
    CDateRangePage::AddFieldControls(t);
    t.controls.push_back({D::IDC_KINDS_CAPTION, ControlKind::Static, 15, 173, 70, 14, 0, ""});
    // Each kind row sits 23 units below the one before, with the box one unit above its label:
    // kind 1 has its label at y 195 and its box at y 194. SetupPage moves the controls to these
    // same rectangles, so both places must change together.
    for (int k = 0; k < D::kKinds; ++k) {
        t.controls.push_back({D::IDC_KIND_NAME0 + k, ControlKind::Static, 180, 172 + 23 * k, 190, 14, 0, ""});
        t.controls.push_back({D::IDC_KIND_BOX0 + k, ControlKind::CheckBox, 124, 171 + 23 * k, 15, 15,
                              BS_AUTOCHECKBOX | WS_TABSTOP, ""});
    }
    return t;
}

const DialogTemplate kTemplate = MakeTemplate();

} // namespace

CEventTimeFilterDlg::CEventTimeFilterDlg(const SearchPageArgs&)
    : CDateRangePage(&kTemplate, PageSlot::EventFilter, kBackground)
{
}

void CEventTimeFilterDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_NEXT, &m_btnNext);
    CDateRangePage::DoDataExchange();
    SubclassDlgItem(IDC_KINDS_CAPTION, &m_lblKindsCaption);
    for (int k = 0; k < kKinds; ++k) {
        SubclassDlgItem(IDC_KIND_NAME0 + k, &m_lblKindName[k]);
        SubclassDlgItem(IDC_KIND_BOX0 + k, &m_chkKind[k]);
    }
}

void CEventTimeFilterDlg::SetupPage()
{
    Resources& res = Resources::Instance();
    const QString face = QStringLiteral("Arial Bold");
    // Without a search window the fields use date format 0.
    m_fields = DateRangeFields(true, m_pWindow ? SearchDateFormat(*m_pWindow) : 0);
    SetupFrameTextButton(m_btnNext, kButtonBitmap, kNextText);
    m_btnNext.MoveWindow(304, 396, 97, 22);
    SetupFields(true, true);
    m_lblKindsCaption.SetTextStyle(kCaptionColour, kCaptionColour, 0, false, true, 9, face);
    m_lblKindsCaption.SetText(res.LoadString(kKindsText));
    for (int k = 0; k < kKinds; ++k) {
        CSkinLabel& name = m_lblKindName[k];
        name.SetBitmap(0, kFieldBody);
        name.SetStyle(kFieldHover, kFieldColour, 0, true, true, 9, face);
        name.SetText(res.LoadString(kKindTexts[k]));
        name.MoveWindow(180, 172 + 23 * k, 190, 14);
        CImageCheckBox& box = m_chkKind[k];
        box.SetBitmaps(kTickPlain, kTickOn, kTickPlain, kTickPlain, kTickPlain, kTickMask,
                       CImageCheckBox::kDrawNatural, 0, 0);
        box.MoveWindow(124, 171 + 23 * k, 15, 15);
        // Box k starts ticked when bit k is set; with the initial mask 7, all three start ticked.
        box.SendMessage(BM_SETCHECK, (m_nKindMask >> k) & 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    // Only Alarm and Motion can be changed here; the Audio bit stays as it is.
    m_lblKindName[kAudio].ShowWindow(SW_HIDE);
    m_chkKind[kAudio].ShowWindow(SW_HIDE);
}

void CEventTimeFilterDlg::OnKindBox(int kind)
{
    // An id outside the kind range leaves the mask untouched.
    if (kind < 0 || kind >= kKinds)
        return;
    // Example: unticking box 1 with mask 7 leaves 5, and ticking it again gives 7.
    if (m_chkKind[kind].IsChecked())
        m_nKindMask |= 1 << kind;
    else
        m_nKindMask &= ~(1 << kind);
}

void CEventTimeFilterDlg::SendEventTimeReq()
{
    if (!m_pWindow)
        return;
    m_pWindow->ClosePickers();
    // A second request while one is outstanding would land its answer on the
    // one still arriving.
    if (m_pWindow->IsBusy())
        return;
    TimeRangeRequest request;
    request.channelMask = m_pWindow->m_dwChannelMask;
    // Only the low eight bits fit the request field; OnKindBox touches only bits 0 to 2, so the
    // mask never exceeds 7.
    request.kindBits = std::uint8_t(m_nKindMask & 0xFF);
    request.start = m_fields.StartTime();
    request.end = m_fields.EndTime();
    const auto payload = request.Build();
    m_pWindow->BeginRequest();
    // Busy before the request leaves: an answer that comes at once clears it.
    m_pWindow->SetBusy(true);
    m_pWindow->SendRequest(EVENT_TIME_REQ, payload.data(), int(payload.size()));
    m_pWindow->ClearResume(false, false);
}

void CEventTimeFilterDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED) {
        CDateRangePage::OnCommand(id, code);
        return;
    }
    // Other clicks go to the base page, which owns the date fields.
    if (id == IDC_NEXT)
        SendEventTimeReq();
    else if (id >= IDC_KIND_BOX0 && id < IDC_KIND_BOX0 + kKinds)
        OnKindBox(id - IDC_KIND_BOX0);
    else
        CDateRangePage::OnCommand(id, code);
}
