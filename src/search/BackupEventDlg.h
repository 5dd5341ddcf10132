#pragma once
// CBackupEventDlg: the backup page that lists the recorder's alarm, motion
// and audio events, one kind at a time (start, end, channels), and backs up
// the stretch of the chosen one for the window's channels: Calculate asks
// for its size with the event's kind bit, Backup downloads it (every kind)
// and closes the search window. The list, its kind buttons and Prev are
// CEventListPage's.
//
// UI thread only.
#include "search/BackupSizing.h"
#include "search/EventListPage.h"
#include "ui/SkinLabel.h"

class CBackupEventDlg : public CEventListPage {
    Q_OBJECT
public:
    enum {
        IDD = 229,
        IDC_CALCULATE = 480,
        IDC_BACKUP = 482,
        IDC_SIZE = 790,
    };

    explicit CBackupEventDlg(const SearchPageArgs& args = SearchPageArgs());

    bool ShowBackupSize(std::uint32_t sizeKB) override;
    void OnCalculate();
    void OnBackup();

    CTextImageButton& CalculateButton() { return m_btnCalculate; }
    CTextImageButton& BackupButton() { return m_btnBackup; }
    CSkinLabel& SizeField() { return m_lblSize; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    void FillList() override;
    void OnItemChanged(const platform::NMLISTVIEW& nm) override;

private:
    // The entry of the selected row, or null.
    const EventListItem* SelectedItem() const;

    CTextImageButton m_btnCalculate, m_btnBackup;
    CSkinLabel m_lblSize;
    BackupSizing m_sizing{m_btnCalculate, m_btnBackup, m_lblSize};
};
