#pragma once
// CFwUpgradeDlg: replaces firmware components of the recorder with image
// files from the Upgrade folder. The main window creates it and scans the
// folder; the notification dispatcher runs it modally when the scan found
// newer images and deletes it afterwards.
//
// One row per upgradable component. Start sends each checked row in turn:
// FW_UPDATE_REQ with the row's 56-byte description; once the recorder accepts
// (WM_FW_UPDATE_ACK, forwarded by the connection) the sender thread streams
// the image (FwImageSender); the recorder then reports that it has the image
// (WM_FW_DATA_RX_DONE) and that it wrote it (WM_FW_UPDATE_DONE), or refuses
// or fails, and the next checked row follows. Close after at least one
// update posts NOTIFY_FIRMWARE_DONE code 5 (the main window offers a reboot).
//
// UI thread only; the sender thread reaches it by posted messages. At most
// one sender runs: every refusal or failure waits for it to end before the
// next row is requested, and an acceptance that arrives while it runs is
// ignored.
#include "net/NetSocket.h"
#include "platform/Dialog.h"
#include "tools/FwImage.h"
#include "tools/FwSender.h"
#include "ui/BitmapProgress.h"
#include "ui/ImageButton.h"
#include "ui/ImageCheckBox.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <array>

// What the firmware dialog needs of the main window.
class FwUpgradeOwner {
public:
    virtual ~FwUpgradeOwner() = default;
    // Receives NOTIFY_FIRMWARE_DONE.
    virtual platform::Window* FwOwnerWindow() = 0;
    // The folder the operator puts images into.
    virtual QString FwUpgradeFolder() = 0;
    // The login reply of the current connection (the recorder's components), or null.
    virtual const HelloInfo* FwComponents() = 0;
    // A boot image's build time as seconds since 1970 of the wall clock.
    virtual std::uint32_t FwWallClockSeconds(const FwBuildTime& t) = 0;
};

class CFwUpgradeDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum {
        IDD = 109,
        IDC_CHECK_FIRST = 490,    // 490..495
        IDC_NAME_FIRST = 790,     // 790..795
        IDC_PROGRESS_FIRST = 796, // 796..801
        IDC_STATUS_FIRST = 802,   // 802..807
        IDC_START = 910,
        IDC_STOP = 911,
        IDC_CLOSE = 912,
    };
    static constexpr int kWidth = 398;
    static constexpr int kHeight = 222;
    static constexpr int kRowControls = 6; // the sixth row stays hidden
    // What the status strip says.
    enum StripState : int { STRIP_EMPTY = 0, STRIP_SENDING = 1, STRIP_WRITING = 3 };

    CFwUpgradeDlg(FwUpgradeOwner* owner, NetSocketPtr socket, unsigned char opacity, QWidget* parent = nullptr);
    ~CFwUpgradeDlg() override;

    // Fills the rows from the Upgrade folder; the count of images accepted
    // (0: nothing newer than what the recorder runs).
    int ScanUpgradeFolder();

    const FwUpgradeSlot& Slot(int row) const { return m_slots[std::size_t(row)]; }
    int CurrentRow() const { return m_nCurrentRow; }
    int UpdatedCount() const { return m_nUpdated; }
    int GetStripState() const { return m_nStripState; }
    bool HasSender() const { return m_sender.HasThread(); }
    // The recorder has, or may have, the whole current image and has not said
    // whether it wrote it: a connection lost now leaves the upgrade's outcome open.
    bool IsImageWithRecorder() const { return m_nStripState == STRIP_WRITING || m_bImageSent; }
    // An image is being sent or written.
    bool IsUpgrading() const { return m_sender.HasThread() || IsImageWithRecorder(); }
    CTextImageButton& Button(int id);
    CImageCheckBox& CheckBox(int row) { return m_chkRow[row]; }
    CBitmapProgress& Progress(int row) { return m_progress[row]; }
    CSkinLabel& StatusLabel(int row) { return m_lblStatus[row]; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnCommand(int id, int code) override;
    bool OnKeyDown(unsigned vk, bool sysKey) override;
    void OnDestroy() override;
    void OnOK() override {} // Enter belongs to the focused control
    void closeEvent(QCloseEvent* e) override;

private:
    void PlaceRow(int row);
    void StartNextComponent();
    void OnStart();
    void OnStop();
    void OnClose();
    void OnCheckBox();
    void OnUpdateAck();
    void OnUpdateNack(int reason);
    void OnFailed();
    // The current row's bar after a failure: the share of the image that went
    // out, full only when the recorder said it received the image whole.
    void ShowSentShare(bool received);
    void OnUpdateDone();
    void OnSendBegin();
    void OnSendEnd(int outcome);
    // A reply that ends the current row: the sender is stopped and gone before anything follows.
    void EndSender();
    void SetStrip(int state);
    void ShowStatus(unsigned textId);
    bool IsChecked(int row);

    CTextImageButton m_btnStart, m_btnClose, m_btnStop;
    CImageCheckBox m_chkRow[kRowControls];
    CBitmapProgress m_progress[kRowControls];
    CSkinLabel m_lblName[kRowControls];
    CSkinLabel m_lblStatus[kRowControls];
    NetSocketPtr m_socket;
    FwImageSender m_sender;
    int m_nCurrentRow = 0;
    int m_nUpdated = 0;
    std::array<FwUpgradeSlot, kFwSlotCount> m_slots{};
    unsigned char m_nOpacity;
    FwUpgradeOwner* m_pOwner;
    platform::Bitmap m_bmpSkin;
    platform::Rect m_rcSkin{0, 0, kWidth, kHeight};
    platform::Bitmap m_bmpStrip;
    platform::Rect m_rcStrip{19, 155, 361, 177};
    int m_nStripState = STRIP_EMPTY;
    bool m_bImageSent = false; // the current image went out whole; no answer to it yet
    CSkinHelper m_skin;
};
