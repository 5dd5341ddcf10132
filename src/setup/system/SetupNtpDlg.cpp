/*
 * Shows the time-server page with two tabs. The server tab holds sync, kind and server rows, whose
 * editor depends on the server field kind. The city tab shows a city's clock on a world map.
 * SetupControls builds the model and the environment of clocks and time-server hosts. It then
 * starts a 200 ms timer and opens on the server tab. Picking a city starts a local clock from the
 * PC's UTC time and a query numbered by m_nQuery. A matching answer restarts the clock from the
 * server's time, and OnClockTick advances the text by whole seconds of the tick.
 */
#include "setup/system/SetupNtpDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/system/CityTime.h"

#include <chrono>
#include <ctime>

using namespace platform;

namespace {

using D = CSetupNtpDlg;

// The host edit and the address control overlap; ShowServerField shows at most one of them at a
// time.
const DialogTemplate kNtpTemplate{
    D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "",
    {
        {D::IDC_NTP_TAB, ControlKind::Button, 2, 0, 200, 24, BS_OWNERDRAW, ""},
        {D::IDC_CITY_TAB, ControlKind::Button, 202, 0, 200, 24, BS_OWNERDRAW, ""},
        {790, ControlKind::Static, 50, 31, 300, 14, SS_NOTIFY, ""},
        {791, ControlKind::Static, 50, 54, 300, 14, 0, ""},
        {792, ControlKind::Static, 10, 31, 120, 14, 0, ""},
        {793, ControlKind::Static, 10, 54, 120, 14, 0, ""},
        {794, ControlKind::Static, 10, 77, 120, 14, 0, ""},
        {795, ControlKind::Static, 170, 31, 180, 14, SS_NOTIFY, ""},
        {796, ControlKind::Static, 170, 54, 180, 14, SS_NOTIFY, ""},
        {D::IDC_HOST, ControlKind::Edit, 170, 75, 190, 14, WS_TABSTOP, ""},
        {D::IDC_ADDRESS, ControlKind::Custom, 154, 74, 248, 19, WS_TABSTOP, ""},
    }};

constexpr unsigned kBackOff = 1808, kBackOn = 1809, kBackCity = 1810, kMap = 1782;
constexpr unsigned kNtpTabText = 5713, kCityTabText = 5714, kKindCaption = 5492, kServerCaption = 5494;
constexpr int kDateFormat = 2661;

// Set by tests before the page opens; when present, SetupControls copies it instead of using the
// PC's clocks.
std::optional<D::Environment>& TestEnvironment()
{
    static std::optional<D::Environment> env;
    return env;
}

void TabButton(CTextImageButton& b, unsigned bitmap, const QString& text, int x)
{
    b.SetBitmap(bitmap);
    b.SetFont(9, 0, FW_BOLD, "Arial Bold");
    b.m_crText[0] = 0xFFFFFF;
    b.m_crText[1] = 0x0DB861;
    b.m_crText[2] = 0x0DB861;
    b.m_crText[3] = 0xB2AEAB;
    b.SetText(0, text, 1);
    b.MoveWindow(x, 0, 200, 24);
}

} // namespace

void CSetupNtpDlg::SetEnvironmentForTests(std::optional<Environment> env)
{
    TestEnvironment() = std::move(env);
}

CSetupNtpDlg::CSetupNtpDlg() : CSystemSetupPage(&kNtpTemplate, kBackOff) {}

CSetupNtpDlg::~CSetupNtpDlg() = default;

void CSetupNtpDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_NTP_TAB, &m_btnNtp);
    SubclassDlgItem(IDC_CITY_TAB, &m_btnCity);
    for (int i = 0; i < 7; ++i)
        SubclassDlgItem(IDC_LABEL0 + i, &m_label[std::size_t(i)]);
    SubclassDlgItem(IDC_HOST, &m_editHost);
    SubclassDlgItem(IDC_ADDRESS, &m_address);
}

void CSetupNtpDlg::SetupControls()
{
    m_model.emplace(Host());
    if (TestEnvironment()) {
        m_env = *TestEnvironment();
    } else {
        m_env.utcNow = [] { return std::int64_t(std::time(nullptr)); };
        m_env.tickMs = [] {
            return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
        };
    }
    // An environment without hosts gets the configured time-server hosts, so a test may supply its
    // own.
    if (m_env.query.hosts.empty())
        m_env.query.hosts = TimeServerHosts(Host().Settings());

    m_bmpOff.LoadBitmap(kBackOff);
    m_bmpOn.LoadBitmap(kBackOn);
    m_bmpCityBack.LoadBitmap(kBackCity);
    m_bmpMap.LoadBitmap(kMap);
    TabButton(m_btnNtp, 2250, Host().Text(kNtpTabText), 2);
    TabButton(m_btnCity, 2251, Host().Text(kCityTabText), 202);

    setuplook::ValueLabel(Label(IDC_CITY), m_model->CityName(m_model->City()), Rect(50, 31, 350, 45));
    setuplook::ValueLabel(Label(IDC_CLOCK), QString(), Rect(50, 54, 350, 68), false);
    Label(IDC_CLOCK).SetStyle(setuplook::kValue, setuplook::kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
    const QString captions[3] = {QStringLiteral("NTP"), Host().Text(kKindCaption), Host().Text(kServerCaption)};
    for (int i = 0; i < 3; ++i) {
        CSkinLabel& l = Label(792 + i);
        l.SetBitmap(0, setuplook::kValueBody);
        l.SetStyle(setuplook::kValue, setuplook::kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
        l.SetText(captions[i]);
        l.MoveWindow(10, 31 + 23 * i, 120, 14);
    }
    setuplook::ValueLabel(Label(IDC_SYNC), m_model->SyncText(), Rect(170, 31, 350, 45));
    setuplook::ValueLabel(Label(IDC_KIND), m_model->KindText(), Rect(170, 54, 350, 68));
    m_editHost.SetLimitText(NtpPageModel::kNameRoom);
    m_editHost.SetTextColor(setuplook::kValue);
    m_editHost.MoveWindow(170, 75, 190, 14);
    m_address.MoveWindow(154, 74, 248, 19);
    m_address.SetTextColor(setuplook::kValue);

    // Only a city above 0 gets a clock; otherwise the clock label stays empty.
    if (m_model->City() > 0)
        SetCityTime();
    else
        Label(IDC_CLOCK).SetText(QString());
    // The timer fires five times a second, but OnClockTick only redraws when a whole second has
    // passed.
    SetTimer(TIMER_CLOCK, 200);
    OnNtpTab();
    // The city tab is usable only while synchronisation is on; OnCommand checks the same
    // condition.
    m_btnCity.Enable(m_model->SyncOn());
}

void CSetupNtpDlg::OnDestroy()
{
    // The timer stops and the pending query is forgotten before the base class destroys the page.
    KillTimer(TIMER_CLOCK);
    m_query.Forget();
    CSystemSetupPage::OnDestroy();
}

// ---------------------------------------------------------------------------
// Tabs and rows

void CSetupNtpDlg::OnNtpTab()
{
    m_btnNtp.SetState(1);
    m_btnCity.SetState(0);
    if (Frame())
        Frame()->ClosePopups();
    m_nTab = 0;
    Label(IDC_CITY).ShowWindow(SW_HIDE);
    Label(IDC_CLOCK).ShowWindow(SW_HIDE);
    // Label 792 is the NTP caption; ShowServerRows decides the visibility of the rows below it.
    Label(792).ShowWindow(SW_SHOW);
    ShowServerRows();
    Invalidate();
}

void CSetupNtpDlg::OnCityTab()
{
    m_btnNtp.SetState(0);
    m_btnCity.SetState(1);
    if (Frame())
        Frame()->ClosePopups();
    m_nTab = 1;
    Label(IDC_CITY).ShowWindow(SW_SHOW);
    Label(IDC_CLOCK).ShowWindow(SW_SHOW);
    // Labels 792-796 are the server tab's captions and values.
    for (int id = 792; id <= 796; ++id)
        Label(id).ShowWindow(SW_HIDE);
    m_editHost.ShowWindow(SW_HIDE);
    m_address.ShowWindow(SW_HIDE);
    Invalidate();
}

void CSetupNtpDlg::ShowServerRows()
{
    Label(IDC_SYNC).SetText(m_model->SyncText());
    Label(IDC_SYNC).ShowWindow(SW_SHOW);
    // With sync off, only the sync row stays; the kind caption, server caption, kind value and
    // both editors are hidden.
    if (!m_model->SyncOn()) {
        for (int id : {793, 794, 796})
            Label(id).ShowWindow(SW_HIDE);
        m_editHost.ShowWindow(SW_HIDE);
        m_address.ShowWindow(SW_HIDE);
        return;
    }
    Label(IDC_KIND).SetText(m_model->KindText());
    for (int id = 793; id <= 796; ++id)
        Label(id).ShowWindow(SW_SHOW);
    ShowServerField();
}

void CSetupNtpDlg::ShowServerField()
{
    // SetWindowText raises EN_CHANGE; the flag keeps OnCommand from storing that text as the
    // operator's host name.
    m_bSetting = true;
    switch (m_model->Field()) {
    case NtpPageModel::ServerField::BuiltIn:
        m_address.ShowWindow(SW_HIDE);
        m_editHost.SetWindowText(m_model->BuiltInName());
        m_editHost.EnableWindow(false);
        m_editHost.ShowWindow(SW_SHOW);
        break;
    case NtpPageModel::ServerField::HostName:
        m_address.ShowWindow(SW_HIDE);
        m_editHost.SetWindowText(m_model->HostName());
        m_editHost.EnableWindow(true);
        m_editHost.ShowWindow(SW_SHOW);
        m_editHost.SetFocus();
        break;
    case NtpPageModel::ServerField::Address:
        m_editHost.ShowWindow(SW_HIDE);
        m_address.SetAddress(m_model->Address());
        m_address.ShowWindow(SW_SHOW);
        m_address.SetFocus();
        break;
    // With no server, the cleared edit is hidden and the address control is shown in its place.
    case NtpPageModel::ServerField::Empty:
        m_editHost.SetWindowText(QString());
        m_editHost.EnableWindow(false);
        m_editHost.ShowWindow(SW_HIDE);
        m_address.ShowWindow(SW_SHOW);
        break;
    }
    m_bSetting = false;
}

void CSetupNtpDlg::OnCommand(int id, int code)
{
    // Typing in the host edit and changing a field of the address control go straight to the
    // model.
    if (id == IDC_HOST) {
        if (code == EN_CHANGE && !m_bSetting && m_model)
            m_model->SetHostName(m_editHost.GetWindowText());
        return;
    }
    if (id == IDC_ADDRESS) {
        if (code == IPN_FIELDCHANGED && m_model)
            m_model->SetAddress(m_address.GetAddress());
        return;
    }
    // A label's click and a button's share code 0: tell them by id.
    if (id == IDC_CITY || id == IDC_SYNC || id == IDC_KIND) {
        if (code == STN_CLICKED)
            Ask(Label(id), m_model->PopupFor(id == IDC_CITY   ? NtpPageModel::ROW_CITY
                                             : id == IDC_SYNC ? NtpPageModel::ROW_SYNC
                                                              : NtpPageModel::ROW_KIND));
        return;
    }
    if (code != BN_CLICKED)
        return;
    // The city tab opens only while synchronisation is on, even if its button was clicked.
    if (id == IDC_NTP_TAB)
        OnNtpTab();
    else if (id == IDC_CITY_TAB && m_model->SyncOn())
        OnCityTab();
}

void CSetupNtpDlg::ApplyListChoice(int row, int index)
{
    // A choice the model refuses changes nothing on screen.
    if (!m_model->ApplyListChoice(row, index))
        return;
    switch (row) {
    case NtpPageModel::ROW_CITY:
        Label(IDC_CITY).SetText(m_model->CityName(m_model->City()));
        SetCityTime();
        break;
    case NtpPageModel::ROW_SYNC:
        ShowServerRows();
        m_btnCity.Enable(m_model->SyncOn());
        break;
    case NtpPageModel::ROW_KIND:
        Label(IDC_KIND).SetText(m_model->KindText());
        ShowServerField();
        break;
    default:
        break;
    }
    Invalidate();
}

// ---------------------------------------------------------------------------
// The city clock

void CSetupNtpDlg::SetCityTime()
{
    // An answer for an earlier city is of no use now.
    ++m_nQuery;
    m_query.Forget();
    const int city = m_model->City();
    // City 0 or a city Compute cannot place stops the clock and clears its text.
    const auto c = city > 0 ? citytime::Compute(city, m_env.utcNow(), Host(), m_model->MoreCities()) : std::nullopt;
    if (!c) {
        m_bClock = false;
        Label(IDC_CLOCK).SetText(QString());
        return;
    }
    StartClock(*c);
    // The clock already runs on the PC's time; the query's answer comes back as WM_TIME_ANSWER
    // tagged with m_nQuery.
    m_query.Start(m_env.query, this, WM_TIME_ANSWER, m_nQuery);
}

void CSetupNtpDlg::StartClock(std::int64_t cityTime)
{
    m_bClock = true;
    // The tick base is taken with the city time, and the elapsed count restarts at 0.
    m_nCityBase = m_nCityNow = cityTime;
    m_nTickBase = m_env.tickMs();
    m_nLastElapsed = 0;
    ShowClock();
}

void CSetupNtpDlg::ShowClock()
{
    Label(IDC_CLOCK).SetText(QString::fromStdString(citytime::Format(m_nCityNow, Host().Byte(kDateFormat))));
}

void CSetupNtpDlg::OnClockTick()
{
    if (!m_bClock)
        return;
    // Whole seconds of the tick since the clock was set; the difference survives a wrap.
    const std::uint32_t elapsed = (m_env.tickMs() - m_nTickBase) / 1000;
    // Example: base tick 1000 and a current tick of 3500 give 2 s, so the city time becomes the
    // base plus 2. A later call still at 2 s redraws nothing.
    if (elapsed <= m_nLastElapsed)
        return;
    m_nLastElapsed = elapsed;
    m_nCityNow = m_nCityBase + elapsed;
    ShowClock();
}

void CSetupNtpDlg::OnTimer(unsigned id)
{
    if (id == TIMER_CLOCK)
        OnClockTick();
    else
        CSystemSetupPage::OnTimer(id);
}

LRESULT CSetupNtpDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_TIME_ANSWER) {
        // wParam carries the query number and lParam the server's time or an error code from
        // TIME_QUERY_BAD_REPLY to TIME_QUERY_NO_HOST. An answer to an older query or to a stopped
        // clock is dropped.
        const std::int32_t t = std::int32_t(l);
        // A failed query keeps the clock on the PC's time.
        if (std::uintptr_t(w) == m_nQuery && m_bClock && (t < TIME_QUERY_BAD_REPLY || t > TIME_QUERY_NO_HOST))
            if (const auto c = citytime::Compute(m_model->City(), t, Host(), m_model->MoreCities()))
                StartClock(*c);
        return 0;
    }
    return CSystemSetupPage::OnMessage(msg, w, l);
}

// ---------------------------------------------------------------------------
// Background

bool CSetupNtpDlg::OnEraseBkgnd(Dc& dc)
{
    // Before SetupControls there is no model, so the base class paints.
    if (!m_model)
        return CSystemSetupPage::OnEraseBkgnd(dc);
    if (m_nTab == 0) {
        m_skin.DrawSkinBitmap(&dc, m_model->SyncOn() ? &m_bmpOn : &m_bmpOff, 0, 0, kWidth, kHeight, true, 0);
        return true;
    }
    m_skin.DrawSkinBitmap(&dc, &m_bmpCityBack, 0, 0, kWidth, kHeight, true, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpMap, NtpPageModel::kMapLeft, NtpPageModel::kMapTop, NtpPageModel::kMapRight,
                          NtpPageModel::kMapBottom, true, 0);
    // The selected city's strip is loaded on each paint and drawn over the map's full height,
    // between its own left and right.
    if (const auto strip = m_model->StripOf(m_model->City())) {
        m_bmpStrip.LoadBitmap(strip->bitmap);
        m_skin.DrawSkinBitmap(&dc, &m_bmpStrip, strip->left, NtpPageModel::kMapTop, strip->right,
                              NtpPageModel::kMapBottom, true, 0);
    }
    return true;
}
