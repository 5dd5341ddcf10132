#pragma once
// CSetupCamInfoDlg: the camera information page of the remote setup window
// (sub-product 6 recorders). Each camera channel's row says whether a camera
// is connected (record byte 6776 + i: 1 present, 0 absent), picked from a
// two-item list; the ticked-row rule of the per-channel pages applies.
// Marking a channel absent clears its frame rate and audio in record modes 0
// and 2 to 5 and, on sub-product 6, in the four alarm profiles (otherwise in
// record mode 1); marking it present restores nothing. A value other than 0
// shows as present and stays until a choice reaches the row.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupCamInfoDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 1027, IDC_VALUE0 = 806 };
    static constexpr unsigned kBackground = 1721;

    CSetupCamInfoDlg();

    SetupChannelRows& Rows() { return m_rows; }
    CSkinLabel& ValueLabel(int row) { return m_lblValue[std::size_t(row)]; }
    // Option 0 (absent) and option 1 (present).
    const QStringList& Options() const { return m_options; }

    void ApplyListChoice(int row, int index) override;

    // The record bytes cleared for channel `channel` (0-based) when it is marked absent.
    static std::vector<int> AbsentClears(int channel, bool subProduct6);

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    SetupChannelRows m_rows;
    std::array<CSkinLabel, SetupChannelRows::kRows> m_lblValue;
    QStringList m_options;
};
