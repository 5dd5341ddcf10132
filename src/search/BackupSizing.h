#pragma once
// What the three sizing pages of the backup menu (by date and time, time
// bar, event list) share around BackupStarter: the starter's host over the
// remote search window and the program around it, and the bottom line of the
// page: Calculate (2, 396), the size field (103, 400) and Backup (304, 396),
// set as the answers say. After a Backup whose request went out the search
// window closes; the download goes on under the main window's progress window.
//
// UI thread only.
#include "search/BackupStarter.h"

#include <cstdint>
#include <memory>

class CRemoteSearchDlg;
class CSkinLabel;
class CTextImageButton;

// The starter's host: the window's connection, requests, busy flag and
// pickers; the main window's save location (disk space, writer), its
// file-name prompt opacity and its notices. Works without a main window or a
// connection (no space, nothing connected); the window's environment may put
// stand-ins in place of the disk, the prompt and the writer.
class SearchWindowBackupHost : public BackupStarter::Host {
public:
    explicit SearchWindowBackupHost(CRemoteSearchDlg& window) : m_window(window) {}

    bool IsConnected() override;
    bool SendRequest(int id, const TimeRangeRequest& request) override;
    void SetBusy(bool busy) override;
    void ClosePickers() override;
    bool GetDiskSpaceMB(int* freeMB, int* totalMB) override;
    bool IsTransferRunning() override;
    void ReportDiskShortage(std::uint32_t neededMB, std::uint32_t availableMB, int spareMB, int freeMB) override;
    std::string AskFileName(const std::string& offered) override;
    bool BackupNameInUse(const std::string& baseName) override;
    bool AskReplace(const std::string& baseName) override;
    bool RemoveBackup(const std::string& baseName) override;
    void StartWriter(const BackupSize& size, const std::string& baseName) override;
    void BeginTransfer() override;

private:
    CRemoteSearchDlg& m_window;
};

class BackupSizing {
public:
    static constexpr unsigned kCloseDelayMs = 50;

    BackupSizing(CTextImageButton& calculate, CTextImageButton& backup, CSkinLabel& size)
        : m_btnCalculate(calculate), m_btnBackup(backup), m_lblSize(size)
    {
    }

    // Skins and places the two buttons and the field; Backup starts disabled.
    void Setup(CRemoteSearchDlg* window, bool calculateEnabled);
    // Calculate: the size request; Calculate stays disabled until the next edit.
    bool Calculate(const TimeRangeRequest& request);
    // The size answer: the field and the buttons as it says.
    void ShowBackupSize(std::uint32_t sizeKB);
    // Backup: the download start; both buttons are disabled once it began.
    bool StartBackup(const TimeRangeRequest& request);
    // See BackupStarter::CalledOff.
    bool CalledOff() const { return m_starter && m_starter->CalledOff(); }
    // The stretch changed: the field emptied, Calculate as given, Backup disabled.
    void Edited(bool calculateEnabled = true);

    const BackupStarter* Starter() const { return m_starter.get(); }

private:
    CTextImageButton& m_btnCalculate;
    CTextImageButton& m_btnBackup;
    CSkinLabel& m_lblSize;
    std::unique_ptr<SearchWindowBackupHost> m_host;
    std::unique_ptr<BackupStarter> m_starter;
};
