/*
 * Shows and edits the account settings of the remote setup on up to three tabs (accounts, auto
 * logout and archive password), with AccountPageModel holding the state and rules. SetupControls
 * builds the model first, then Layout places the controls for old or new rules, ShowAccount copies
 * the shown account into the labels, boxes and edits, and SelectTab shows one tab's group.
 * OnCommand routes edit changes, value-label clicks (to pop-up lists through Ask), tab, box and
 * button clicks to the model, and ApplyListChoice handles a list's answer. After each model change
 * the page rereads the affected texts from the model.
 */
#include "setup/system/SetupAccountDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupNavigation.h"

#include <QLineEdit>

using namespace platform;

namespace {

using M = AccountPageModel;
using D = CSetupAccountDlg;

// Built once; every label starts at the same rectangle and Layout moves it. Only the five value
// labels get SS_NOTIFY, so only they send clicks.
const DialogTemplate kAccountTemplate = [] {
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int i = 0; i < 3; ++i)
        t.controls.push_back({D::IDC_TAB0 + i, ControlKind::Button, 2 + 133 * i, 0, 133, 24, BS_OWNERDRAW, ""});
    t.controls.push_back({D::IDC_LIVE_CH, ControlKind::Button, 2, 396, 97, 22, BS_OWNERDRAW, ""});
    // Add and Change share one rectangle; SelectTab shows Add only on the account tab and Change
    // only on the archive tab.
    t.controls.push_back({D::IDC_ADD, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({D::IDC_CHANGE, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    for (int i = 0; i < M::kBoxes; ++i)
        t.controls.push_back({D::IDC_BOX0 + i, ControlKind::CheckBox, 154, 191 + 23 * i, 15, 15, WS_TABSTOP, ""});
    t.controls.push_back({D::IDC_NAME_EDIT, ControlKind::Edit, 154, 98, 230, 17, WS_TABSTOP, ""});
    t.controls.push_back({D::IDC_PASSWORD, ControlKind::Edit, 154, 121, 230, 17, WS_TABSTOP | ES_PASSWORD, ""});
    t.controls.push_back({D::IDC_CONFIRM, ControlKind::Edit, 154, 144, 230, 17, WS_TABSTOP | ES_PASSWORD, ""});
    t.controls.push_back({D::IDC_ARCHIVE_PASSWORD, ControlKind::Edit, 154, 29, 230, 17, WS_TABSTOP | ES_PASSWORD, ""});
    t.controls.push_back({D::IDC_ARCHIVE_CONFIRM, ControlKind::Edit, 154, 52, 230, 17, WS_TABSTOP | ES_PASSWORD, ""});
    for (int i = 0; i < D::kLabels; ++i) {
        const int id = D::IDC_LABEL0 + i;
        const bool clickable = id == D::IDC_ACCOUNT_VALUE || id == D::IDC_NAME_VALUE || id == D::IDC_ENABLE_VALUE
                               || id == D::IDC_LOGOUT1_VALUE || id == D::IDC_LOGOUT2_VALUE;
        t.controls.push_back({id, ControlKind::Static, 20, 9, 110, 14, clickable ? SS_NOTIFY : 0u, ""});
    }
    return t;
}();

// Text ids of the captions IDC_LABEL0 to IDC_LABEL0 + 6, in label order.
constexpr unsigned kCaptions[7] = {5852, 5701, 5853, 5486, 5487, 5488, 5854};
constexpr unsigned kBoxCaptions[M::kBoxes] = {5855, 5856, 5121, 5857, 5858, 5859, 5860, 5585};
constexpr int kBoxYOld[M::kBoxes] = {191, 214, 237, 260, 283, 306, 329, 352};
// Box y positions under the new rules: boxes 0-3 take every second row from 168, boxes 4-7 the
// rows between, from 191.
constexpr int kBoxYNew[M::kBoxes] = {168, 214, 260, 306, 191, 237, 283, 329};
constexpr unsigned kTabTexts[3] = {5861, 5930, 5931};
// The old rules use one background for the base page; the new rules draw one of three per tab in
// OnEraseBkgnd.
constexpr unsigned kBackOld = 1687, kBackNew[3] = {1842, 1843, 1844};
// Every one of the five edits accepts at most 8 characters.
constexpr int kEditLimit = 8;

bool IsNewNameEdit(int id)
{
    // The three edits of a new or renamed name; the other two are the archive password edits.
    return id == D::IDC_NAME_EDIT || id == D::IDC_PASSWORD || id == D::IDC_CONFIRM;
}

} // namespace

CSetupAccountDlg::CSetupAccountDlg() : CSystemSetupPage(&kAccountTemplate, kBackOld) {}

Edit& CSetupAccountDlg::EditField(int id)
{
    switch (id) {
    case IDC_PASSWORD: return m_editPassword;
    case IDC_CONFIRM: return m_editConfirm;
    case IDC_ARCHIVE_PASSWORD: return m_editArchive;
    case IDC_ARCHIVE_CONFIRM: return m_editArchiveConfirm;
    default: return m_editName;
    }
}

void CSetupAccountDlg::DoDataExchange()
{
    for (int i = 0; i < 3; ++i)
        SubclassDlgItem(IDC_TAB0 + i, &m_tab[std::size_t(i)]);
    SubclassDlgItem(IDC_LIVE_CH, &m_btnLive);
    SubclassDlgItem(IDC_ADD, &m_btnAdd);
    SubclassDlgItem(IDC_CHANGE, &m_btnChange);
    for (int i = 0; i < M::kBoxes; ++i)
        SubclassDlgItem(IDC_BOX0 + i, &m_box[std::size_t(i)]);
    for (int id : {int(IDC_NAME_EDIT), int(IDC_PASSWORD), int(IDC_CONFIRM), int(IDC_ARCHIVE_PASSWORD),
                   int(IDC_ARCHIVE_CONFIRM)})
        SubclassDlgItem(id, &EditField(id));
    for (int i = 0; i < kLabels; ++i)
        SubclassDlgItem(IDC_LABEL0 + i, &m_label[std::size_t(i)]);
}

void CSetupAccountDlg::SetupControls()
{
    // The model must exist before Layout and ShowAccount, which read it throughout.
    m_model.emplace(Host(), Args().kind, Args().account, AccountPageModel::RefusedPasswords(Host().Settings()));
    SetClosePopupsOnPress(true);
    for (int i = 0; i < 3; ++i)
        m_bmpTabs[i].LoadBitmap(kBackNew[i]);
    Layout();
    ShowAccount();
    SelectTab(M::TAB_ACCOUNT);
}

void CSetupAccountDlg::Layout()
{
    const bool fresh = m_model->NewRules();
    // Under the new rules the rows start 23 lower: captions at 32, 55 and 78 instead of 9, 32 and
    // 55.
    const int top = fresh ? 32 : 9;
    // Captions of the account rows (the name row's caption sits by the new name).
    const int captionY[7] = {top, top + 23, top + 46, 101, 124, 147, fresh ? 170 : 193};
    for (int k = 0; k < 7; ++k)
        setuplook::CaptionLabel(Label(IDC_LABEL0 + k), Host().Text(kCaptions[k]),
                                Rect(20, captionY[k], 130, captionY[k] + 14));
    for (int k = 0; k < 3; ++k) {
        // Value labels sit one pixel above their captions: 31, 54 and 77 under the new rules.
        const int y = (fresh ? 31 : 8) + 23 * k;
        setuplook::ValueLabel(Label(IDC_ACCOUNT_VALUE + k), QString(), Rect(154, y, 384, y + 14));
    }
    for (int i = 0; i < M::kBoxes; ++i) {
        const int y = (fresh ? kBoxYNew : kBoxYOld)[i];
        CImageCheckBox& box = m_box[std::size_t(i)];
        box.SetBitmaps(1693, 1692, 1693, 1693, 1693, 1694, CImageCheckBox::kDrawNatural, 0, 0);
        box.MoveWindow(154, y, 15, 15);
        // Box captions are labels 800-807, to the right of their box and one pixel lower.
        setuplook::CaptionLabel(Label(800 + i), Host().Text(kBoxCaptions[i]), Rect(194, y + 1, 354, y + 15));
    }
    // The logout labels (808-811) and archive captions (812-813) share the rows at 32 and 55,
    // because SelectTab shows only one tab's group.
    setuplook::CaptionLabel(Label(808), Host().Text(5928), Rect(20, 32, 130, 46));
    setuplook::CaptionLabel(Label(809), Host().Text(5603), Rect(20, 55, 130, 69));
    setuplook::ValueLabel(Label(IDC_LOGOUT1_VALUE), QString(), Rect(154, 31, 384, 45));
    setuplook::ValueLabel(Label(IDC_LOGOUT2_VALUE), QString(), Rect(154, 54, 384, 68));
    setuplook::CaptionLabel(Label(812), Host().Text(5487), Rect(20, 32, 130, 46));
    setuplook::CaptionLabel(Label(813), Host().Text(5488), Rect(20, 55, 130, 69));

    const int editY[3] = {98, 121, 144};
    for (int k = 0; k < 3; ++k)
        EditField(IDC_NAME_EDIT + k).MoveWindow(154, editY[k], 230, 17);
    m_editArchive.MoveWindow(154, 29, 230, 17);
    m_editArchiveConfirm.MoveWindow(154, 52, 230, 17);
    for (int id : {int(IDC_NAME_EDIT), int(IDC_PASSWORD), int(IDC_CONFIRM), int(IDC_ARCHIVE_PASSWORD),
                   int(IDC_ARCHIVE_CONFIRM)}) {
        Edit& e = EditField(id);
        e.SetLimitText(kEditLimit);
        e.SetEditColors(setuplook::kValue, RGB(255, 255, 255));
        // Every edit but the new name masks its text.
        e.SetPasswordStyle(id != IDC_NAME_EDIT);
    }

    setuplook::TextButton(m_btnLive, setuplook::kRowButtonBitmap, 6086, Rect(2, 396, 99, 418));
    setuplook::TextButton(m_btnAdd, setuplook::kRowButtonBitmap, 5240, Rect(304, 396, 401, 418));
    setuplook::TextButton(m_btnChange, setuplook::kRowButtonBitmap, 5929, Rect(304, 396, 401, 418));
    // Change stays disabled until OnEditChange finds both archive edits acceptable.
    m_btnChange.Enable(false);

    for (int t = 0; t < 3; ++t) {
        CTextImageButton& tab = m_tab[std::size_t(t)];
        // A tab the model does not offer stays hidden and gets no look.
        if (!m_model->TabOffered(t)) {
            tab.ShowWindow(SW_HIDE);
            continue;
        }
        tab.SetBitmap(m_model->TabBitmap(t));
        tab.SetFont(9, 0, FW_BOLD, "Arial Bold");
        tab.m_crText[0] = 0xFFFFFF;
        tab.m_crText[1] = 0x0DB861;
        tab.m_crText[2] = 0x0DB861;
        tab.m_crText[3] = 0xB2AEAB;
        tab.SetText(0, Host().Text(kTabTexts[t]), 1);
        tab.MoveWindow(m_model->TabLeft(t), 0, m_model->TabRight(t) - m_model->TabLeft(t), 24);
        tab.ShowWindow(SW_SHOW);
    }
    // An offered but unavailable archive tab is shown disabled; OnCommand also ignores its clicks.
    if (m_model->TabOffered(M::TAB_ARCHIVE) && !m_model->ArchiveTabEnabled())
        m_tab[M::TAB_ARCHIVE].Enable(false);
}

void CSetupAccountDlg::ClearNewName()
{
    for (int id : {int(IDC_NAME_EDIT), int(IDC_PASSWORD), int(IDC_CONFIRM)}) {
        // Clearing text here also runs OnEditChange, which recomputes Add before it is disabled
        // below.
        EditField(id).SetWindowText(QString());
        EditField(id).EnableWindow(false);
    }
    m_btnAdd.Enable(false);
}

void CSetupAccountDlg::ShowAccount()
{
    Label(IDC_ACCOUNT_VALUE).SetText(m_model->AccountLabel(m_model->Shown()));
    Label(IDC_NAME_VALUE).SetText(m_model->NameText());
    Label(IDC_ENABLE_VALUE).SetText(m_model->EnableText());
    for (int i = 0; i < M::kBoxes; ++i)
        m_box[std::size_t(i)].SendMessage(BM_SETCHECK, m_model->Right(i) ? BST_CHECKED : BST_UNCHECKED);
    if (m_model->NewRules()) {
        // The logout values exist only under the new rules.
        Label(IDC_LOGOUT1_VALUE).SetText(m_model->AutoLogoutText(0));
        Label(IDC_LOGOUT2_VALUE).SetText(m_model->AutoLogoutText(1));
    }
    // The new-name edits stay disabled until a name-row choice enables them.
    ClearNewName();
}

void CSetupAccountDlg::SelectTab(int tab)
{
    // Open pop-ups close first, so no list stays over a label the new tab hides.
    if (Frame())
        Frame()->ClosePopups();
    m_nTab = tab;
    for (int t = 0; t < 3; ++t)
        m_tab[std::size_t(t)].SetState(t == tab ? 1 : 0);
    const bool account = tab == M::TAB_ACCOUNT, logout = tab == M::TAB_LOGOUT, archive = tab == M::TAB_ARCHIVE;
    // Ids 790-807 are the account group: captions, value labels and box captions.
    for (int id = 790; id <= 807; ++id)
        Label(id).ShowWindow(account ? SW_SHOW : SW_HIDE);
    for (CImageCheckBox& box : m_box)
        box.ShowWindow(account ? SW_SHOW : SW_HIDE);
    for (int id = 808; id <= 811; ++id)
        Label(id).ShowWindow(logout ? SW_SHOW : SW_HIDE);
    for (int id = 812; id <= 813; ++id)
        Label(id).ShowWindow(archive ? SW_SHOW : SW_HIDE);
    for (int id : {int(IDC_NAME_EDIT), int(IDC_PASSWORD), int(IDC_CONFIRM)})
        EditField(id).ShowWindow(account ? SW_SHOW : SW_HIDE);
    m_editArchive.ShowWindow(archive ? SW_SHOW : SW_HIDE);
    m_editArchiveConfirm.ShowWindow(archive ? SW_SHOW : SW_HIDE);
    m_btnAdd.ShowWindow(account ? SW_SHOW : SW_HIDE);
    m_btnChange.ShowWindow(archive ? SW_SHOW : SW_HIDE);
    // The live-channel button appears only on the account tab, and only when Host().Major() is at
    // least 5.
    m_btnLive.ShowWindow(account && Host().Major() >= 5 ? SW_SHOW : SW_HIDE);
    if (archive)
        m_editArchive.SetFocus();
    Invalidate();
}

bool CSetupAccountDlg::OnEraseBkgnd(Dc& dc)
{
    // Without a model, or under the old rules, the base page paints; otherwise the selected tab's
    // bitmap, its index clamped into 0-2.
    if (!m_model || !m_model->NewRules())
        return CSystemSetupPage::OnEraseBkgnd(dc);
    m_skin.DrawSkinBitmap(&dc, &m_bmpTabs[std::clamp(m_nTab, 0, 2)], 0, 0, kWidth, kHeight, true, 0);
    return true;
}

void CSetupAccountDlg::OnEditChange(int id)
{
    Edit& e = EditField(id);
    const QString text = e.GetWindowText();
    const QString upper = text.toUpper();
    // Setting the capitals sends EN_CHANGE again and re-enters here with text that equals its
    // upper case, so this pass returns before judging the old text.
    if (text != upper) {
        e.SetWindowText(upper); // comes back here with the capitals
        return;
    }
    // Add depends on all three new-name edits, Change only on the two archive edits.
    if (IsNewNameEdit(id))
        m_btnAdd.Enable(m_model->AddEnabled(m_editName.GetWindowText(), m_editPassword.GetWindowText(),
                                            m_editConfirm.GetWindowText()));
    else
        m_btnChange.Enable(AccountPageModel::ChangeEnabled(m_editArchive.GetWindowText(),
                                                           m_editArchiveConfirm.GetWindowText()));
}

void CSetupAccountDlg::OnCommand(int id, int code)
{
    // The range covers all five edits; only EN_CHANGE is handled, and only once the model exists.
    if (id >= IDC_NAME_EDIT && id <= IDC_ARCHIVE_CONFIRM) {
        if (code == EN_CHANGE && m_model)
            OnEditChange(id);
        return;
    }
    // A label's click and a button's share code 0: tell them by id.
    const int rows[] = {IDC_ACCOUNT_VALUE, IDC_NAME_VALUE, IDC_ENABLE_VALUE, IDC_LOGOUT1_VALUE, IDC_LOGOUT2_VALUE};
    for (int row = 0; row < 5; ++row)
        if (id == rows[row]) {
            if (code != STN_CLICKED)
                return;
            // The model is told whether the label is empty; a pop-up on the name row first clears
            // any unfinished new name.
            auto request = m_model->PopupFor(row, Label(id).GetWindowText().isEmpty());
            if (request && row == M::ROW_NAME)
                ClearNewName();
            Ask(Label(id), request);
            return;
        }
    if (code != BN_CLICKED)
        return;
    if (id >= IDC_TAB0 && id < IDC_TAB0 + 3) {
        const int tab = id - IDC_TAB0;
        // A click on a hidden or disabled tab changes nothing.
        if (m_model->TabOffered(tab) && (tab != M::TAB_ARCHIVE || m_model->ArchiveTabEnabled()))
            SelectTab(tab);
    } else if (id >= IDC_BOX0 && id < IDC_BOX0 + M::kBoxes) {
        CImageCheckBox& box = m_box[std::size_t(id - IDC_BOX0)];
        // The model decides what the box shows, which may differ from the state just clicked.
        const bool shown = m_model->OnRightBox(id - IDC_BOX0, box.IsChecked());
        box.SendMessage(BM_SETCHECK, shown ? BST_CHECKED : BST_UNCHECKED);
    } else if (id == IDC_ADD) {
        switch (m_model->Add(m_editName.GetWindowText(), m_editPassword.GetWindowText(), m_editConfirm.GetWindowText())) {
        // A duplicate name or password selects that edit's whole text for retyping; a refusal
        // changes nothing on screen.
        case M::AddResult::DuplicateName:
            m_editName.SetFocus();
            m_editName.SetSel(0, -1);
            break;
        case M::AddResult::DuplicatePassword:
            m_editPassword.SetFocus();
            m_editPassword.SetSel(0, -1);
            break;
        case M::AddResult::Added:
            Label(IDC_NAME_VALUE).SetText(m_model->NameText());
            ClearNewName();
            break;
        case M::AddResult::Refused:
            break;
        }
    } else if (id == IDC_CHANGE) {
        // Change commits only when the two archive edits agree by ChangeEnabled's rule; both edits
        // are cleared either way.
        if (AccountPageModel::ChangeEnabled(m_editArchive.GetWindowText(), m_editArchiveConfirm.GetWindowText()))
            m_model->ChangeArchivePassword(m_editArchive.GetWindowText());
        m_editArchive.SetWindowText(QString());
        m_editArchiveConfirm.SetWindowText(QString());
    } else if (id == IDC_LIVE_CH) {
        // The navigation carries the shown account to the target page.
        if (Frame())
            NavigateSetupPage(*Frame(), Slot(), id, m_model->Shown());
    }
}

void CSetupAccountDlg::ApplyListChoice(int row, int index)
{
    const M::NameAction action = m_model->ApplyListChoice(row, index);
    // A new name opens empty edits; a rename starts from the name label's text, selected for
    // overwriting.
    if (action == M::NameAction::EditNew || action == M::NameAction::EditRename) {
        for (int id : {int(IDC_NAME_EDIT), int(IDC_PASSWORD), int(IDC_CONFIRM)})
            EditField(id).EnableWindow(true);
        m_editName.SetWindowText(action == M::NameAction::EditRename ? Label(IDC_NAME_VALUE).GetWindowText() : QString());
        m_editName.SetFocus();
        m_editName.SetSel(0, -1);
        return;
    }
    // A new account redraws the whole account; any other row refreshes only the name, enable and
    // logout texts.
    if (row == M::ROW_ACCOUNT) {
        ShowAccount();
        return;
    }
    Label(IDC_NAME_VALUE).SetText(m_model->NameText());
    Label(IDC_ENABLE_VALUE).SetText(m_model->EnableText());
    if (m_model->NewRules()) {
        Label(IDC_LOGOUT1_VALUE).SetText(m_model->AutoLogoutText(0));
        Label(IDC_LOGOUT2_VALUE).SetText(m_model->AutoLogoutText(1));
    }
}
