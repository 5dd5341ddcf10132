#pragma once
// CSetupNtpDlg: the time server page (NtpPageModel is its logic). Its NTP tab
// edits synchronisation and the server; its City tab, open only while
// synchronisation is on, shows the city on a world map and the city's clock.
//
// The clock starts from the PC's universal time at once and asks a time
// server (TimeServerQuery, off the user-interface thread) in the background;
// a good answer restarts it from the server's time. It then runs on the PC's
// millisecond tick in whole seconds (timer 999, every 200 ms) and never asks
// again until a city is chosen.
//
// UI thread only.
#include "net/TimeProtocol.h"
#include "setup/system/SetupNtpModel.h"
#include "setup/system/SystemSetupPage.h"
#include "ui/IdEdit.h"
#include "ui/IpAddressCtrl.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class CSetupNtpDlg : public CSystemSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 982,
        IDC_NTP_TAB = 470,
        IDC_CITY_TAB = 471,
        IDC_HOST = 530,
        IDC_LABEL0 = 790, // 790-796
        IDC_CITY = 790,
        IDC_CLOCK = 791,
        IDC_SYNC = 795,
        IDC_KIND = 796,
        IDC_ADDRESS = 990,
        TIMER_CLOCK = 999,
    };
    static constexpr unsigned WM_TIME_ANSWER = platform::WM_USER + 2600; // w: query number, l: result

    // What the clock runs on; tests give their own before the page opens.
    struct Environment {
        std::function<std::int64_t()> utcNow;   // the PC's universal time
        std::function<std::uint32_t()> tickMs;  // a monotonic millisecond tick, wrapping
        // The time servers and their limits (hosts unset: the settings').
        TimeQueryOptions query;
    };
    static void SetEnvironmentForTests(std::optional<Environment> env);

    CSetupNtpDlg();
    ~CSetupNtpDlg() override;

    NtpPageModel& Model() { return *m_model; }
    CSkinLabel& Label(int id) { return m_label[std::size_t(id - IDC_LABEL0)]; }
    CTextImageButton& NtpTab() { return m_btnNtp; }
    CTextImageButton& CityTab() { return m_btnCity; }
    CIdEdit& HostEdit() { return m_editHost; }
    CIpAddressCtrl& AddressField() { return m_address; }
    int CurrentTab() const { return m_nTab; }
    std::int64_t CityNow() const { return m_nCityNow; }
    // The clock's tick (what timer 999 runs).
    void OnClockTick();

    void ApplyListChoice(int row, int index) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    void OnTimer(unsigned id) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    void OnNtpTab();
    void OnCityTab();
    void ShowServerRows();
    void ShowServerField();
    void SetCityTime();
    void StartClock(std::int64_t cityTime);
    void ShowClock();

    std::optional<NtpPageModel> m_model;
    Environment m_env;
    TimeServerQuery m_query;
    std::uintptr_t m_nQuery = 0;
    int m_nTab = 0;
    bool m_bClock = false;
    bool m_bSetting = false; // the page writes the edit itself
    std::int64_t m_nCityBase = 0, m_nCityNow = 0;
    std::uint32_t m_nTickBase = 0; // milliseconds
    std::uint32_t m_nLastElapsed = 0;
    std::array<CSkinLabel, 7> m_label;
    CTextImageButton m_btnNtp, m_btnCity;
    CIdEdit m_editHost;
    CIpAddressCtrl m_address;
    platform::Bitmap m_bmpOff, m_bmpOn, m_bmpCityBack, m_bmpMap, m_bmpStrip;
};
