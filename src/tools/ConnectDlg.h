#pragma once
// CConnectDlg: names the recorder before every connection: address (host
// name or dotted IPv4), port, user ID, password and a free description. It
// remembers the last server in the settings store (never the password),
// records every connection in the history, and opens the address book.
//
// After DoModal() == IDOK the caller connects with GetAddress() (a host name
// already resolved to a dotted address), GetPort(), GetID(), GetPassword()
// and GetDescription(). Cancel changes nothing. OK with an address the
// connection could not use (none, an incomplete dotted address, a name that
// cannot be found) says so in words and leaves the dialog open.
#include "platform/Dialog.h"
#include "tools/ConnectListDlg.h"
#include "ui/ColorEdit.h"
#include "ui/DigitEdit.h"
#include "ui/IdEdit.h"
#include "ui/ImageButton.h"
#include "ui/SkinnedDialogFace.h"

#include <QStringList>

class CConnectDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum {
        IDD = 105,
        IDC_ADDRESS = 380,
        IDC_PORT = 381,
        IDC_ID = 382,
        IDC_PASSWORD = 383,
        IDC_DEFAULT = 384,
        IDC_MODIFY = 385,
        IDC_DESCRIPTION = 386,
        IDC_HISTORY = 993,
    };
    static constexpr int kAddressChars = 256;
    static constexpr int kPortChars = 5;
    static constexpr int kIdChars = 8;
    static constexpr int kPasswordChars = 8;
    static constexpr int kDescriptionChars = 256;

    CConnectDlg(QWidget* parent, unsigned char opacity, ConnectDlgEnv env);
    ~CConnectDlg() override;

    QString GetAddress() const { return m_strAddress; }
    int GetPort() const { return m_nPort; }
    QString GetID() const { return m_strID; }
    QString GetPassword() const { return m_strPassword; }
    QString GetDescription() const { return m_strDescription; }
    bool IsDefaultPort() const { return m_bDefaultPort != 0; }

    void LoadServerSetting();
    // Stores the server; a store that cannot be written is told in the
    // message dialog (false).
    bool SaveServerSetting();
    void RecordHistory();

    // For tests.
    CIdEdit& AddressEdit() { return m_edtAddress; }
    CDigitEdit& PortEdit() { return m_edtPort; }
    CIdEdit& IdEdit() { return m_edtID; }
    CIdEdit& PasswordEdit() { return m_edtPassword; }
    CColorEdit& DescriptionEdit() { return m_edtDescription; }
    CImageButton& HistoryButton() { return m_btnHistory; }
    CTextImageButton& Button(int id);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void ReadBack(); // the texts from the edits
    // Says why the address cannot be used and leaves the dialog open on it.
    void RefuseAddress(const QStringList& lines);
    void OnDefault();
    void OnModify();
    void OnHistory();
    void ShowPortState();
    // The port of a chosen address book entry: the default state when it is
    // the default port, else the custom state showing it.
    void TakeHistoryPort(const QString& port);
    // The user ID and password in their edits, where the customisation lets
    // them be kept; else both edits empty.
    void ShowCredentials(const QString& id, const QString& password);

    CIdEdit m_edtAddress, m_edtID, m_edtPassword;
    CDigitEdit m_edtPort; // a port is a number: digits only
    CColorEdit m_edtDescription;
    QString m_strAddress, m_strPort, m_strID, m_strPassword, m_strDescription;
    CImageButton m_btnHistory;
    CTextImageButton m_btnDefault, m_btnModify, m_btnOK, m_btnCancel;
    CSkinnedDialogFace m_face{platform::Rect(0, 0, 356, 182)};
    platform::Bitmap m_bmpLabel[5];
    platform::Rect m_rcLabel[5];
    int m_nPort = CONNECT_DEFAULT_PORT;
    unsigned char m_bDefaultPort = 1;
    ConnectDlgEnv m_env;
    unsigned char m_nOpacity;
    unsigned char m_bInitialized = 0;
};
