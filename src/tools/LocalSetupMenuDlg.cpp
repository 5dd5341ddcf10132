/*
 * Builds the setup menu of five owner-drawn entry buttons placed 40 pixels apart. m_pEntries holds
 * them in menu order, so one index serves the template, the captions, the click ids and OnEntry's
 * switch alike. OnEntry selects one entry and has the frame show its page. The frame learns that
 * the menu has gone through OnDestroy.
 */
#include "tools/LocalSetupMenuDlg.h"

#include "platform/Resources.h"
#include "tools/LocalSetupDlg.h"

using namespace platform;

namespace {

const DialogTemplate kMenuTemplate = [] {
    DialogTemplate t{CLocalSetupMenuDlg::IDD, CLocalSetupMenuDlg::kWidth, CLocalSetupMenuDlg::kHeight, WS_CHILD, "", {}};
    for (int k = 0; k < CLocalSetupMenuDlg::kEntries; ++k)
        t.controls.push_back({CLocalSetupMenuDlg::IDC_GLOBAL + k, ControlKind::Button, 2, 1 + 40 * k, 170, 35,
                              BS_OWNERDRAW, ""});
    return t;
}();

constexpr unsigned kBackground = 1652;
constexpr unsigned kEntryBitmap = 2151;
// Captions in menu order: Global, Opacity, Audio buffer, Camera Name, Deinterlace.
constexpr unsigned kEntryText[CLocalSetupMenuDlg::kEntries] = {5680, 5750, 5751, 5452, 5832};
// This is the Audio buffer entry's index in m_pEntries, equal to IDC_AUDIO_BUF minus IDC_GLOBAL.
constexpr int kAudioBufEntry = 2;

} // namespace

CLocalSetupMenuDlg::CLocalSetupMenuDlg()
    : Dialog(&kMenuTemplate),
      m_pEntries{&m_btnGlobal, &m_btnOpacity, &m_btnAudioBuf, &m_btnCameraName, &m_btnDeinterlace}
{
}

bool CLocalSetupMenuDlg::Create(CLocalSetupDlg* frame)
{
    // The frame is set before Dialog::Create because OnInitDialog already calls OnEntry, which
    // needs it.
    m_pFrame = frame;
    SetAutoDelete(true);
    return Dialog::Create(frame);
}

void CLocalSetupMenuDlg::DoDataExchange()
{
    for (int k = 0; k < kEntries; ++k)
        SubclassDlgItem(IDC_GLOBAL + k, m_pEntries[k]);
}

bool CLocalSetupMenuDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    SetKeyFilter(true);
    m_bmpBack.LoadBitmap(kBackground);
    for (int k = 0; k < kEntries; ++k) {
        CTextImageButton& b = *m_pEntries[k];
        b.SetBitmap(kEntryBitmap);
        b.MoveWindow(2, 1 + 40 * k, 170, 35);
        b.SetFont(9, 0, FW_BOLD, "Arial Bold");
        b.SetText(34, Resources::Instance().LoadString(kEntryText[k]), 0);
        b.m_crText[0] = 0xFBF1D8;
        b.m_crText[1] = 0xF1EB62;
        b.m_crText[2] = 0xF1EB62;
        b.m_crText[3] = 0xFBF1D8;
    }
    // Audio buffering is not changed under running audio.
    if (VideoShown())
        m_btnAudioBuf.Enable(false);
    // This places the menu just below the frame's Set button, which ends at y 66.
    MoveWindow(14, 74, kWidth, kHeight);
    OnEntry(0);
    return false;
}

void CLocalSetupMenuDlg::OnDestroy()
{
    // Lets the frame null its menu slot, so the next ShowMenu creates a new menu.
    if (m_pFrame)
        m_pFrame->OnChildDestroyed(this);
    Dialog::OnDestroy();
}

bool CLocalSetupMenuDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBack, m_rcBack.left, m_rcBack.top, m_rcBack.right, m_rcBack.bottom, true, 0);
    return true;
}

void CLocalSetupMenuDlg::OnCommand(int id, int code)
{
    // Ids 450 to 454 map to entries 0 to 4; other commands are ignored.
    if (code == BN_CLICKED && id >= IDC_GLOBAL && id < IDC_GLOBAL + kEntries)
        OnEntry(id - IDC_GLOBAL);
}

bool CLocalSetupMenuDlg::VideoShown() const { return m_pFrame && m_pFrame->DisplayMode() != 0; }

void CLocalSetupMenuDlg::OnEntry(int k)
{
    if (k < 0 || k >= kEntries || !m_pFrame)
        return;
    // The disabled button already blocks clicks, and this check also stops direct calls to
    // OnEntry.
    if (k == kAudioBufEntry && VideoShown())
        return;
    // Clearing every entry first leaves exactly one selected.
    for (CTextImageButton* b : m_pEntries)
        b->SetState(0);
    m_pEntries[k]->SetState(1);
    switch (k) {
    case 0: m_pFrame->ShowGlobalPage(); break;
    case 1: m_pFrame->ShowOpacityPage(); break;
    case 2: m_pFrame->ShowAudioBufPage(); break;
    case 3: m_pFrame->ShowCameraNamePage(); break;
    // After the range check, entry 4 is the only index left.
    default: m_pFrame->ShowDeinterlacePage(); break;
    }
}
