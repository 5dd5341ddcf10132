/*
 * Runs the modal connect dialog. It fills its edits from the saved server setting and lets the
 * operator switch between the default port and a typed one, or take an earlier connection from a
 * history list. OnOK reads the edits back and checks the port, then the address, in stages,
 * showing a message and staying open at the first failure. Only when every check passes does it
 * save the setting, record the history entry and close with IDOK, leaving the resolved address in
 * m_strAddress. m_bInitialized decides whether address or port edits clear the description.
 */
#include "tools/ConnectDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "tools/SettingsSaveFailure.h"
#include "ui/MessageDlg.h"

#include <ctime>

using namespace platform;

// The address handed over must fit the connection's host field whole.
static_assert(CONNECT_HOST_FIELD == sizeof(CNetClient::m_szHost));

namespace {

// IDC_DEFAULT and IDC_MODIFY share one rectangle; the code keeps one of them visible, Modify while
// the default port is used and Default otherwise.
const DialogTemplate kConnectTemplate{
    CConnectDlg::IDD, 356, 182, WS_POPUP, "",
    {
        {CConnectDlg::IDC_ADDRESS, ControlKind::Edit, 130, 23, 152, 16, ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {CConnectDlg::IDC_HISTORY, ControlKind::Button, 327, 20, 17, 23, BS_OWNERDRAW, ""},
        {CConnectDlg::IDC_PORT, ControlKind::Edit, 130, 46, 107, 16, ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {CConnectDlg::IDC_DEFAULT, ControlKind::Button, 246, 41, 100, 27, BS_OWNERDRAW, ""},
        {CConnectDlg::IDC_MODIFY, ControlKind::Button, 246, 41, 100, 27, BS_OWNERDRAW, ""},
        {CConnectDlg::IDC_ID, ControlKind::Edit, 130, 69, 210, 16, ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {CConnectDlg::IDC_PASSWORD, ControlKind::Edit, 130, 92, 210, 16, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {CConnectDlg::IDC_DESCRIPTION, ControlKind::Edit, 130, 115, 210, 16, ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {IDOK, ControlKind::Button, 138, 148, 100, 27, BS_OWNERDRAW | WS_TABSTOP, ""},
        {IDCANCEL, ControlKind::Button, 244, 148, 100, 27, BS_OWNERDRAW | WS_TABSTOP, ""},
    }};

constexpr COLORREF kEditTextColor = RGB(60, 60, 120);
// Label i is drawn over bitmap 2001 + i in OnEraseBkgnd, so these texts must stay in the order of
// those bitmaps.
constexpr unsigned kLabelTexts[5] = {5497, 5540, 5486, 5487, 5881};

} // namespace

CConnectDlg::CConnectDlg(QWidget* parent, unsigned char opacity, ConnectDlgEnv env)
    : Dialog(&kConnectTemplate, parent), m_env(std::move(env)), m_nOpacity(opacity)
{
}

CConnectDlg::~CConnectDlg()
{
    // The typed password is overwritten with zero characters before the string is released.
    m_strPassword.fill(QChar(0));
}

CTextImageButton& CConnectDlg::Button(int id)
{
    switch (id) {
    case IDC_DEFAULT: return m_btnDefault;
    case IDC_MODIFY: return m_btnModify;
    case IDOK: return m_btnOK;
    // Every id other than the three above, IDCANCEL included, yields the Cancel button.
    default: return m_btnCancel;
    }
}

void CConnectDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_ADDRESS, &m_edtAddress);
    SubclassDlgItem(IDC_PORT, &m_edtPort);
    SubclassDlgItem(IDC_ID, &m_edtID);
    SubclassDlgItem(IDC_PASSWORD, &m_edtPassword);
    SubclassDlgItem(IDC_DESCRIPTION, &m_edtDescription);
    SubclassDlgItem(IDC_HISTORY, &m_btnHistory);
    SubclassDlgItem(IDC_DEFAULT, &m_btnDefault);
    SubclassDlgItem(IDC_MODIFY, &m_btnModify);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    m_edtAddress.SetLimitText(kAddressChars);
    m_edtPort.SetLimitText(kPortChars);
    m_edtID.SetLimitText(kIdChars);
    m_edtPassword.SetLimitText(kPasswordChars);
    m_edtPassword.SetPasswordStyle(true);
    m_edtDescription.SetLimitText(kDescriptionChars);
}

bool CConnectDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_face.Setup(*this, 2000, m_nOpacity);
    CSkinnedDialogFace::SetupTextButton(m_btnOK, 2009, 5541);
    CSkinnedDialogFace::SetupTextButton(m_btnCancel, 2009, 5542);
    CSkinnedDialogFace::SetupTextButton(m_btnModify, 2010, 5543);
    CSkinnedDialogFace::SetupTextButton(m_btnDefault, 2010, 5495);
    m_btnHistory.SetBitmap(2014);
    for (int i = 0; i < 5; ++i) {
        m_bmpLabel[i].LoadBitmap(2001 + unsigned(i));
        m_rcLabel[i] = Rect(14, 24 + 23 * i, 120, 39 + 23 * i);
    }

    // The stored setting is loaded into the members first; the edits are then filled from them,
    // with the port edit last through ShowPortState.
    LoadServerSetting();
    m_edtAddress.SetWindowText(m_strAddress);
    m_btnHistory.Enable(true);
    // m_strPassword is empty here, since LoadServerSetting clears it.
    ShowCredentials(m_strID, m_strPassword);
    m_edtDescription.SetWindowText(m_strDescription);

    m_btnOK.MoveWindow(138, 148, 100, 27);
    m_btnCancel.MoveWindow(244, 148, 100, 27);
    m_btnHistory.MoveWindow(327, 20, 17, 23);
    m_btnDefault.MoveWindow(246, 41, 100, 27);
    m_btnModify.MoveWindow(246, 41, 100, 27);
    m_edtAddress.MoveWindow(130, 23, 152, 16);
    m_edtPort.MoveWindow(130, 46, 107, 16);
    m_edtID.MoveWindow(130, 69, 210, 16);
    m_edtPassword.MoveWindow(130, 92, 210, 16);
    m_edtDescription.MoveWindow(130, 115, 210, 16);
    m_edtAddress.SetTextColor(kEditTextColor);
    m_edtPort.SetTextColor(kEditTextColor);
    m_edtID.SetTextColor(kEditTextColor);
    m_edtPassword.SetTextColor(kEditTextColor);
    m_edtDescription.SetTextColor(kEditTextColor);

    ShowPortState();
    // Set only after every edit has its text, so the address and port texts put in above do not
    // clear the description through OnCommand's EN_CHANGE branch.
    m_bInitialized = 1;
    return true;
}

void CConnectDlg::ShowCredentials(const QString& id, const QString& password)
{
    // With bPassSave off both fields are emptied, whatever is passed in.
    const bool shown = m_env.bPassSave;
    m_edtID.SetWindowText(shown ? id : QString());
    m_edtPassword.SetWindowText(shown ? password : QString());
}

void CConnectDlg::ShowPortState()
{
    if (m_bDefaultPort) {
        // The port OK will use, greyed while it cannot be changed.
        m_btnModify.ShowWindow(SW_SHOW);
        m_btnDefault.ShowWindow(SW_HIDE);
        m_edtPort.SetWindowText(QString::number(CONNECT_DEFAULT_PORT));
        m_edtPort.EnableWindow(false);
    } else {
        m_btnDefault.ShowWindow(SW_SHOW);
        m_btnModify.ShowWindow(SW_HIDE);
        m_edtPort.SetWindowText(QString::number(m_nPort));
        m_edtPort.EnableWindow(true);
    }
}

bool CConnectDlg::OnEraseBkgnd(Dc& dc)
{
    m_face.Draw(dc);
    Font font;
    // A bold 9-point font is selected for the five labels, and the previous font is put back
    // afterwards.
    font.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
    const Font* old = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    for (int i = 0; i < 5; ++i) {
        const Rect& r = m_rcLabel[i];
        m_face.Skin().DrawSkinBitmap(&dc, &m_bmpLabel[i], r.left, r.top, r.right, r.bottom, false, 0);
        Rect text = r;
        dc.DrawText(Resources::Instance().LoadString(kLabelTexts[i]), &text,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    dc.SelectObject(old);
    return true;
}

void CConnectDlg::ReadBack()
{
    // Copies all five edits into the members; the handlers call it after changing edits so the
    // members match what is shown.
    m_strAddress = m_edtAddress.GetWindowText();
    m_strPort = m_edtPort.GetWindowText();
    m_strID = m_edtID.GetWindowText();
    m_strPassword = m_edtPassword.GetWindowText();
    m_strDescription = m_edtDescription.GetWindowText();
}

void CConnectDlg::OnCommand(int id, int code)
{
    // EN_CHANGE from any edit ends here and never reaches Dialog::OnCommand.
    if (code == EN_CHANGE) {
        // Another recorder: its old description no longer fits.
        if ((id == IDC_ADDRESS || id == IDC_PORT) && m_bInitialized) {
            m_edtDescription.SetWindowText(QString());
            m_strDescription.clear();
        }
        return;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_DEFAULT: OnDefault(); return;
        case IDC_MODIFY: OnModify(); return;
        case IDC_HISTORY: OnHistory(); return;
        default: break;
        }
    }
    // Other clicks, IDOK and IDCANCEL among them, go to the base dialog.
    Dialog::OnCommand(id, code);
}

void CConnectDlg::OnDefault()
{
    m_btnModify.ShowWindow(SW_SHOW);
    m_btnDefault.ShowWindow(SW_HIDE);
    m_edtPort.SetWindowText(QString::number(CONNECT_DEFAULT_PORT));
    m_edtPort.EnableWindow(false);
    // ReadBack then sets m_strPort to the default port's text.
    m_bDefaultPort = 1;
    ReadBack();
}

void CConnectDlg::OnModify()
{
    m_btnDefault.ShowWindow(SW_SHOW);
    m_btnModify.ShowWindow(SW_HIDE);
    m_edtPort.SetWindowText(QString());
    m_edtPort.EnableWindow(true);
    m_edtPort.SetFocus();
    m_bDefaultPort = 0;
    m_strPort.clear();
    ReadBack();
}

void CConnectDlg::OnHistory()
{
    // The dialog hides while the list runs modally, and is shown, raised and activated again
    // whatever the list returns.
    hide();
    CConnectListDlg list(parentWidget(), 255, m_env);
    if (list.DoModal() == IDOK) {
        m_edtAddress.SetWindowText(list.m_strAddress);
        TakeHistoryPort(list.m_strPort);
        ShowCredentials(list.m_strID, list.m_strPassword);
        // The description is set after the address and port, whose EN_CHANGE handling would
        // otherwise clear it again.
        m_edtDescription.SetWindowText(list.m_strDescription);
        ReadBack();
    }
    show();
    raise();
    activateWindow();
}

void CConnectDlg::TakeHistoryPort(const QString& port)
{
    // The field always shows the port OK connects to.
    const int number = ParseConnectPort(port.toStdString());
    // A history port equal to CONNECT_DEFAULT_PORT switches to default mode with the edit greyed;
    // any other port keeps the edit enabled, showing the text as stored.
    m_bDefaultPort = number == CONNECT_DEFAULT_PORT ? 1 : 0;
    m_btnModify.ShowWindow(m_bDefaultPort ? SW_SHOW : SW_HIDE);
    m_btnDefault.ShowWindow(m_bDefaultPort ? SW_HIDE : SW_SHOW);
    m_edtPort.EnableWindow(!m_bDefaultPort);
    m_edtPort.SetWindowText(port);
}

void CConnectDlg::OnOK()
{
    // In default mode the read-back port text is ignored and the default is used; an invalid port
    // empties and focuses the field and leaves the dialog open.
    ReadBack();
    m_nPort = m_bDefaultPort ? CONNECT_DEFAULT_PORT : ParseConnectPort(m_strPort.toStdString());
    if (!IsValidConnectPort(m_nPort)) {
        m_edtPort.SetWindowText(QString());
        m_edtPort.SetFocus();
        return;
    }
    ReadBack();

    // An address the connection could not use is named here, in words,
    // before anything is written or tried.
    const std::string typed = m_strAddress.toStdString();
    if (typed.empty()) {
        RefuseAddress({QStringLiteral("Enter the recorder's address.")});
        return;
    }
    // What was typed stands on a line of its own, shortened in its middle when long.
    const QString quoted = QStringLiteral("\"%1\"").arg(m_strAddress);
    // Dotted text is checked twice, first that it parses and then that it is complete; names skip
    // both checks and are judged after resolving.
    const bool dotted = IsDottedNumber(typed.c_str());
    if (dotted && !ParseDottedAddress(typed)) {
        RefuseAddress({QStringLiteral("This is not a complete address:"), quoted,
                       QStringLiteral("Type four numbers from 0 to 255.")});
        return;
    }
    if (dotted && !IsCompleteDottedAddress(typed)) {
        RefuseAddress({QStringLiteral("This address names no recorder:"), quoted,
                       QStringLiteral("Type the recorder's own address.")});
        return;
    }
    // m_env.resolve, when set, replaces ResolveConnectAddress; dotted input goes through it too,
    // but only a name's result must be a complete dotted address.
    const std::string resolved = m_env.resolve ? m_env.resolve(typed) : ResolveConnectAddress(typed);
    if (!dotted && !IsCompleteDottedAddress(resolved)) {
        RefuseAddress({QStringLiteral("This name cannot be found:"), quoted,
                       QStringLiteral("Check it, or type the numeric address.")});
        return;
    }
    // The connection keeps the address in a fixed field: refuse what would not fit.
    if (resolved.size() >= CONNECT_HOST_FIELD) {
        RefuseAddress({QStringLiteral("The address is too long."),
                       QStringLiteral("At most %1 characters.").arg(CONNECT_HOST_FIELD - 1)});
        return;
    }

    // The save's result is not checked: a failed save has already shown its message, and the
    // dialog still closes.
    SaveServerSetting();
    RecordHistory();

    // Callers get the resolved form, so a typed name comes back as its dotted address.
    m_strAddress = QString::fromStdString(resolved);
    m_bInitialized = 0; // the edits now only show the result
    m_edtAddress.SetWindowText(m_strAddress);
    EndDialog(IDOK);
}

void CConnectDlg::RefuseAddress(const QStringList& lines)
{
    // Shows the lines at the message opacity, then returns focus to the address so it can be
    // corrected.
    CMessageDlg::Show(this, m_env.nMessageOpacity, lines, 1);
    m_edtAddress.SetFocus();
}

void CConnectDlg::LoadServerSetting()
{
    if (!m_env.pStore)
        return;
    // The :: prefix calls the free function of the same name rather than this member.
    const ServerSetting s = ::LoadServerSetting(*m_env.pStore);
    m_strAddress = QString::fromStdString(s.strAddress);
    m_bDefaultPort = s.bDefaultPort ? 1 : 0;
    m_nPort = s.nPort;
    m_strID = QString::fromStdString(s.strID);
    m_strPassword.clear(); // never stored, never read
    m_strDescription = QString::fromStdString(s.strDescription);
}

bool CConnectDlg::SaveServerSetting()
{
    if (!m_env.pStore)
        return false;
    int sysError = 0;
    // Address, ID and description are cut to their history record field sizes less one, the same
    // limits RecordHistory uses.
    if (::SaveServerSetting(*m_env.pStore, ToFieldText(m_strAddress, ConnectInfoRecord::ADDRESS_FIELD - 1), m_nPort,
                            ToFieldText(m_strID, ConnectInfoRecord::ID_FIELD - 1),
                            ToFieldText(m_strDescription, ConnectInfoRecord::DESCRIPTION_FIELD - 1), &sysError))
        return true;
    // The connection goes ahead; the server stays in the store, which tries
    // again at its next save.
    QStringList lines;
    // The failure lines are built from the store's file path and the system error the save
    // reported, with resource strings loaded through Resources.
    for (const std::string& line :
         SettingsSaveFailureLines(m_env.pStore->FilePath().toStdString(), sysError,
                                  [](unsigned id) { return Resources::Instance().LoadString(id).toStdString(); }))
        lines << QString::fromStdString(line);
    CMessageDlg::Show(this, m_env.nMessageOpacity, lines, 1, true);
    return false;
}

void CConnectDlg::RecordHistory()
{
    ConnectInfoRecord record;
    record.SetAddress(ToFieldText(m_strAddress, ConnectInfoRecord::ADDRESS_FIELD - 1));
    record.nPort = std::uint32_t(m_nPort);
    record.SetID(ToFieldText(m_strID, ConnectInfoRecord::ID_FIELD - 1));
    record.SetDescription(ToFieldText(m_strDescription, ConnectInfoRecord::DESCRIPTION_FIELD - 1));
    // The time comes from m_env.now when set, otherwise from the current time cut to 32 bits.
    const std::uint32_t now = m_env.now ? m_env.now() : std::uint32_t(std::time(nullptr));

    switch (RecordConnectHistory(ConnectHistoryFolder(m_env.location), record, now)) {
    case HistoryWriteResult::Refreshed:
    case HistoryWriteResult::Appended:
        break;
    // A full list shows its message on every call, while Damaged and Unwritable go through
    // WarnHistoryOnce; Refreshed and Appended stay silent.
    case HistoryWriteResult::Full:
        CMessageDlg::Show(this, m_env.nMessageOpacity,
                          {QStringLiteral("Connection lists are Full..."), QStringLiteral("Your data goes unrecorded.")},
                          1);
        break;
    case HistoryWriteResult::Damaged:
        WarnHistoryOnce(this, m_env, QStringLiteral("ConnectInfoEx.log is damaged."));
        break;
    case HistoryWriteResult::Unwritable:
        WarnHistoryOnce(this, m_env, QStringLiteral("The connection list cannot be written."));
        break;
    }
}
