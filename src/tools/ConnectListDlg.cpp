/*
 * Runs the address book over a ConnectHistoryBook. OnInitDialog skins the controls, loads the
 * history file into m_book and builds one list row per book entry, so row i and Entry(i) name the
 * same record. m_nSelected is set from list-view selection notifications, and every button handler
 * checks it through HasSelection before touching the book. Delete, description saves and imports
 * change m_book first and then mirror the change in the list; OK copies the chosen entry into the
 * public m_str fields. OnDestroy writes the book back unless the load found the file unreadable.
 */
#include "tools/ConnectListDlg.h"

#include "platform/Resources.h"
#include "ui/MessageDlg.h"

#include <QFileDialog>

using namespace platform;

namespace {

// Layout in dialog units. IDC_EDIT and IDC_SAVE share one rectangle because only one of them is
// visible at a time. OnInitDialog moves each control to these same coordinates again.
const DialogTemplate kListTemplate{
    CConnectListDlg::IDD, 433, 457, WS_POPUP, "",
    {
        {CConnectListDlg::IDC_LIST, ControlKind::ListView, 10, 12, 414, 370,
         LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_TABSTOP, ""},
        {CConnectListDlg::IDC_DELETE, ControlKind::Button, 13, 391, 100, 27, BS_OWNERDRAW, ""},
        {CConnectListDlg::IDC_EDIT, ControlKind::Button, 113, 391, 100, 27, BS_OWNERDRAW, ""},
        {CConnectListDlg::IDC_SAVE, ControlKind::Button, 113, 391, 100, 27, BS_OWNERDRAW, ""},
        {CConnectListDlg::IDC_DESCRIPTION, ControlKind::Edit, 219, 393, 196, 22, ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {CConnectListDlg::IDC_IMPORT, ControlKind::Button, 13, 424, 100, 27, BS_OWNERDRAW, ""},
        {CConnectListDlg::IDC_EXPORT, ControlKind::Button, 113, 424, 100, 27, BS_OWNERDRAW, ""},
        {IDOK, ControlKind::Button, 228, 424, 100, 27, BS_OWNERDRAW, ""},
        {IDCANCEL, ControlKind::Button, 327, 424, 100, 27, BS_OWNERDRAW, ""},
    }};

constexpr COLORREF kListTextColor = RGB(60, 60, 120);

// Process-wide flag behind WarnHistoryOnce. Only ResetHistoryWarning clears it, so one warning
// covers every dialog opened in the same run.
bool g_bHistoryWarned = false;

} // namespace

std::string ToFieldText(const QString& text, std::size_t maxBytes)
{
    // Cut the UTF-8 bytes, backing off to the start of a character. Chopping
    // the QString instead could split a surrogate pair, whose lone half then
    // encodes as a replacement character that lands in the file.
    std::string bytes = text.toUtf8().toStdString();
    if (bytes.size() <= maxBytes)
        return bytes;
    std::size_t end = maxBytes;
    // A byte of the form 10xxxxxx continues a character, so stepping back over such bytes lands on
    // a lead byte, which is then cut off together with its tail. Example: maxBytes 4 on "ab€" (61
    // 62 E2 82 AC). bytes[4] is 0xAC and bytes[3] is 0x82, so end stops at 2 on the lead byte
    // 0xE2, and "ab" is kept. Reading bytes[maxBytes] is in range because the size exceeds
    // maxBytes here.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.resize(end);
    return bytes;
}

void WarnHistoryOnce(QWidget* parent, const ConnectDlgEnv& env, const QString& line1)
{
    if (g_bHistoryWarned)
        return;
    g_bHistoryWarned = true;
    CMessageDlg::Show(parent, env.nMessageOpacity, {line1, QStringLiteral("Your data goes unrecorded.")}, 1);
}

void ResetHistoryWarning() { g_bHistoryWarned = false; }

CConnectListDlg::CConnectListDlg(QWidget* parent, unsigned char opacity, ConnectDlgEnv env)
    : Dialog(&kListTemplate, parent), m_env(std::move(env)), m_nOpacity(opacity)
{
}

CConnectListDlg::~CConnectListDlg() = default;

// Any id not listed, IDC_EXPORT included, yields the Export button.
CTextImageButton& CConnectListDlg::Button(int id)
{
    switch (id) {
    case IDOK: return m_btnOK;
    case IDCANCEL: return m_btnCancel;
    case IDC_DELETE: return m_btnDelete;
    case IDC_EDIT: return m_btnEdit;
    case IDC_SAVE: return m_btnSave;
    case IDC_IMPORT: return m_btnImport;
    default: return m_btnExport;
    }
}

// Binds each template control id to the member wrapper that the later handlers use.
void CConnectListDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_LIST, &m_list);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    SubclassDlgItem(IDC_DELETE, &m_btnDelete);
    SubclassDlgItem(IDC_EDIT, &m_btnEdit);
    SubclassDlgItem(IDC_SAVE, &m_btnSave);
    SubclassDlgItem(IDC_IMPORT, &m_btnImport);
    SubclassDlgItem(IDC_EXPORT, &m_btnExport);
    SubclassDlgItem(IDC_DESCRIPTION, &m_edtDescription);
}

bool CConnectListDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_face.Setup(*this, 2015, m_nOpacity);
    // Pairs each owner-drawn button with the string resource shown as its caption.
    const std::pair<CTextImageButton*, unsigned> captions[] = {
        {&m_btnOK, 5541},     {&m_btnCancel, 5542}, {&m_btnDelete, 5242}, {&m_btnEdit, 5241},
        {&m_btnSave, 5016},   {&m_btnImport, 6110}, {&m_btnExport, 6111},
    };
    for (const auto& [button, caption] : captions)
        CSkinnedDialogFace::SetupTextButton(*button, 2009, caption);

    // FillList reads only m_book, so the history must be loaded first for the rows to show the
    // file's entries.
    LoadHistory();
    FillList();

    m_list.MoveWindow(10, 12, 414, 370);
    m_btnDelete.MoveWindow(13, 391, 100, 27);
    m_btnEdit.MoveWindow(113, 391, 100, 27);
    m_btnSave.MoveWindow(113, 391, 100, 27);
    m_btnImport.MoveWindow(13, 424, 100, 27);
    m_btnExport.MoveWindow(113, 424, 100, 27);
    m_btnOK.MoveWindow(228, 424, 100, 27);
    m_btnCancel.MoveWindow(327, 424, 100, 27);
    // Nothing is chosen yet (m_nSelected is -1), so OK, Delete and Edit start disabled until
    // OnItemChanged enables them.
    EnableSelectionButtons(false);
    m_edtDescription.SetWindowText(QString());
    m_edtDescription.EnableWindow(false);
    m_edtDescription.MoveWindow(219, 393, 196, 22);
    m_edtDescription.SetTextColor(kListTextColor);
    // OnSaveDescription applies the same DESCRIPTION_FIELD - 1 bound again, this time in UTF-8
    // bytes, through ToFieldText.
    m_edtDescription.SetLimitText(int(ConnectInfoRecord::DESCRIPTION_FIELD - 1));
    // Save starts hidden: Edit and Save occupy the same spot and swap visibility.
    m_btnSave.ShowWindow(SW_HIDE);
    return true;
}

bool CConnectListDlg::OnEraseBkgnd(Dc& dc)
{
    m_face.Draw(dc);
    return true;
}

void CConnectListDlg::LoadHistory()
{
    using R = ConnectHistoryBook::LoadResult;
    const R result = m_book.LoadHistory(HistoryFile());
    // When this is set, SaveHistory skips writing, so an unreadable file is left as it was rather
    // than replaced by whatever the book holds.
    m_bHistoryRefused = result == R::Unreadable;
    if (result == R::Unreadable) {
        CMessageDlg::Show(this, m_env.nMessageOpacity,
                          {QStringLiteral("ConnectInfoEx.log cannot be read."),
                           QStringLiteral("It is left as it is; changes here are not saved.")},
                          1);
    }
}

void CConnectListDlg::FillList()
{
    // The columns are address, port, ID (only when passwords are saved) and description.
    const int columns = m_env.bPassSave ? 4 : 3;
    // Columns are made once per opening; a refill after an import keeps them.
    if (m_list.GetColumnCount() == 0) {
        m_list.InsertColumn(0, QString(), LVCFMT_LEFT, 220);
        m_list.InsertColumn(1, QString(), LVCFMT_LEFT, 50);
        if (m_env.bPassSave) {
            m_list.InsertColumn(2, QString(), LVCFMT_LEFT, 70);
            m_list.InsertColumn(3, QString(), LVCFMT_LEFT, 250);
        } else {
            m_list.InsertColumn(2, QString(), LVCFMT_LEFT, 250);
        }
    }
    m_list.SetStyle(columns, kListTextColor, true, 9, "Arial Bold");
    m_list.SetTextColor(kListTextColor);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);

    // Every entry gets its row, an empty address included, so that rows and
    // entries never disagree and the buttons act on the entry shown.
    for (int i = 0; i < m_book.Count(); ++i) {
        const ConnectInfoRecord& e = m_book.Entry(i);
        // Appending at GetItemCount keeps row numbers equal to book indices, because the list is
        // empty when filling starts, as it is after DeleteAllItems in OnImport.
        const int row = m_list.InsertItem(m_list.GetItemCount(), QString::fromUtf8(e.szAddress));
        // col moves past the ID column only when that column exists. The description therefore
        // lands in column 3 with bPassSave and in column 2 without it, which is the index
        // OnSaveDescription writes to.
        int col = 1;
        m_list.SetItemText(row, col++, QString::number(e.nPort));
        if (m_env.bPassSave)
            m_list.SetItemText(row, col++, QString::fromUtf8(e.szID));
        m_list.SetItemText(row, col, QString::fromUtf8(e.szDescription));
    }
}

// Builds the callbacks the book uses during an import. OverwriteAll asks without naming an entry;
// OverwriteOne shows the clashing address and port. Each returns true only when the message dialog
// returns IDOK.
ConnectHistoryBook::ImportPrompts CConnectListDlg::Prompts()
{
    ConnectHistoryBook::ImportPrompts prompts;
    prompts.OverwriteAll = [this] {
        return CMessageDlg::Show(this, m_env.nMessageOpacity, {Resources::Instance().LoadString(6112)}, 0) == IDOK;
    };
    prompts.OverwriteOne = [this](const std::string& address, std::uint32_t port) {
        return CMessageDlg::Show(this, m_env.nMessageOpacity,
                                 {QString::fromUtf8(address), QString::number(port),
                                  Resources::Instance().LoadString(6113)},
                                 0) == IDOK;
    };
    return prompts;
}

bool CConnectListDlg::MergeImportedRecord(const ConnectInfoRecord& record)
{
    // Uses the same prompts as a file import; the list is not refilled here.
    return m_book.MergeImportedRecord(record, Prompts());
}

void CConnectListDlg::SaveHistory()
{
    if (m_bHistoryRefused)
        return;
    // A failed write goes through WarnHistoryOnce, so later failures in the same run show no
    // further message.
    if (!m_book.SaveHistory(HistoryFile()))
        WarnHistoryOnce(this, m_env, QStringLiteral("The connection list cannot be written."));
}

void CConnectListDlg::OnDestroy()
{
    // Runs on every close, OK or Cancel. The save must come before Clear, or an empty book would
    // be written.
    SaveHistory();
    m_book.Clear();
    Dialog::OnDestroy();
}

void CConnectListDlg::EnableSelectionButtons(bool enable)
{
    m_btnOK.Enable(enable);
    m_btnDelete.Enable(enable);
    m_btnEdit.Enable(enable);
}

void CConnectListDlg::SetIdleDescription()
{
    m_edtDescription.SetWindowText(QString());
    m_edtDescription.EnableWindow(false);
    m_btnEdit.ShowWindow(SW_SHOW);
    m_btnSave.ShowWindow(SW_HIDE);
}

LRESULT CConnectListDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // List-view notifications from IDC_LIST are consumed here and return 0, and only item changes
    // are acted on. A zero lParam is not dereferenced; that message goes to the base dialog with
    // all others.
    if (msg == WM_NOTIFY && int(w) == IDC_LIST && l) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(l);
        if (nm->code == LVN_ITEMCHANGED)
            OnItemChanged(*nm);
        return 0;
    }
    return Dialog::OnMessage(msg, w, l);
}

void CConnectListDlg::OnItemChanged(const NMLISTVIEW& nm)
{
    // Acts only when a row's new state is exactly selected plus focused. The deselection of the
    // old row, which also arrives as LVN_ITEMCHANGED, is ignored, so m_nSelected keeps the last
    // chosen row.
    if (!(nm.uChanged & LVIF_STATE) || nm.uNewState != (LVIS_SELECTED | LVIS_FOCUSED))
        return;
    // Moving to another row abandons an open description edit unsaved; choosing the same row again
    // keeps the edit open.
    if (nm.iItem != m_nSelected)
        SetIdleDescription();
    m_nSelected = nm.iItem;
    EnableSelectionButtons(true);
}

void CConnectListDlg::OnCommand(int id, int code)
{
    // Only the list's own buttons are handled here; IDOK, IDCANCEL and non-click codes go on to
    // Dialog::OnCommand.
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_DELETE: OnDelete(); return;
        case IDC_EDIT: OnEditDescription(); return;
        case IDC_SAVE: OnSaveDescription(); return;
        case IDC_IMPORT: OnImport(); return;
        case IDC_EXPORT: OnExport(); return;
        default: break;
        }
    }
    Dialog::OnCommand(id, code);
}

void CConnectListDlg::OnOK()
{
    // Without a chosen entry there is nothing to hand over: Enter does nothing then.
    if (!HasSelection())
        return;
    const ConnectInfoRecord& e = m_book.Entry(m_nSelected);
    m_strAddress = QString::fromUtf8(e.szAddress);
    m_strPort = QString::number(e.nPort);
    m_strID = QString::fromUtf8(e.szID);
    m_strPassword.clear();
    m_strDescription = QString::fromUtf8(e.szDescription);
    EndDialog(IDOK);
}

void CConnectListDlg::OnDelete()
{
    if (!HasSelection())
        return;
    // The editor is reset first so that an open edit cannot be saved onto whichever entry moves
    // into this index.
    SetIdleDescription();
    // Book and list lose the same index, which keeps row i matched to Entry(i).
    m_book.Delete(m_nSelected);
    m_list.DeleteItem(m_nSelected);
    const int rows = m_list.GetItemCount();
    if (rows > 0) {
        // The index stays on the row that moved up, or falls back to the new last row. Deleting
        // index 4 of 5 rows leaves 4 rows and m_nSelected 3; deleting index 1 keeps m_nSelected at
        // 1.
        m_nSelected = std::min(m_nSelected, rows - 1);
    } else {
        m_nSelected = -1;
        EnableSelectionButtons(false);
    }
}

void CConnectListDlg::OnEditDescription()
{
    if (!HasSelection())
        return;
    m_edtDescription.EnableWindow(true);
    // The editor is filled from the book rather than from the list cell.
    m_edtDescription.SetWindowText(QString::fromUtf8(m_book.Entry(m_nSelected).szDescription));
    m_edtDescription.SetFocus();
    m_btnSave.ShowWindow(SW_SHOW);
    m_btnEdit.ShowWindow(SW_HIDE);
}

void CConnectListDlg::OnSaveDescription()
{
    if (!HasSelection())
        return;
    // The text is cut to at most DESCRIPTION_FIELD - 1 UTF-8 bytes on a character boundary before
    // it is stored.
    m_book.SetDescription(m_nSelected,
                          ToFieldText(m_edtDescription.GetWindowText(), ConnectInfoRecord::DESCRIPTION_FIELD - 1));
    m_edtDescription.EnableWindow(false);
    m_btnEdit.ShowWindow(SW_SHOW);
    m_btnSave.ShowWindow(SW_HIDE);
    // The cell is refreshed from the book, so it shows any shortening ToFieldText made. The column
    // index follows FillList's layout.
    m_list.SetItemText(m_nSelected, m_env.bPassSave ? 3 : 2,
                       QString::fromUtf8(m_book.Entry(m_nSelected).szDescription));
    m_list.SetFocus();
}

void CConnectListDlg::OnImport()
{
    // Both import and export start in the history folder. An injected chooseFile replaces the
    // platform dialog, which lets tests pick files without a UI.
    const QString folder = QString::fromStdString(ConnectHistoryFolder(m_env.location).string());
    const QString file = m_env.chooseFile
                             ? m_env.chooseFile(false, folder)
                             : QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("(*.log)"));
    if (file.isEmpty())
        return;
    using R = ConnectHistoryBook::ImportResult;
    // The book does the reading and merging, calling the prompts as needed; the dialog only reacts
    // to the outcome.
    switch (m_book.Import(file.toStdString(), Prompts())) {
    case R::Imported:
        m_list.DeleteAllItems();
        FillList();
        // The rows were rebuilt: no row is chosen any more.
        m_nSelected = -1;
        EnableSelectionButtons(false);
        SetIdleDescription();
        break;
    case R::Damaged:
        CMessageDlg::Show(this, m_env.nMessageOpacity,
                          {QStringLiteral("The file is damaged."), QStringLiteral("Nothing was imported.")}, 1);
        break;
    case R::UnknownFormat:
        CMessageDlg::Show(this, m_env.nMessageOpacity,
                          {QStringLiteral("The file is not a connection list."), QStringLiteral("Nothing was imported.")},
                          1);
        break;
    // These two outcomes end without a message and leave the list as it was.
    case R::OwnFile:
    case R::Unreadable:
        break;
    }
}

void CConnectListDlg::OnExport()
{
    const QString folder = QString::fromStdString(ConnectHistoryFolder(m_env.location).string());
    const QString file = m_env.chooseFile
                             ? m_env.chooseFile(true, folder)
                             : QFileDialog::getSaveFileName(this, QString(), folder, QStringLiteral("(*.log)"));
    if (!file.isEmpty())
        m_book.Export(file.toStdString()); // a file that cannot be created is skipped
}
