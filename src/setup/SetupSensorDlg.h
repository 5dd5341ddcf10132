#pragma once
// CSetupSensorDlg: the sensor page of the remote setup window. Each sensor
// input takes one of three types (record byte 3088 + s: 0, 1 or 2), one
// button each; a value no button stands for selects none and stays until a
// button of its row is pressed. Sub-product 6 recorders show four sensor rows
// with tick boxes and the ticked-row rule; other recorders show only the
// three buttons of the first sensor.
//
// On sub-product 6 All Check ticks every row of the recorder's channels,
// hidden ones too, so a value set on a ticked row also reaches the bytes of
// hidden rows (up to 3103): the recorder is known to take it that way.
//
// UI thread only.
#include "setup/SetupPage.h"

#include <array>

class CSetupSensorDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 177, IDC_VALUE2 = 550, IDC_VALUE1 = 570, IDC_VALUE0 = 590 };
    static constexpr unsigned kBackground = 1721;
    static constexpr int kValues = 3;
    static constexpr int kSub6Rows = 4;

    CSetupSensorDlg();

    SetupChannelRows& Rows() { return m_rows; }
    // The button of value v (0..2) in row s.
    CTextImageButton& ValueButton(int row, int value) { return m_btn[std::size_t(value)][std::size_t(row)]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    void ShowRowValue(int row);
    void Choose(int row, int value);

    SetupChannelRows m_rows;
    std::array<std::array<CTextImageButton, SetupChannelRows::kRows>, kValues> m_btn;
};
