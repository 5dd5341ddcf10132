#pragma once
// CConnectListDlg: the address book. It lists the connection history newest
// first; entries can be picked, deleted, given a new description, imported
// from another history file (also the older ConnectInfo100.log) and exported.
// Closing it, with OK or Cancel alike, writes the history back in list order.
#include "platform/Dialog.h"
#include "tools/ConnectHistory.h"
#include "ui/ColorEdit.h"
#include "ui/ImageButton.h"
#include "ui/SkinnedDialogFace.h"
#include "ui/SkinListCtrl.h"

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform { class SettingsStore; }

// What the connect dialog and the address book need of the main window.
// The main window fills it from its settings; tests fill it directly.
struct ConnectDlgEnv {
    platform::SettingsStore* pStore = nullptr; // the last server (IPSetup\ServerIP)
    std::filesystem::path location;            // the save location; the history is in its Log folder
    bool bPassSave = true;                     // cleared by "pass_save=no" in the customisation file
    unsigned char nMessageOpacity = 255;       // the message dialog's opacity (Opacity 09)
    // Seconds since 1970 for the history's last-use field; empty: the clock.
    std::function<std::uint32_t()> now;
    // Host name to the address the connection gets; empty: ResolveConnectAddress.
    std::function<std::string(const std::string&)> resolve;
    // Picks a file for Import (save false) or Export (save true), starting in
    // `folder`; an empty result cancels. Empty: the platform's file dialogs.
    std::function<QString(bool save, const QString& folder)> chooseFile;
};

// Cuts a text to at most `maxBytes` bytes of UTF-8 on a character boundary.
std::string ToFieldText(const QString& text, std::size_t maxBytes);

// Tells the operator once per run that the history cannot be used (read,
// written or trusted); later failures stay quiet.
void WarnHistoryOnce(QWidget* parent, const ConnectDlgEnv& env, const QString& line1);
void ResetHistoryWarning(); // for tests

class CConnectListDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum {
        IDD = 992,
        IDC_LIST = 914,
        IDC_DELETE = 480,
        IDC_EDIT = 481,
        IDC_SAVE = 482,
        IDC_IMPORT = 483,
        IDC_EXPORT = 484,
        IDC_DESCRIPTION = 530,
    };

    CConnectListDlg(QWidget* parent, unsigned char opacity, ConnectDlgEnv env);
    ~CConnectListDlg() override;

    // The chosen entry after IDOK; the password is always empty.
    QString m_strAddress;
    QString m_strPort;
    QString m_strID;
    QString m_strPassword;
    QString m_strDescription;

    void LoadHistory();
    void SortByLastUse() { m_book.SortByLastUse(); }
    void FillList();
    bool MergeImportedRecord(const ConnectInfoRecord& record);
    void SaveHistory();

    // For tests.
    const ConnectHistoryBook& Book() const { return m_book; }
    CSkinListCtrl& List() { return m_list; }
    CColorEdit& DescriptionEdit() { return m_edtDescription; }
    CTextImageButton& Button(int id);
    int SelectedIndex() const { return m_nSelected; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void OnItemChanged(const platform::NMLISTVIEW& nm);
    void OnDelete();
    void OnEditDescription();
    void OnSaveDescription();
    void OnImport();
    void OnExport();
    void SetIdleDescription();
    void EnableSelectionButtons(bool enable);
    // A row is chosen and its entry is still in the book.
    bool HasSelection() const { return m_nSelected >= 0 && m_nSelected < m_book.Count(); }
    ConnectHistoryBook::ImportPrompts Prompts();
    std::filesystem::path HistoryFile() const { return ConnectHistoryPath(m_env.location); }

    CSkinListCtrl m_list;
    CTextImageButton m_btnOK, m_btnCancel, m_btnDelete, m_btnEdit, m_btnSave, m_btnImport, m_btnExport;
    CColorEdit m_edtDescription;
    ConnectHistoryBook m_book;
    int m_nSelected = -1;
    bool m_bHistoryRefused = false; // a history that could not be read is never overwritten
    ConnectDlgEnv m_env;
    CSkinnedDialogFace m_face{platform::Rect(0, 0, 433, 457)};
    unsigned char m_nOpacity;
};
