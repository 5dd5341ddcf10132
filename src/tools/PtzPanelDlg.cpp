/*
 * Runs the PTZ panel: Pan and Zoom, a four-way direction ring, two preset buttons on one spot,
 * Close, and a no-PTZ note. Button presses and releases are turned into WM_PTZ_DIRECTION for the
 * owner window. Pan, Zoom and Close are forwarded as the owner's own WM_COMMAND clicks. The
 * owner's calls to SetMode and SetCameraHasPtz decide which preset button shows and whether the
 * ring and presets are enabled.
 */
#include "tools/PtzPanelDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"

using namespace platform;

namespace {

constexpr unsigned kBtn = BS_OWNERDRAW;

// The pan and zoom preset buttons share one rectangle, and ShowPresetButton shows only one of
// them.
const DialogTemplate kPanelTemplate{
    CPtzPanelDlg::IDD, CPtzPanelDlg::kWidth, CPtzPanelDlg::kHeight, WS_POPUP, "",
    {
        {CPtzPanelDlg::IDC_PAN, ControlKind::Button, 5, 6, 41, 41, kBtn, ""},
        {CPtzPanelDlg::IDC_ZOOM, ControlKind::Button, 100, 6, 41, 41, kBtn, ""},
        {CPtzPanelDlg::IDC_UP, ControlKind::Button, 60, 47, 29, 29, kBtn, ""},
        {CPtzPanelDlg::IDC_LEFT, ControlKind::Button, 21, 85, 29, 29, kBtn, ""},
        {CPtzPanelDlg::IDC_PRESET_PAN, ControlKind::Button, 52, 78, 44, 44, kBtn, ""},
        {CPtzPanelDlg::IDC_PRESET_ZOOM, ControlKind::Button, 52, 78, 44, 44, kBtn, ""},
        {CPtzPanelDlg::IDC_RIGHT, ControlKind::Button, 98, 85, 29, 29, kBtn, ""},
        {CPtzPanelDlg::IDC_DOWN, ControlKind::Button, 60, 124, 29, 29, kBtn, ""},
        {CPtzPanelDlg::IDC_CLOSE, ControlKind::Button, 119, 143, 22, 22, kBtn, ""},
        // Under the direction ring and beside X, the one free strip of the face.
        {CPtzPanelDlg::IDC_NO_PTZ, ControlKind::Static, 4, 155, 113, 13, SS_LEFT, ""},
    }};

constexpr platform::COLORREF kNoPtzText = 0xEBE7E4; // the skin's light text (#E4E7EB)

struct Place {
    int id;
    unsigned bitmap;
    int x, y, cx, cy;
};

// The no-PTZ label is not in this list, so DoDataExchange subclasses it separately. Matching is by
// id, so the order here does not matter.
constexpr Place kPlaces[] = {
    {CPtzPanelDlg::IDC_PAN, 1557, 5, 6, 41, 41},
    {CPtzPanelDlg::IDC_ZOOM, 1558, 100, 6, 41, 41},
    {CPtzPanelDlg::IDC_CLOSE, 1559, 119, 143, 22, 22},
    {CPtzPanelDlg::IDC_UP, 1560, 60, 47, 29, 29},
    {CPtzPanelDlg::IDC_RIGHT, 1561, 98, 85, 29, 29},
    {CPtzPanelDlg::IDC_DOWN, 1562, 60, 124, 29, 29},
    {CPtzPanelDlg::IDC_LEFT, 1563, 21, 85, 29, 29},
    {CPtzPanelDlg::IDC_PRESET_PAN, 1731, 52, 78, 44, 44},
    {CPtzPanelDlg::IDC_PRESET_ZOOM, 1732, 52, 78, 44, 44},
};

} // namespace

CPtzPanelDlg::CPtzPanelDlg(PtzOwner* owner, unsigned char opacity, QWidget* parent)
    : CPtzWindow(&kPanelTemplate, parent, owner, opacity, SLOT_PTZ_PANEL, 1730, kWidth, kHeight)
{
}

// Any id not listed, including an unknown one, maps to the zoom preset button.
CImageButton& CPtzPanelDlg::Button(int id)
{
    switch (id) {
    case IDC_PAN: return m_btnPan;
    case IDC_ZOOM: return m_btnZoom;
    case IDC_CLOSE: return m_btnClose;
    case IDC_UP: return m_btnUp;
    case IDC_RIGHT: return m_btnRight;
    case IDC_LEFT: return m_btnLeft;
    case IDC_DOWN: return m_btnDown;
    case IDC_PRESET_PAN: return m_btnPresetPan;
    default: return m_btnPresetZoom;
    }
}

void CPtzPanelDlg::DoDataExchange()
{
    for (const Place& p : kPlaces)
        SubclassDlgItem(p.id, &Button(p.id));
    SubclassDlgItem(IDC_NO_PTZ, &m_lblNoPtz);
}

// The direction buttons start disabled and the label starts hidden until SetCameraHasPtz reports
// the camera. The preset buttons stay enabled until that call.
bool CPtzPanelDlg::OnInitDialog()
{
    CPtzWindow::OnInitDialog();
    for (const Place& p : kPlaces) {
        CImageButton& b = Button(p.id);
        b.SetBitmap(p.bitmap);
        b.MoveWindow(p.x, p.y, p.cx, p.cy);
    }
    EnableDirectionButtons(false);
    m_lblNoPtz.SetStyle(kNoPtzText, kNoPtzText, 0, false, true, 7, QStringLiteral("Arial Bold"));
    m_lblNoPtz.SetText(Resources::Instance().LoadString(IDS_NO_PTZ));
    m_lblNoPtz.ShowWindow(SW_HIDE); // until the recorder has answered for the camera
    m_btnPan.Show(true);
    m_btnZoom.Show(true);
    m_btnClose.Show(true);
    ShowPresetButton();
    ApplyOpacity();
    return false;
}

void CPtzPanelDlg::ShowPresetButton()
{
    m_btnPresetPan.Show(m_nMode == PTZ_MODE_PAN);
    m_btnPresetZoom.Show(m_nMode != PTZ_MODE_PAN);
}

// Any value other than zoom becomes pan. Before creation, only the states change, and
// OnInitDialog's ShowPresetButton picks the preset button later.
void CPtzPanelDlg::SetMode(int mode)
{
    m_nMode = mode == PTZ_MODE_ZOOM ? PTZ_MODE_ZOOM : PTZ_MODE_PAN;
    m_btnPan.SetState(m_nMode == PTZ_MODE_PAN ? 1 : 0);
    m_btnZoom.SetState(m_nMode == PTZ_MODE_PAN ? 0 : 1);
    if (IsCreated())
        ShowPresetButton();
    Invalidate(true);
}

void CPtzPanelDlg::EnableDirectionButtons(bool enable)
{
    m_btnUp.Enable(enable);
    m_btnDown.Enable(enable);
    m_btnLeft.Enable(enable);
    m_btnRight.Enable(enable);
}

void CPtzPanelDlg::EnablePtzButtons(bool enable)
{
    EnableDirectionButtons(enable);
    m_btnPresetPan.Enable(enable);
    m_btnPresetZoom.Enable(enable);
}

void CPtzPanelDlg::SetCameraHasPtz(bool has)
{
    EnablePtzButtons(has);
    m_lblNoPtz.ShowWindow(has ? SW_HIDE : SW_SHOW);
}

// Both preset buttons get the same state, so the state survives a mode switch.
void CPtzPanelDlg::SetPresetState(int state)
{
    m_btnPresetPan.SetState(state);
    m_btnPresetZoom.SetState(state);
}

// w is the pressing button's handle. Pan, Zoom, Close and unknown handles give −1, which OnMessage
// drops.
int CPtzPanelDlg::DirectionOf(WPARAM handle) const
{
    const Window* b = Window::FromHandle(handle);
    if (b == &m_btnUp)
        return PTZ_DIR_UP;
    if (b == &m_btnDown)
        return PTZ_DIR_DOWN;
    if (b == &m_btnLeft)
        return PTZ_DIR_LEFT;
    if (b == &m_btnRight)
        return PTZ_DIR_RIGHT;
    if (b == &m_btnPresetPan || b == &m_btnPresetZoom)
        return PTZ_DIR_PRESET;
    return -1;
}

LRESULT CPtzPanelDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGEBUTTON_PRESS) {
        const int direction = DirectionOf(w);
        // Any non-zero l goes out as 1 and zero as 0, with the direction as l. The report is
        // consumed even when nothing is sent.
        Window* owner = m_pOwner ? m_pOwner->PtzOwnerWindow() : nullptr;
        if (direction >= 0 && owner)
            owner->SendMessage(WM_PTZ_DIRECTION, WPARAM(l != 0 ? 1 : 0), direction);
        return 0;
    }
    return CPtzWindow::OnMessage(msg, w, l);
}

void CPtzPanelDlg::RunOwnerCommand(int id)
{
    // Packs the id in the low word and BN_CLICKED in the high word, so the owner handles it as a
    // click of its own button.
    if (Window* owner = m_pOwner ? m_pOwner->PtzOwnerWindow() : nullptr)
        owner->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), std::uint16_t(BN_CLICKED)), 0);
}

void CPtzPanelDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_PAN:
        // Only SetMode changes m_nMode. Clicking the mode already shown changes button states but
        // sends nothing.
        m_btnPan.SetState(1);
        m_btnZoom.SetState(0);
        if (m_nMode == PTZ_MODE_ZOOM)
            RunOwnerCommand(IDC_BTN_PAN);
        break;
    case IDC_ZOOM:
        m_btnPan.SetState(0);
        m_btnZoom.SetState(1);
        if (m_nMode == PTZ_MODE_PAN)
            RunOwnerCommand(IDC_BTN_ZOOM);
        break;
    case IDC_CLOSE:
        // The command of the mode already shown closes the PTZ windows.
        RunOwnerCommand(m_nMode == PTZ_MODE_PAN ? IDC_BTN_PAN : IDC_BTN_ZOOM);
        break;
    default:
        break; // the direction and preset buttons act through their press reports
    }
}
