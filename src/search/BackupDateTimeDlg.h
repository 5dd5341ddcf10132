#pragma once
// CBackupDateTimeDlg: the first page of the Backup menu. The start and the end
// of the stretch to back up are picked from lists and the time picker (the
// start strictly before the end); Calculate asks the recorder for its size,
// and Backup, once the size leaves room on the download drive, asks for a
// file name, starts the download of the window's channels (every kind) and
// closes the search window. It opens on today, 00:00:00 to 23:59:59.
//
// UI thread only.
#include "search/BackupSizing.h"
#include "search/DateRangePage.h"
#include "ui/ImageButton.h"

class CBackupDateTimeDlg : public CDateRangePage {
    Q_OBJECT
public:
    enum { IDD = 228, IDC_CALCULATE = 480, IDC_BACKUP = 482, IDC_SIZE = 804 };
    static constexpr unsigned TIMER_CLOSE_WINDOW = 1;

    explicit CBackupDateTimeDlg(const SearchPageArgs& args = SearchPageArgs());

    void SetPickedItem(int field, int index) override;
    void SetPickedTime(int field, int hour, int minute, int second) override;
    bool ShowBackupSize(std::uint32_t sizeKB) override;
    void OnCalculate();
    void OnBackup();

    // The request of the stretch picked.
    TimeRangeRequest Request() const;
    const BackupSizing& Sizing() const { return m_sizing; }
    CTextImageButton& CalculateButton() { return m_btnCalculate; }
    CTextImageButton& BackupButton() { return m_btnBackup; }
    CSkinLabel& SizeField() { return m_lblSize; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;
    void OnTimer(unsigned id) override;

private:
    CTextImageButton m_btnCalculate, m_btnBackup;
    CSkinLabel m_lblSize;
    BackupSizing m_sizing{m_btnCalculate, m_btnBackup, m_lblSize};
};
