#pragma once
// The accounts page's model: six of the eight accounts of the record's
// account block (name, password, enable flag, eight rights), above firmware
// 4.7 two auto log-out choices per account and the archive-log password.
// What may be changed depends on the logged-in account (L) and the firmware.
//
// Passwords pass through here only to be stored in the record; nothing here
// shows, traces or logs them.
#include "setup/system/SetupPageHost.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class SettingsStore;
}

class AccountPageModel {
public:
    static constexpr int kAccounts = 6;  // accounts 0-5 are listed
    static constexpr int kBoxes = 8;     // right boxes 490-497
    enum Row { ROW_ACCOUNT = 0, ROW_NAME = 1, ROW_ENABLE = 2, ROW_LOGOUT1 = 3, ROW_LOGOUT2 = 4 };
    enum Tab { TAB_ACCOUNT = 0, TAB_LOGOUT = 1, TAB_ARCHIVE = 2 };
    enum class AddResult { Added, DuplicateName, DuplicatePassword, Refused };
    // What choosing an entry of the name list asks of the view.
    enum class NameAction { None, EditNew, EditRename, Deleted };

    // `kind` 1 shows `account`, kind 0 the logged-in account. `refused`: the
    // passwords Add refuses unless the recorder says otherwise (feature A6).
    AccountPageModel(SetupPageHost& host, int kind, int account, std::vector<std::string> refused);
    // The refused passwords of the settings ("Software\Varn\KELM1000\RemoteSetup",
    // "RefusedPasswords", separated by commas); "7093" and "8416" where missing.
    static std::vector<std::string> RefusedPasswords(const platform::SettingsStore* store);

    int Login() const { return m_nLogin; }
    int Shown() const { return m_nShown; }
    bool NewRules() const { return m_bNewRules; }

    // ---- permissions
    bool CanChooseAccount() const;
    bool CanEditName() const;
    bool CanEditEnable() const;
    bool CanEditRights() const;
    bool CanEditAutoLogout() const;
    bool ArchiveTabEnabled() const;

    // ---- tabs (above 4.7): offered by feature flags A0 (Archive Log) and A1 (Auto Log-out)
    bool TabOffered(int tab) const;
    // The tab button's left and right edge and bitmap.
    int TabLeft(int tab) const;
    int TabRight(int tab) const;
    unsigned TabBitmap(int tab) const;

    // ---- shown values of the shown account
    QString AccountLabel(int account) const; // "" for accounts 6 and 7
    QString NameText() const;
    QString EnableText() const;
    QString AutoLogoutText(int which) const; // which 0 or 1
    QStringList AutoLogoutTexts() const;
    bool Right(int box) const;
    static int RightOfBox(int box); // AccountRight of box 0-7

    // ---- pop-ups and choices
    std::optional<SetupPopupRequest> PopupFor(int row, bool labelEmpty) const;
    NameAction ApplyListChoice(int row, int index);
    // A click toggled a right box to `checked`: the state the box must show.
    bool OnRightBox(int box, bool checked);

    // ---- new name and password
    bool AddEnabled(const QString& name, const QString& password, const QString& confirm) const;
    AddResult Add(const QString& name, const QString& password, const QString& confirm);
    // ---- archive-log password
    static bool ChangeEnabled(const QString& password, const QString& confirm);
    void ChangeArchivePassword(const QString& password);

    // Record fields of an account.
    std::string StoredName(int account) const;

private:
    std::string StoredPassword(int account) const;
    void StoreText(int offset, const std::string& text, std::size_t room);
    bool ValidShown() const { return m_nShown >= 0 && m_nShown < 8; }

    SetupPageHost& m_host;
    int m_nLogin = 0;
    int m_nShown = 0;
    bool m_bNewRules = false;
    bool m_bChosen = false; // an account was chosen from the list
    mutable int m_nNameAction = 0; // 0 add, 1 change: what the name list last offered
    std::vector<std::string> m_refused;
};
