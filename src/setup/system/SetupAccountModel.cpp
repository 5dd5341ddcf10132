/*
 * Reads and writes the account block of the host's record for the accounts page: names and
 * passwords in 32-byte slots per account, an enable byte, eight rights bytes per account, two auto
 * log-out bytes per account and the archive password. Each permission check compares the logged-in
 * account m_nLogin with the shown account m_nShown, under the old rules or, above firmware 4.7,
 * the new ones. Each write path (ApplyListChoice, OnRightBox, Add, ChangeArchivePassword) checks
 * the matching permission first. PopupFor must run before ApplyListChoice on the name row, because
 * it stores in m_nNameAction which list it offered and ApplyListChoice reads that back.
 */
#include "setup/system/SetupAccountModel.h"

#include "platform/SettingsStore.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// Rights are stored right by right: right r of account a is at kRights + 8 * r + a, so right 2 of
// account 3 is byte 5643.
constexpr int kRights = 5624;     // + 8 r + a
constexpr int kEnable = 5688;     // + a
constexpr int kNames = 5696;      // + 32 a
constexpr int kPasswords = 5952;  // + 32 a
constexpr int kArchivePassword = 6540;
// Two auto log-out tables, each holding one byte per account at its base plus the account number.
constexpr int kAutoLogout[2] = {6596, 6604}; // + a
// Names and passwords have 32 bytes per account; Add cuts new ones to 30 characters, and StoreText
// still limits the bytes written to the 32-byte room.
constexpr int kTextRoom = 32;
constexpr int kCutTo = 30;

// Maps a check box index to its right number, so box 1 holds right 5 and box 7 holds right 3.
constexpr int kBoxRights[AccountPageModel::kBoxes] = {0, 5, 1, 6, 2, 7, 4, 3};
constexpr int kSetupBox = 2; // box 492, the remote setup right

constexpr const char* kRefusedKey = "Software\\Varn\\KELM1000\\RemoteSetup";
constexpr const char* kRefusedValue = "RefusedPasswords";

// Used by Add's duplicate checks so that names and passwords compare without regard to case.
std::string Lower(const std::string& s)
{
    return QByteArray::fromStdString(s).toLower().toStdString();
}

} // namespace

// Splits the stored or default list at commas, drops empty parts and trims spaces, so " 12, ,34"
// gives {"12", "34"}.
std::vector<std::string> AccountPageModel::RefusedPasswords(const platform::SettingsStore* store)
{
    std::string list = "7093,8416";
    // A null store or a missing value keeps the default list; the read is limited to 1024
    // characters.
    if (store)
        if (auto v = store->QueryString(kRefusedKey, kRefusedValue, 1024))
            list = *v;
    std::vector<std::string> out;
    for (const QString& part : QString::fromStdString(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(part.trimmed().toStdString());
    return out;
}

AccountPageModel::AccountPageModel(SetupPageHost& host, int kind, int account, std::vector<std::string> refused)
    : m_host(host), m_refused(std::move(refused))
{
    // Above firmware 4.7 the new permission rules and the tabs apply.
    m_bNewRules = host.FirmwareAbove(4, 7);
    // The logged-in account is clamped into 0-7, so every later offset stays inside the
    // eight-account block.
    m_nLogin = std::clamp(host.Facts().account, 0, 7);
    // Kind 1 shows the requested account, clamped the same way; any other kind shows the logged-in
    // account.
    m_nShown = kind == 1 ? std::clamp(account, 0, 7) : m_nLogin;
}

// ---------------------------------------------------------------------------
// Permissions

bool AccountPageModel::CanChooseAccount() const
{
    // Only accounts 0 and 1 may pick another account to show.
    return m_nLogin <= 1;
}

bool AccountPageModel::CanEditName() const
{
    // Under the new rules, account 0 edits every name and account 1 edits only names from account
    // 2 up. The old rules let accounts 0 and 1 edit every name except account 0's.
    if (m_bNewRules)
        return m_nLogin == 0 || (m_nLogin == 1 && m_nShown >= 2);
    return m_nLogin <= 1 && m_nShown >= 1;
}

bool AccountPageModel::CanEditEnable() const
{
    // Under the new rules, account 0 cannot change its own enable flag, and account 1 changes only
    // those from account 2 up.
    if (m_bNewRules)
        return (m_nLogin == 0 && m_nShown >= 1) || (m_nLogin == 1 && m_nShown >= 2);
    return m_nLogin <= 1 && m_nShown >= 1;
}

bool AccountPageModel::CanEditRights() const
{
    // Under the old rules, accounts 0 and 1 edit the rights of any shown account, including
    // account 0.
    if (m_bNewRules)
        return m_nLogin == 0 || (m_nLogin == 1 && m_nShown >= 2);
    return m_nLogin <= 1;
}

bool AccountPageModel::CanEditAutoLogout() const
{
    return m_bNewRules && (m_nLogin == 0 || (m_nLogin == 1 && m_nShown >= 2));
}

bool AccountPageModel::ArchiveTabEnabled() const
{
    // Only account 0, and only under the new rules, reaches the archive-log password.
    return m_bNewRules && m_nLogin == 0;
}

// ---------------------------------------------------------------------------
// Tabs

bool AccountPageModel::TabOffered(int tab) const
{
    // Up to firmware 4.7 the page is one sheet, so no tab is offered.
    if (!m_bNewRules)
        return false;
    switch (tab) {
    case TAB_ACCOUNT: return true;
    case TAB_LOGOUT: return m_host.Facts().featureA1;
    case TAB_ARCHIVE: return m_host.Facts().featureA0;
    default: return false;
    }
}

int AccountPageModel::TabLeft(int tab) const
{
    if (TabOffered(TAB_LOGOUT) && TabOffered(TAB_ARCHIVE))
        return tab == TAB_ACCOUNT ? 2 : tab == TAB_LOGOUT ? 135 : 268;
    // With fewer tabs the account tab spans 2-202 and any other tab spans 202-402.
    return tab == TAB_ACCOUNT ? 2 : 202;
}

int AccountPageModel::TabRight(int tab) const
{
    if (TabOffered(TAB_LOGOUT) && TabOffered(TAB_ARCHIVE))
        return tab == TAB_ACCOUNT ? 135 : tab == TAB_LOGOUT ? 268 : 401;
    return tab == TAB_ACCOUNT ? 202 : 402;
}

unsigned AccountPageModel::TabBitmap(int tab) const
{
    if (TabOffered(TAB_LOGOUT) && TabOffered(TAB_ARCHIVE))
        return 2252 + unsigned(std::clamp(tab, 0, 2));
    return tab == TAB_ACCOUNT ? 2250 : 2251;
}

// ---------------------------------------------------------------------------
// Values

QString AccountPageModel::AccountLabel(int account) const
{
    // Accounts 0 and 1 have their own texts; accounts 2-5 share one prefix followed by a number
    // one lower, so account 3 shows the prefix plus "2".
    switch (account) {
    case 0: return m_host.Text(5850);
    case 1: return m_host.Text(5851);
    case 2:
    case 3:
    case 4:
    case 5: return m_host.Text(5485) + QString::number(account - 1);
    default: return {};
    }
}

std::string AccountPageModel::StoredName(int account) const
{
    if (account < 0 || account >= 8)
        return {};
    // strnlen stops at the first zero byte or after 32 bytes, so a slot without a terminator still
    // gives a 32-byte name.
    const char* p = reinterpret_cast<const char*>(m_host.Db().Data() + kNames + kTextRoom * account);
    return std::string(p, strnlen(p, kTextRoom));
}

std::string AccountPageModel::StoredPassword(int account) const
{
    if (account < 0 || account >= 8)
        return {};
    const char* p = reinterpret_cast<const char*>(m_host.Db().Data() + kPasswords + kTextRoom * account);
    return std::string(p, strnlen(p, kTextRoom));
}

QString AccountPageModel::NameText() const
{
    const std::string name = StoredName(m_nShown);
    // An empty name shows the account label instead only after an account was chosen from the
    // list, and only under the new rules.
    if (name.empty() && m_bChosen && m_bNewRules)
        return AccountLabel(m_nShown);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString AccountPageModel::EnableText() const
{
    const int v = m_host.Byte(kEnable + m_nShown);
    // Only byte values 0 and 1 have a text; any other value shows empty.
    return v == 0 ? m_host.Text(5340) : v == 1 ? m_host.Text(5344) : QString();
}

QStringList AccountPageModel::AutoLogoutTexts() const
{
    const SetupConnectionFacts& f = m_host.Facts();
    // The second entry reads 5m only when connected to a sub-product other than 5 or 6; otherwise
    // it reads 15m. The stored index is 1 either way.
    const bool five = f.connected && f.subMajor != 5 && f.subMajor != 6;
    return {QStringLiteral("Off"), five ? QStringLiteral("5m") : QStringLiteral("15m"), QStringLiteral("30m"),
            QStringLiteral("1h")};
}

QString AccountPageModel::AutoLogoutText(int which) const
{
    if (which < 0 || which > 1 || !ValidShown())
        return {};
    const int v = m_host.Byte(kAutoLogout[which] + m_nShown);
    const QStringList texts = AutoLogoutTexts();
    // A stored byte above 3 has no entry and shows empty.
    return v < texts.size() ? texts[v] : QString();
}

int AccountPageModel::RightOfBox(int box)
{
    return box >= 0 && box < kBoxes ? kBoxRights[box] : -1;
}

bool AccountPageModel::Right(int box) const
{
    const int r = RightOfBox(box);
    // A right counts as held only when its byte is exactly 1.
    return r >= 0 && ValidShown() && m_host.Byte(kRights + 8 * r + m_nShown) == 1;
}

// ---------------------------------------------------------------------------
// Pop-ups and choices

std::optional<SetupPopupRequest> AccountPageModel::PopupFor(int row, bool labelEmpty) const
{
    switch (row) {
    case ROW_ACCOUNT: {
        if (!CanChooseAccount() || labelEmpty)
            return std::nullopt;
        QStringList items;
        // Account 0 lists accounts 0-5 and account 1 lists 1-5, so for account 1 each list index
        // is one less than its account number; ApplyListChoice adds the one back.
        for (int a = m_nLogin == 0 ? 0 : 1; a < kAccounts; ++a)
            items << AccountLabel(a);
        return SetupPopupRequest::List(row, items, 150);
    }
    case ROW_NAME: {
        if (!CanEditName())
            return std::nullopt;
        // The new rules offer a single rename entry. The old rules offer rename and delete when
        // the label shows a name, or a single new-name entry when it is empty. m_nNameAction
        // records which list was offered.
        if (m_bNewRules || !labelEmpty) {
            m_nNameAction = 1;
            if (m_bNewRules)
                return SetupPopupRequest::List(row, {m_host.Text(5241)}, 140);
            return SetupPopupRequest::List(row, {m_host.Text(5241), m_host.Text(5242)}, 140);
        }
        m_nNameAction = 0;
        return SetupPopupRequest::List(row, {m_host.Text(5240)}, 140);
    }
    case ROW_ENABLE:
        if (!CanEditEnable() || labelEmpty)
            return std::nullopt;
        return SetupPopupRequest::List(row, {m_host.Text(5340), m_host.Text(5344)}, 140);
    case ROW_LOGOUT1:
    case ROW_LOGOUT2:
        if (!CanEditAutoLogout() || labelEmpty)
            return std::nullopt;
        return SetupPopupRequest::List(row, AutoLogoutTexts(), 120);
    default:
        return std::nullopt;
    }
}

AccountPageModel::NameAction AccountPageModel::ApplyListChoice(int row, int index)
{
    switch (row) {
    case ROW_ACCOUNT: {
        // For login 1, index 0 means account 1 and index 5 would mean account 6, which the range
        // check refuses.
        const int account = m_nLogin == 0 ? index : index + 1;
        if (!CanChooseAccount() || index < 0 || account >= kAccounts)
            return NameAction::None;
        m_nShown = account;
        // m_bChosen lets NameText fall back to the account label from now on.
        m_bChosen = true;
        return NameAction::None;
    }
    case ROW_NAME:
        if (!CanEditName())
            return NameAction::None;
        // Entry 0 asks the view to open the name editor, either to rename or to add a new name, as
        // the last offered list recorded.
        if (index == 0)
            return m_nNameAction == 1 ? NameAction::EditRename : NameAction::EditNew;
        // Entry 1 exists only in the old rules' change list.
        if (index == 1 && m_nNameAction == 1 && !m_bNewRules) {
            // The name goes; password, enable flag and rights stay.
            std::memset(m_host.Db().Data() + kNames + kTextRoom * m_nShown, 0, kTextRoom);
            return NameAction::Deleted;
        }
        return NameAction::None;
    case ROW_ENABLE:
        if (CanEditEnable() && (index == 0 || index == 1))
            m_host.SetByte(kEnable + m_nShown, std::uint8_t(index));
        return NameAction::None;
    case ROW_LOGOUT1:
    case ROW_LOGOUT2:
        if (CanEditAutoLogout() && index >= 0 && index <= 3)
            m_host.SetByte(kAutoLogout[row - ROW_LOGOUT1] + m_nShown, std::uint8_t(index));
        return NameAction::None;
    default:
        return NameAction::None;
    }
}

bool AccountPageModel::OnRightBox(int box, bool checked)
{
    // The returned bool is the state the box must show; false for a box outside 0-7 or an invalid
    // shown account.
    const int r = RightOfBox(box);
    if (r < 0 || !ValidShown())
        return false;
    // Nobody takes the remote setup right from the first account.
    if (box == kSetupBox && m_nShown == 0)
        return true;
    // Without permission the box returns to the stored state, and nothing is written.
    if (!CanEditRights())
        return Right(box);
    m_host.SetByte(kRights + 8 * r + m_nShown, checked ? 1 : 0);
    return checked;
}

// ---------------------------------------------------------------------------
// Add and Change

bool AccountPageModel::AddEnabled(const QString& name, const QString& password, const QString& confirm) const
{
    if (name.isEmpty() || password.isEmpty() || confirm.isEmpty() || password != confirm)
        return false;
    // Feature A6 lifts the refused list; otherwise the password must not exactly equal (with case)
    // any refused entry.
    if (m_host.Facts().featureA6)
        return true;
    const std::string pw = password.toStdString();
    return std::find(m_refused.begin(), m_refused.end(), pw) == m_refused.end();
}

AccountPageModel::AddResult AccountPageModel::Add(const QString& name, const QString& password, const QString& confirm)
{
    if (!AddEnabled(name, password, confirm) || !CanEditName() || !ValidShown())
        return AddResult::Refused;
    // Name and password are cut to 30 characters before both the duplicate checks and the store.
    const std::string newName = name.left(kCutTo).toStdString();
    const std::string newPassword = password.left(kCutTo).toStdString();
    // Names must differ, ignoring case, from those of every other listed account (0-5).
    for (int a = 0; a < kAccounts; ++a)
        if (a != m_nShown && Lower(StoredName(a)) == Lower(newName))
            return AddResult::DuplicateName;
    // Unless feature A6 is set, passwords must also differ from every other listed account's
    // password, ignoring case.
    if (!m_host.Facts().featureA6)
        for (int a = 0; a < kAccounts; ++a)
            if (a != m_nShown && Lower(StoredPassword(a)) == Lower(newPassword))
                return AddResult::DuplicatePassword;
    // Both fields are written only after every check passes; the enable flag and rights stay as
    // they were.
    StoreText(kNames + kTextRoom * m_nShown, newName, kTextRoom);
    StoreText(kPasswords + kTextRoom * m_nShown, newPassword, kTextRoom);
    return AddResult::Added;
}

bool AccountPageModel::ChangeEnabled(const QString& password, const QString& confirm)
{
    return !password.isEmpty() && password == confirm;
}

void AccountPageModel::ChangeArchivePassword(const QString& password)
{
    // Needs the archive tab's permission and firmware above 4.4.
    if (!ArchiveTabEnabled() || !m_host.FirmwareAbove(4, 4))
        return;
    StoreText(kArchivePassword, password.left(kTextRoom).toStdString(), kTextRoom);
}

void AccountPageModel::StoreText(int offset, const std::string& text, std::size_t room)
{
    std::uint8_t* p = m_host.Db().Data() + offset;
    // Zeroing the whole room first means a shorter text leaves no bytes of the old one behind; the
    // copy never exceeds the room.
    std::memset(p, 0, room);
    std::memcpy(p, text.data(), std::min(text.size(), room));
}
