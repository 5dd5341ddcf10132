#pragma once
// The PTZ camera page (CSetupPtzCameraDlg: id, protocol and baud rate of the
// PTZ camera on every channel) and the PTZ controller page
// (CSetupPtzControllerDlg: the same for the keyboard attached to the
// recorder), one page pattern over PtzDeviceModel:
//
// - three tabs (470 ID, 471 Protocol, 472 Baud Rate) choose what the value
//   column shows; every switch closes the frame's pop-ups and unticks the rows;
// - a value label opens the frame's list pop-up for its row (the id list, the
//   protocols the recorder's table in use offers, the rates of the row's
//   protocol), its frame alone when they offer nothing; only the keyboard's
//   lists on the recorder's own table open none when its first protocol has
//   no name or its protocol no rate; on the ID tab a slider 0-255 sets the
//   id as well;
// - the camera page has a row per channel of the recorder with the tick box
//   rule (SetupChannelRows), Next (482) to the speed page; both have Up (483)
//   to the serial page, shown only on Sub52 recorders (and without a connection).
//
// The recorder's tables are those of the page's host (the connection's facts
// when the page opened). UI thread only.
#include "setup/system/PtzSetupModel.h"
#include "setup/system/SystemSetupPage.h"
#include "ui/ImageSlider.h"

#include <array>
#include <optional>
#include <vector>

// The recorder's protocol table in use for a device: the extended form once
// the connection had it, else the basic one; all empty without a connection.
ptzsetup::PtzProtocolTable PtzTableInUse(const SetupConnectionFacts& facts, ptzsetup::Device device);

class CSetupPtzDevicePage : public CSystemSetupPage {
    Q_OBJECT
public:
    enum { IDC_TAB0 = 470, IDC_NEXT = 482, IDC_UP = 483, IDC_SLIDER0 = 510 };
    static constexpr int kTabs = 3;

    ptzsetup::Device GetDevice() const { return m_device; }
    int Tab() const { return m_nTab; }
    // Rows shown: the recorder's channels (camera), or the one row (controller).
    int RowCount() const;
    // The page's rules over the frame's record (made when the page opens).
    ptzsetup::PtzDeviceModel& Model() { return *m_model; }

    void ShowTab(int tab);
    // The list pop-up's answer for a row of the current tab.
    void ApplyListChoice(int row, int index) override;

    CTextImageButton& TabButton(int tab) { return m_btnTab[std::size_t(tab)]; }
    CSkinLabel& ValueLabel(int row) { return m_lblValue[std::size_t(row)]; }
    CImageSlider& Slider(int row) { return m_slider[std::size_t(row)]; }
    CTextImageButton& UpButton() { return m_btnUp; }
    int ValueId(int row) const { return m_nValueId0 + row; }

protected:
    CSetupPtzDevicePage(const platform::DialogTemplate* tpl, unsigned background, ptzsetup::Device device,
                        int valueId0);

    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // The camera page's rows and Next button (none on the controller page).
    virtual SetupChannelRows* Rows() { return nullptr; }
    virtual CTextImageButton* NextButton() { return nullptr; }

private:
    std::vector<int> Targets(int row) const;
    void ShowValue(int row);
    void OnValueClick(int row);
    void OnSliderChange(int row);

    ptzsetup::Device m_device;
    int m_nValueId0;
    int m_nTab = 0;
    std::optional<ptzsetup::PtzDeviceModel> m_model;
    std::array<CTextImageButton, kTabs> m_btnTab;
    std::array<CImageSlider, SetupChannelRows::kRows> m_slider;
    std::array<CSkinLabel, SetupChannelRows::kRows> m_lblValue;
    CTextImageButton m_btnUp;
};

class CSetupPtzCameraDlg : public CSetupPtzDevicePage {
    Q_OBJECT
public:
    enum { IDD = 180, IDC_VALUE0 = 806 };
    static constexpr unsigned kBackground = 1720;

    CSetupPtzCameraDlg();
    SetupChannelRows& ChannelRows() { return m_rows; }

protected:
    SetupChannelRows* Rows() override { return &m_rows; }
    CTextImageButton* NextButton() override { return &m_btnNext; }

private:
    SetupChannelRows m_rows{30};
    CTextImageButton m_btnNext;
};

class CSetupPtzControllerDlg : public CSetupPtzDevicePage {
    Q_OBJECT
public:
    enum { IDD = 181, IDC_VALUE = 790, IDC_NAME = 791 };
    static constexpr unsigned kBackground = 1722;
    static constexpr unsigned kNameText = 41000; // "Keyboard"

    CSetupPtzControllerDlg();
    // The row's name, where the camera page shows a channel's.
    CSkinLabel& NameLabel() { return m_lblName; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;

private:
    CSkinLabel m_lblName;
};
