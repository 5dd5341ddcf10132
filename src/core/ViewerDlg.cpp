/*
 * Builds and runs the viewer's main window: a fixed-size skinned dialog whose controls come from a
 * built-in template, are bound to members, and are then given bitmaps, places and tooltips.
 * Start-up runs OnInitDialog, then StartServices. StartServices loads the decoder and resource
 * libraries, takes over the mixer and screen saver, creates the controls and the display window,
 * reads the settings, and posts a message that finishes start-up once the queue reaches it.
 * Connect, disconnect and Quit create and destroy the network client. StopAll ends local playback,
 * the savers, the client and the display in that order, and Shutdown restores what StartServices
 * changed, once. Pointers that worker threads read (the display, the storage location) are changed
 * under their mutexes, and work from other threads reaches the window through posted calls.
 */
#include "core/ViewerDlg.h"

#include "core/FaultReports.h"
#include "media/EventLog.h"
#include "media/TimeHelpers.h"
#include "core/MediaAdapters.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "platform/AudioOut.h"
#include "platform/BlockedPress.h"
#include "platform/Paths.h"
#include "platform/PostCall.h"
#include "platform/Resources.h"
#include "platform/ScreenSaver.h"
#include "tools/ConnectDlg.h"
#include "video/ChannelDecoder.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QStorageInfo>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Style of every button in the template: drawn by its owner (the image buttons) and reachable with
// Tab.
constexpr unsigned kBtn = platform::BS_OWNERDRAW | platform::WS_TABSTOP;

// The top bar's line while a connection is being tried, followed by ADDRESS:PORT.
constexpr unsigned IDS_CONNECTING_TO = 40140;
// Colour of the two connecting-status lines drawn by PaintConnectStatus.
constexpr platform::COLORREF kConnectStatusColour = platform::RGB(0xE4, 0xE7, 0xEB);

// Template 103: every control at its place, in the order of the members.
platform::DialogTemplate MakeTemplate()
{
    platform::DialogTemplate t{CViewerDlg::IDD, CViewerDlg::kWidth, CViewerDlg::kHeight, platform::WS_POPUP, "", {}};
    static const char* const kChannelText[16] = {"1", "2", "3", "4", "5", "6", "7", "8",
                                                 "9", "10", "11", "12", "13", "14", "15", "16"};
    // Channel buttons get ids 300 to 315 down the left edge, 34 units apart: channel i sits at y =
    // 73 + 34 i, so the sixteenth is at 583.
    for (int i = 0; i < 16; ++i)
        t.controls.push_back({300 + i, ControlKind::Button, 22, 73 + 34 * i, 30, 34, kBtn, kChannelText[i]});
    // Nine layout buttons, ids 320 to 328, in a right-hand column with the same spacing as the
    // channel buttons.
    static const char* const kLayoutText[9] = {"1", "4", "6", "7", "8", "9", "10", "13", "16"};
    for (int i = 0; i < 9; ++i)
        t.controls.push_back({320 + i, ControlKind::Button, 872, 73 + 34 * i, 34, 34, kBtn, kLayoutText[i]});
    // Seven playback buttons along the bottom, ids 340 to 346; the x and width tables place each
    // one, and the first and last are wider than the middle five.
    static const int kPlayX[7] = {264, 340, 390, 440, 490, 540, 590};
    static const int kPlayW[7] = {76, 50, 50, 50, 50, 50, 73};
    static const char* const kPlayText[7] = {"1", "2", "3", "4", "5", "6", "7"};
    for (int i = 0; i < 7; ++i)
        t.controls.push_back({340 + i, ControlKind::Button, kPlayX[i], 649, kPlayW[i], 32, kBtn, kPlayText[i]});
    // Single buttons; a true last argument creates the control hidden, as SelAudio and Mike are
    // until something shows them.
    auto btn = [&](int id, int x, int y, int cx, int cy, const char* text, bool hidden = false) {
        t.controls.push_back({id, ControlKind::Button, x, y, cx, cy, kBtn, text, hidden});
    };
    btn(355, 238, 25, 37, 32, "Pan");
    btn(356, 275, 25, 37, 32, "Zoom");
    btn(360, 53, 25, 37, 32, "Connect");
    btn(361, 90, 25, 37, 32, "RSearch");
    btn(362, 127, 25, 37, 32, "RSetup");
    btn(363, 164, 25, 37, 32, "LSearch");
    btn(364, 201, 25, 37, 32, "LSetup");
    btn(365, 386, 25, 37, 32, "Quit");
    btn(370, 872, 447, 34, 34, "OSD");
    btn(371, 872, 481, 34, 34, "Arrange");
    btn(366, 712, 638, 28, 29, "Sound");
    btn(368, 822, 637, 28, 29, "SelAudio", true);
    btn(376, 857, 637, 28, 29, "Mike", true);
    btn(377, 870, 34, 18, 17, "Min");
    // Both sliders are static controls that send notifications; DoDataExchange later binds them to
    // the slider members.
    t.controls.push_back({421, ControlKind::Static, 747, 647, 69, 16, platform::SS_NOTIFY, "Slider2"});
    t.controls.push_back({420, ControlKind::Static, 260, 632, 252, 8, platform::SS_NOTIFY, "Slider1"});
    btn(372, 872, 515, 34, 34, "Save");
    btn(373, 872, 549, 34, 34, "Load");
    btn(378, 872, 583, 34, 34, "Audio");
    btn(369, 872, 413, 34, 34, "Live");
    btn(374, 312, 25, 37, 32, "FirmUp");
    btn(329, 872, 379, 34, 34, "Full");
    btn(367, 662, 24, 32, 32, "VerInfo");
    btn(1072, 349, 25, 37, 32, "Reboot");
    return t;
}

const platform::DialogTemplate& ViewerTemplate()
{
    // Built once on first use. The initialiser of registered runs RegisterDialogTemplate once as
    // well, and C++ guarantees both happen once even when first calls arrive concurrently.
    static const platform::DialogTemplate t = MakeTemplate();
    static const bool registered = (platform::RegisterDialogTemplate(&t), true);
    (void)registered;
    return t;
}

// Fills a fixed char field of the connection: the whole field is zeroed and at most size - 1 bytes
// are copied, so the text always ends in a zero. A 40-byte host in a 32-byte field keeps its first
// 31 bytes.
void CopyField(char* dst, std::size_t size, const std::string& src)
{
    std::memset(dst, 0, size);
    std::memcpy(dst, src.data(), std::min(size - 1, src.size()));
}

void WipeString(std::string& s)
{
    // Writes go through a volatile pointer, so the compiler cannot drop the zeroing of a string
    // that is cleared right after; the bytes are overwritten before clear() resets the length.
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

} // namespace

// ---------------------------------------------------------------------------
// System facts

bool IsPortableFolder(const QString& folder)
{
    // Decides whether a folder lies on a network mount or a removable disk; a folder whose file
    // system cannot be queried yields false.
    QStorageInfo info(folder);
    if (!info.isValid())
        return false;
    const QByteArray fs = info.fileSystemType().toLower();
    // File-system types treated as network mounts, compared with the lowercased type name.
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
    for (const char* n : kNetwork)
        if (fs == n)
            return true;
    // A block device: removable when the kernel says so for it or its disk.
    QString dev = QFileInfo(QString::fromLocal8Bit(info.device())).canonicalFilePath();
    // Only a device node under /dev can be asked about. A device that does not resolve there
    // (canonicalFilePath gives an empty string for a path that does not exist) counts as fixed.
    if (!dev.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = QFileInfo(dev).fileName();
    // The partition's own entry is tried first, then the entry above it, which for a partition
    // such as sdb1 is its disk sdb. The first file that opens decides, and "1" means removable.
    for (const QString& p : {QStringLiteral("/sys/class/block/%1/removable").arg(name),
                             QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

unsigned UserLanguageId()
{
    return LanguageIdOfLocale(QLocale::system());
}

unsigned LanguageIdOfLocale(const QLocale& loc)
{
    struct Entry {
        QLocale::Language lang;
        QLocale::Territory territory; // AnyTerritory: any
        unsigned id;
    };
    // Scanned in order and the first match wins, so an entry for a specific territory must stay
    // ahead of its language's AnyTerritory entry. fr_CA gives 3084, fr_BE falls through to 1036,
    // and en_AU reaches the last English entry, 1033.
    static const Entry kTable[] = {
        {QLocale::Chinese, QLocale::Taiwan, 1028},       {QLocale::Chinese, QLocale::China, 2052},
        {QLocale::Hungarian, QLocale::AnyTerritory, 1038}, {QLocale::Japanese, QLocale::AnyTerritory, 1041},
        {QLocale::Korean, QLocale::AnyTerritory, 1042},  {QLocale::Polish, QLocale::AnyTerritory, 1045},
        {QLocale::French, QLocale::Canada, 3084},        {QLocale::French, QLocale::AnyTerritory, 1036},
        {QLocale::English, QLocale::SouthAfrica, 7177},  {QLocale::English, QLocale::UnitedStates, 1033},
        {QLocale::English, QLocale::UnitedKingdom, 2057}, {QLocale::English, QLocale::Canada, 4105},
        {QLocale::English, QLocale::Zimbabwe, 12297},    {QLocale::English, QLocale::Philippines, 13321},
        {QLocale::Spanish, QLocale::Panama, 6154},       {QLocale::German, QLocale::AnyTerritory, 1031},
        {QLocale::English, QLocale::AnyTerritory, 1033},
    };
    for (const Entry& e : kTable)
        if (loc.language() == e.lang && (e.territory == QLocale::AnyTerritory || loc.territory() == e.territory))
            return e.id;
    return 0x0800; // the system default language id: neither of the special lists
}

// ---------------------------------------------------------------------------
// Construction

CViewerDlg::CViewerDlg(QWidget* parent, ViewerEnvironment env)
    : platform::Dialog(&ViewerTemplate(), parent), m_env(std::move(env))
{
    // The window icon: its magenta background is transparent.
    platform::Bitmap icon;
    // Pixels of exactly 0xFF00FF (alpha ignored) become 0, which is fully transparent in ARGB32.
    // If bitmap 101 cannot be loaded the icon stays empty, and OnPaint then draws nothing while
    // minimised.
    if (icon.LoadBitmap(101)) {
        QImage img = icon.Image().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0xFF00FF)
                    img.setPixel(x, y, 0);
        m_hIcon = QIcon(QPixmap::fromImage(img));
    }
    // Pointers are reset and the customisation is loaded before any message arrives. The state
    // handler below feeds m_bAppActive, which OnAlarmNotice reads so that it leaves an active
    // application alone.
    InitDefaults();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { m_bAppActive = (s == Qt::ApplicationActive) ? 1 : 0; });
}

CViewerDlg::~CViewerDlg()
{
    // Whatever way the window goes, its workers go first.
    SetDisplayAreaProvider(nullptr);
    // When OnDestroy has already run StopAll, this call finds nothing left to stop, since each
    // step checks and clears its pointer; Shutdown likewise returns at once after its first run.
    StopAll();
    Shutdown();
    FreeLocalPlaylist();
}

void CViewerDlg::InitDefaults()
{
    // All owned windows and workers start null; every later create and destroy path tests these
    // pointers.
    m_pDisplayDlg = nullptr;
    m_pNetClient = nullptr;
    m_pLocalPlay = nullptr;
    m_pClock = nullptr;
    m_pMessageDlg = nullptr;
    m_pLocalSearchDlg = nullptr;
    m_pLocalSetupDlg = nullptr;
    m_pOpenDlg = nullptr;
    m_pImageViewDlg = nullptr;
    m_pPasswordDlg = nullptr;
    m_pBookmarkBar = nullptr;
    m_settings.DrawMode = 0;
    m_settings.DateFormat = 0;
    m_settings.SaveFormat = 0;
    std::memset(m_settings.Deinterlace, 0, sizeof m_settings.Deinterlace);
    for (int i = 0; i < kCameraNameCount; ++i) {
        m_settings.CameraName[i].clear();
        std::memset(m_settings.CameraNameText[i], 0, kCameraNameTextSize);
    }

    Customisation c; // "H264", "H264", "YYYY-MM-DD", "YUV", pass save on
    // A language id from the environment wins over the system locale; it only chooses the default
    // date format handed to LoadCustomisation.
    const unsigned lang = m_env.languageId ? m_env.languageId : UserLanguageId();
    // Empty folder overrides fall back to the working directory and to the platform's system
    // folder.
    const QString current = m_env.currentFolder.isEmpty() ? QDir::currentPath() : m_env.currentFolder;
    const QString system = m_env.systemFolder.isEmpty() ? platform::SystemFolder() : m_env.systemFolder;
    LoadCustomisation(c, current.toStdString(), system.toStdString(), DateFormatForLanguageId(lang));
    m_strTitle = c.title;
    m_strFolderName = c.folderName;
    m_strDateFormat = c.dateFormat;
    m_strDrawMode = c.drawMode;
    m_bPassSave = c.passSave ? 1 : 0;

    // Every window starts fully opaque and every audio buffer setting at 2 until LoadLocalSettings
    // reads the stored values.
    for (auto& o : m_settings.Opacity)
        o = 255;
    for (auto& a : m_settings.AudioBuf)
        a = 2;

    // The standard-time offset from UTC, measured at start and split into hours, minutes and
    // seconds.
    const UtcOffset off = MeasureStandardUtcOffset(std::time(nullptr));
    m_nUtcOffsetH = off.h;
    m_nUtcOffsetM = off.m;
    m_nUtcOffsetS = off.s;
    // Makes the first background erase build the window's shaped region.
    m_bRegionPending = 1;
}

// Binds each template control to its member; the ids must stay the ones MakeTemplate gives, so the
// two change together.
void CViewerDlg::DoDataExchange()
{
    for (int i = 0; i < 16; ++i)
        SubclassDlgItem(IDC_CH1 + i, &m_btnChannel[i]);
    for (int i = 0; i < 9; ++i)
        SubclassDlgItem(IDC_LAYOUT1 + i, &m_btnLayout[i]);
    for (int i = 0; i < 7; ++i)
        SubclassDlgItem(IDC_PLAY_FIRST + i, &m_btnPlay[i]);
    SubclassDlgItem(IDC_PAN, &m_btnPan);
    SubclassDlgItem(IDC_ZOOM, &m_btnZoom);
    SubclassDlgItem(IDC_CONNECT, &m_btnConnect);
    SubclassDlgItem(IDC_RSEARCH, &m_btnRSearch);
    SubclassDlgItem(IDC_RSETUP, &m_btnRSetup);
    SubclassDlgItem(IDC_LSEARCH, &m_btnLSearch);
    SubclassDlgItem(IDC_LSETUP, &m_btnLSetup);
    SubclassDlgItem(IDC_QUIT, &m_btnQuit);
    SubclassDlgItem(IDC_OSD, &m_btnOsd);
    SubclassDlgItem(IDC_ARRANGE, &m_btnArrange);
    SubclassDlgItem(IDC_SOUND, &m_btnSound);
    SubclassDlgItem(IDC_SELAUDIO, &m_btnSelAudio);
    SubclassDlgItem(IDC_MIKE, &m_btnMike);
    SubclassDlgItem(IDC_MIN, &m_btnMin);
    SubclassDlgItem(IDC_SLIDER_VOLUME, &m_sliderVolume);
    SubclassDlgItem(IDC_SLIDER_SEEK, &m_sliderSeek);
    SubclassDlgItem(IDC_SAVE, &m_btnSave);
    SubclassDlgItem(IDC_LOAD, &m_btnLoad);
    SubclassDlgItem(IDC_AUDIO, &m_btnAudio);
    SubclassDlgItem(IDC_LIVE, &m_btnLive);
    SubclassDlgItem(IDC_FIRMUP, &m_btnFirmUp);
    SubclassDlgItem(IDC_FULL, &m_btnFull);
    SubclassDlgItem(IDC_VERINFO, &m_btnVerInfo);
    SubclassDlgItem(IDC_REBOOT, &m_btnReboot);
}

// Maps a control id back to its member for PlaceButton. Channel ids 300–315 give m_btnChannel[id -
// 300], and layout ids 320–328 and playback ids 340–346 map the same way; any id not listed yields
// nullptr, which PlaceButton skips.
CImageButton* CViewerDlg::Button(int id)
{
    if (id >= 300 && id <= 315)
        return &m_btnChannel[id - 300];
    if (id >= 320 && id <= 328)
        return &m_btnLayout[id - 320];
    if (id >= 340 && id <= 346)
        return &m_btnPlay[id - 340];
    switch (id) {
    case IDC_PAN: return &m_btnPan;
    case IDC_ZOOM: return &m_btnZoom;
    case IDC_CONNECT: return &m_btnConnect;
    case IDC_RSEARCH: return &m_btnRSearch;
    case IDC_RSETUP: return &m_btnRSetup;
    case IDC_LSEARCH: return &m_btnLSearch;
    case IDC_LSETUP: return &m_btnLSetup;
    case IDC_QUIT: return &m_btnQuit;
    case IDC_OSD: return &m_btnOsd;
    case IDC_ARRANGE: return &m_btnArrange;
    case IDC_SOUND: return &m_btnSound;
    case IDC_SELAUDIO: return &m_btnSelAudio;
    case IDC_MIKE: return &m_btnMike;
    case IDC_MIN: return &m_btnMin;
    case IDC_SAVE: return &m_btnSave;
    case IDC_LOAD: return &m_btnLoad;
    case IDC_AUDIO: return &m_btnAudio;
    case IDC_LIVE: return &m_btnLive;
    case IDC_FIRMUP: return &m_btnFirmUp;
    case IDC_FULL: return &m_btnFull;
    case IDC_VERINFO: return &m_btnVerInfo;
    case IDC_REBOOT: return &m_btnReboot;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Start-up

bool CViewerDlg::OnInitDialog()
{
    platform::Dialog::OnInitDialog();
    setWindowIcon(m_hIcon);

    // A portable flag of 0 or 1 from the environment overrides detection; a negative one asks
    // IsPortableFolder about the program's own folder.
    if (m_env.portable >= 0)
        m_bPortable = m_env.portable ? 1 : 0;
    else
        m_bPortable = IsPortableFolder(platform::ProgramFolder()) ? 1 : 0;

    // Hidden while the services load, so the window appears only once it has its size, place and
    // controls.
    ShowWindow(platform::SW_HIDE);
    StartServices();

    resize(kWidth, kHeight);
    CenterWindow();
    // Enter, Escape and Alt+F4 never end the main window; only Quit does.
    SetKeyFilter(true);
    // Dragged by any point of its background, never by its controls.
    SetDragRect(platform::Rect(0, 0, kWidth, kHeight));
    ShowWindow(platform::SW_SHOW);

    // The minimise button is placed here, apart from the other tool buttons.
    m_btnMin.SetBitmap(1573);
    m_btnMin.MoveWindow(870, 34, 18, 17);
    m_tip.AddWindowTool(&m_btnMin, LPSTR_TEXTCALLBACK);

    // Opens the connect dialog at once; in portable mode OnConnect returns without showing it.
    OnConnect();
    return false;
}

void CViewerDlg::StartServices()
{
    // Marks that Shutdown has something to undo; without this flag Shutdown returns at once.
    m_bServicesStarted = true;
    platform::ScreenSaver::SetActive(false);
    m_bScreenSaverOff = true;

    const QString decoderName =
        m_env.decoderLibrary.isEmpty() ? QString::fromLatin1(DecoderLibrary::kDefaultName) : m_env.decoderLibrary;
    // A decoder library that fails to load is only reported on stderr; start-up goes on without
    // it.
    if (!m_hH264Dll.Load(decoderName.toLocal8Bit().constData()))
        std::fprintf(stderr, "kelm-viewer: decoder library %s not loaded\n", decoderName.toLocal8Bit().constData());
    auto& res = platform::Resources::Instance();
    const QString resPath = m_env.resourceFile.isEmpty() ? platform::Resources::DefaultPath() : m_env.resourceFile;
    // An already open resource library is reused when no file was named; a named file is always
    // opened.
    m_hResDll = res.IsOpen() && m_env.resourceFile.isEmpty() ? true : res.Open(resPath);
    if (!m_hResDll)
        std::fprintf(stderr, "kelm-viewer: resource library %s not loaded\n", resPath.toLocal8Bit().constData());

    m_pMixer = std::make_unique<platform::Mixer>();
    const long vol = m_pMixer->GetVolume();
    m_nSavedVolume = vol < 0 ? -1 : std::int32_t(vol); // -1: unknown, left alone at the end
    // Shutdown restores the mute state found at start; while the program runs, the speaker starts
    // unmuted.
    m_bSavedMute = m_pMixer->GetMute() ? 1 : 0;
    m_pMixer->SetMute(false);
    m_bMuted = 0;
    m_bAudioSuspended = false;

    // InitDisplayAndSettings sets the states of the layout, Live and remote buttons, so the
    // controls must exist first.
    LoadSkin();
    CreateControls();
    InitDisplayAndSettings();
    // The sound device is a setting, so it is looked for once they are read.
    m_bAudioDevice = platform::AudioOut::IsDeviceAvailable(GetAudioDevice()) ? 1 : 0;
    if (!m_bAudioDevice)
        platform::ReportNoAudioOnce(GetAudioDevice());

    WriteEventLog(EVENTLOG_PROGRAM, 1, nullptr, nullptr);

    SetWindowText(QString::fromStdString(m_strTitle));
    setWindowTitle(QString::fromStdString(m_strTitle));
    // Posted, so OnStartupDone runs only after OnInitDialog has returned and the window is shown.
    PostMessage(WM_STARTUP_DONE, 0, 0);
}

void CViewerDlg::LoadSkin()
{
    // Nine skin bitmaps, 1500 to 1508, for the 3×3 rectangles below; bitmap 1504 is loaded again
    // as the centre picture.
    for (int i = 0; i < 9; ++i)
        m_bmpSkin[i].LoadBitmap(1500 + i);
    m_bmpCentre.LoadBitmap(1504);
    m_bmpSeekBack.LoadBitmap(1584);
    const QString current = m_env.currentFolder.isEmpty() ? QDir::currentPath() : m_env.currentFolder;
    // A missing LogoD.bmp in the current folder leaves the logo null, and DrawBackground then
    // draws none.
    if (!m_bmpLogo.LoadFile(current + QStringLiteral("/LogoD.bmp")))
        m_bmpLogo.DeleteObject();
    // A 3×3 grid covering x 0–928 and y 0–698: fixed-size corners, with edges and a centre between
    // them; the middle cell matches m_rcCentre.
    static const platform::Rect kSkin[9] = {
        {0, 0, 86, 58},    {86, 0, 841, 58},    {841, 0, 928, 58},
        {0, 58, 86, 626},  {86, 58, 841, 626},  {841, 58, 928, 626},
        {0, 626, 86, 698}, {86, 626, 841, 698}, {841, 626, 928, 698},
    };
    for (int i = 0; i < 9; ++i)
        m_rcSkin[i] = kSkin[i];
    m_rcCentre = platform::Rect(86, 58, 841, 626);
    m_rcLogo = platform::Rect(710, 23, 849, 57);
}

void CViewerDlg::PlaceButton(const ControlPlace& p)
{
    CImageButton* b = Button(p.id);
    if (!b)
        return;
    b->SetBitmap(p.bitmap);
    b->MoveWindow(p.x, p.y, p.cx, p.cy);
    // LPSTR_TEXTCALLBACK makes the tooltip ask for its text each time, through WM_NOTIFY and
    // TipText, so each text follows the current state.
    m_tip.AddWindowTool(b, LPSTR_TEXTCALLBACK);
}

void CViewerDlg::PlaceChannelButtons()
{
    for (int i = 0; i < 16; ++i) {
        PlaceButton({IDC_CH1 + i, 22, 73 + 34 * i, 30, 34, unsigned(1520 + i)});
        // Slots 0–15 of m_pButtons hold the channel buttons, 16–24 the layout buttons and 25–31
        // the playback buttons.
        m_pButtons[i] = &m_btnChannel[i];
    }
}

void CViewerDlg::PlaceLayoutButtons()
{
    for (int i = 0; i < 9; ++i) {
        PlaceButton({IDC_LAYOUT1 + i, 872, 73 + 34 * i, 34, 34, unsigned(1510 + i)});
        m_pButtons[16 + i] = &m_btnLayout[i];
    }
    PlaceButton({IDC_FULL, 872, 379, 34, 34, 1538});
}

void CViewerDlg::PlacePlaybackControls()
{
    static const ControlPlace kPlay[7] = {
        {340, 264, 649, 76, 32, 1550}, {341, 340, 649, 50, 32, 1551}, {342, 390, 649, 50, 32, 1552},
        {343, 440, 649, 50, 32, 1553}, {344, 490, 649, 50, 32, 1554}, {345, 540, 649, 50, 32, 1555},
        {346, 590, 649, 73, 32, 1556},
    };
    for (int i = 0; i < 7; ++i) {
        PlaceButton(kPlay[i]);
        m_pButtons[25 + i] = &m_btnPlay[i];
        // Every playback button starts disabled except the one with IDC_RECORD.
        if (kPlay[i].id != IDC_RECORD)
            m_btnPlay[i].Enable(false);
    }
    // Seek slider: opaque channel, thumb keyed on its own corner pixel.
    m_sliderSeek.SetChannelBitmaps(1581, 1580, false);
    m_sliderSeek.SetThumbBitmaps(1582, 1583, true, kSliderKeyFromPixel, 0, 0);
    m_sliderSeek.EnableFocusRect(true);
    // A 0–100 range with the thumb in the middle until playback sets a position.
    m_sliderSeek.SetRange(0, 100);
    m_sliderSeek.SetPos(50);
    m_sliderSeek.SetMargins(0, 0, 0, 0);
    m_sliderSeek.MoveWindow(260, 632, 252, 8);
}

void CViewerDlg::PlacePtzButtons()
{
    PlaceButton({IDC_PAN, 238, 25, 37, 32, 1564});
    PlaceButton({IDC_ZOOM, 275, 25, 37, 32, 1565});
}

void CViewerDlg::PlaceToolButtons()
{
    static const ControlPlace kTools[] = {
        {IDC_CONNECT, 53, 25, 37, 32, 1624}, {IDC_RSEARCH, 90, 25, 37, 32, 1620},
        {IDC_RSETUP, 127, 25, 37, 32, 1621}, {IDC_LSEARCH, 164, 25, 37, 32, 1622},
        {IDC_LSETUP, 201, 25, 37, 32, 1623}, {IDC_LIVE, 872, 413, 34, 34, 1541},
        {IDC_OSD, 872, 447, 34, 34, 1542},   {IDC_ARRANGE, 872, 481, 34, 34, 1543},
        {IDC_SAVE, 872, 515, 34, 34, 1544},  {IDC_LOAD, 872, 549, 34, 34, 1545},
        {IDC_AUDIO, 872, 583, 34, 34, 1546}, {IDC_SOUND, 712, 638, 28, 29, 1570},
    };
    for (const ControlPlace& p : kTools)
        PlaceButton(p);
    // Remote search and setup start in state 0; InitDisplayAndSettings and DoDisconnect reset them
    // to it as well.
    m_btnRSearch.SetState(0);
    m_btnRSetup.SetState(0);

    m_sliderVolume.SetChannelBitmaps(1575, 1574, false);
    m_sliderVolume.EnableFocusRect(true);
    // The volume slider uses the mixer's 0–65535 scale; 40000 matches the volume CreateControls
    // gives the mixer.
    m_sliderVolume.SetRange(0, 65535);
    m_sliderVolume.SetPos(40000);
    m_sliderVolume.SetMargins(0, 0, 0, 0);
    m_sliderVolume.MoveWindow(747, 647, 69, 16);
    m_tip.AddWindowTool(&m_sliderVolume, LPSTR_TEXTCALLBACK);

    PlaceButton({IDC_SELAUDIO, 822, 637, 28, 29, 1571});
    // Audio selection and the microphone stay hidden, as in the template, until something shows
    // them.
    m_btnSelAudio.Show(false);
    PlaceButton({IDC_MIKE, 857, 637, 28, 29, 1572});
    m_btnMike.Show(false);
    PlaceButton({IDC_FIRMUP, 312, 25, 37, 32, 1566});
    PlaceButton({IDC_REBOOT, 349, 25, 37, 32, 2351});
    PlaceButton({IDC_QUIT, 386, 25, 37, 32, 1569});
    PlaceButton({IDC_VERINFO, 662, 24, 32, 32, 1596});
}

void CViewerDlg::CreateControls()
{
    PlaceChannelButtons();
    PlaceLayoutButtons();
    PlacePlaybackControls();
    PlacePtzButtons();
    PlaceToolButtons();
    // Every start sets the speaker to the same volume.
    m_nVolume = 40000;
    // With no mixer the slider still reads 40000, but nothing else changes.
    if (m_pMixer)
        m_pMixer->SetVolume(40000);
}

void CViewerDlg::InitDisplayAndSettings()
{
    // A display window that already exists only gets the focus; the first call creates it.
    if (m_pDisplayDlg)
        m_pDisplayDlg->SetFocus();
    else
        CreateDisplayWindow();
    PlaceDisplayWindow();
    InstallDisplayArea();

    // At most four monitors are kept, in the order EnumMonitors gives them; OnFullScreen picks
    // among them by index.
    m_nMonitors = 0;
    m_monitors = {};
    for (const platform::MonitorInfo& m : platform::EnumMonitors()) {
        if (m_nMonitors >= 4)
            break;
        m_monitors[std::size_t(m_nMonitors++)] = m;
    }
    m_pDisplayDlg->SetMonitors(std::vector<platform::MonitorInfo>(m_monitors.begin(), m_monitors.begin() + m_nMonitors));

    platform::SettingsStore* store = nullptr;
    // A storage object from the environment takes precedence over a file; an empty file name means
    // the store's default path.
    if (m_env.settingsStorage)
        m_store = std::make_unique<platform::SettingsStore>(m_env.settingsStorage);
    else
        m_store = std::make_unique<platform::SettingsStore>(
            m_env.settingsFile.isEmpty() ? platform::SettingsStore::DefaultFilePath() : m_env.settingsFile);
    store = m_store.get();
    Customisation c;
    c.title = m_strTitle;
    c.folderName = m_strFolderName;
    c.dateFormat = m_strDateFormat;
    c.drawMode = m_strDrawMode;
    // Defaults for missing settings come from the customisation read in InitDefaults; a home
    // folder from the environment replaces the default one.
    LocalSettingsDefaults defaults = DefaultsFromCustomisation(c);
    if (!m_env.homeDir.isEmpty())
        defaults.homeDir = m_env.homeDir.toStdString();
    LoadLocalSettings(*store, defaults, m_settings);
    // The draw mode read is also the mode in use; m_setupCopy is filled from these settings and
    // the portable flag.
    m_settings.DrawModeInUse = m_settings.DrawMode;
    FillLocalSetupCopy(m_settings, m_bPortable != 0, m_setupCopy);
    {
        // WriteEventLog copies m_location under the same lock, since any thread may write the log.
        std::lock_guard<std::mutex> lock(m_locationLock);
        m_location = m_settings.Location;
    }
    PublishSharedSettings();

    // In portable mode no Upgrade folder is created under the location.
    if (!m_bPortable)
        QDir().mkpath(platform::MapPath(QString::fromStdString(m_settings.Location) + QStringLiteral("\\Upgrade\\")));

    // Draw mode 0 turns direct drawing on and 1 turns it off; any other value leaves the display
    // window as it was created.
    if (m_settings.DrawMode == 0)
        m_pDisplayDlg->SetDirectDrawMode(true);
    else if (m_settings.DrawMode == 1)
        m_pDisplayDlg->SetDirectDrawMode(false);

    // The start layout is selected, and the ninth layout button is lit to match it.
    m_pDisplayDlg->SelectLayout(14);
    m_btnLayout[8].SetState(1);

    m_btnLive.Enable(false);
    m_btnRSearch.SetState(0);
    m_btnRSetup.SetState(0);

    m_wVersion = platform::GetProgramVersion();

    // The clock display is created only once; Shutdown deletes it.
    if (!m_pClock)
        m_pClock = new CClockDisplay(static_cast<ClockHost*>(this), CLOCK_LIVE);

    // No saver runs yet: StartSnapshotSaver and OnSaveSweep treat a null slot as free.
    for (auto& p : m_pSaveThreads)
        p = nullptr;
    m_nAudioChannel = -1;
    ClearLocalResumeState();
    m_bAppActive = 0;
    m_nAudioBlock = 0;
}

void CViewerDlg::CreateDisplayWindow()
{
    // The two views wrap the window before it is created. The pointer is published last, under
    // m_displayLock, so the clock thread never reads a window still being set up.
    auto* display = new CDisplayDlg(this, this);
    m_pDisplayNetView = std::make_unique<CDisplayNetView>(*display);
    m_pDisplayLocalView = MakeDisplayLocalView(*display);
    display->Create(this);
    display->InitRendering(16);
    display->SetDisplayFont(13, platform::FW_BOLD, "Arial Bold");
    display->LoadIcons();
    display->LoadSubstitutePictures(m_env.currentFolder.isEmpty() ? QDir::currentPath() : m_env.currentFolder);
    std::lock_guard<std::mutex> lock(m_displayLock); // the clock thread reads the pointer
    m_pDisplayDlg = display;
}

void CViewerDlg::PlaceDisplayWindow()
{
    m_pDisplayDlg->SetLayoutRects(53, 72, 868, 620, 1, 0x969696);
    // A display window made anew (another drawing mode) gets the monitors too.
    m_pDisplayDlg->SetMonitors(std::vector<platform::MonitorInfo>(m_monitors.begin(), m_monitors.begin() + m_nMonitors));
}

void CViewerDlg::DestroyDisplayWindow()
{
    if (!m_pDisplayDlg)
        return;
    // The pointer is cleared under the lock first, so the clock thread stops reading it before the
    // views and the window are destroyed.
    CDisplayDlg* display = m_pDisplayDlg;
    {
        std::lock_guard<std::mutex> lock(m_displayLock);
        m_pDisplayDlg = nullptr;
    }
    m_pDisplayNetView.reset();
    m_pDisplayLocalView.reset();
    display->DestroyWindow();
    delete display;
}

void CViewerDlg::OnStartupDone()
{
    // A portable run, which never connects, opens the local search as soon as start-up is done.
    if (m_bPortable)
        OnLocalSearch();
}

// ---------------------------------------------------------------------------
// Drawing and shape

void CViewerDlg::DrawBackground(platform::Dc& dc)
{
    for (int i = 0; i < 9; ++i)
        m_skin.DrawSkinBitmap(&dc, &m_bmpSkin[i], m_rcSkin[i].left, m_rcSkin[i].top, m_rcSkin[i].right,
                              m_rcSkin[i].bottom, false, 0);
    m_skin.DrawSkinBitmap(&dc, &m_bmpCentre, m_rcCentre.left, m_rcCentre.top, m_rcCentre.right, m_rcCentre.bottom,
                          true, 0);
    if (!m_bmpLogo.IsNull())
        dc.BitBlt(m_rcLogo.left, m_rcLogo.top, m_rcLogo.Width(), m_rcLogo.Height(), m_bmpLogo, 0, 0,
                  platform::SRCCOPY);
    // The seek bar's background appears only while local playback or a remote playback runs.
    if (!m_bmpSeekBack.IsNull() && (m_pLocalPlay || (m_pNetClient && m_pNetClient->m_bRemotePlay)))
        dc.BitBlt(250, 630, 427, 14, m_bmpSeekBack, 0, 0, platform::SRCCOPY);
}

bool CViewerDlg::OnEraseBkgnd(platform::Dc& dc)
{
    DrawBackground(dc);
    // Every erase gives the region a chance to be built; UpdateWindowRegion returns at once after
    // it has succeeded.
    UpdateWindowRegion();
    return true;
}

void CViewerDlg::UpdateWindowRegion()
{
    // Runs only while pending: InitDefaults sets the flag, and it is cleared once a region is
    // applied.
    if (m_bRegionPending != 1)
        return;
    // What the background erase draws, read back pixel by pixel.
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        platform::Dc dc(&img);
        DrawBackground(dc);
    }
    const QRgb key = qRgb(int(platform::GetRValue(kRegionColour)), int(platform::GetGValue(kRegionColour)),
                          int(platform::GetBValue(kRegionColour)));
    QRegion cut;
    bool any = false;
    for (int y = 0; y < kHeight; ++y) {
        // Only the border band is scanned: rows above 51 or below 641, and columns left of 54 or
        // right of 868, so the display area is never cut.
        if (!(y < 51 || y > 641))
            continue;
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            if (!(x < 54 || x > 868))
                continue;
            // Each run of key-coloured pixels in a row becomes one rectangle 1 pixel high. Keyed
            // pixels at x = 0..5 on row 0 give QRect(0, 0, 6, 1), and the scan resumes after x =
            // 5. A run also stops where the border band ends.
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) {
                // Runs of matching pixels as one rectangle each.
                int end = x;
                while (end + 1 < kWidth && (end + 1 < 54 || end + 1 > 868)
                       && (line[end + 1] & 0xFFFFFF) == (key & 0xFFFFFF))
                    ++end;
                cut += QRect(x, y, end - x + 1, 1);
                any = true;
                x = end;
            }
        }
    }
    // When no keyed pixel is found (for instance with a skin that failed to load), the region
    // stays pending and the next erase tries again.
    if (!any)
        return;
    m_bRegionPending = 0;
    platform::Region whole, keep;
    whole.CreateRectRgn(0, 0, kWidth, kHeight);
    // XOR of the whole window with the keyed pixels removes those pixels from the window's shape.
    keep.CombineRgn(whole, platform::Region(cut), platform::RGN_XOR);
    SetWindowRgn(keep);
    Invalidate(true);
}

void CViewerDlg::OnPaint(platform::Dc& dc)
{
    // A minimised window paints only its icon, and only when it has one.
    if (isMinimized()) {
        if (!m_hIcon.isNull() && dc.Painter())
            m_hIcon.paint(dc.Painter(), rect());
        return;
    }
    PaintClocks(dc);
    PaintConnectStatus(dc);
}

QStringList CViewerDlg::ConnectStatusLines() const
{
    if (!m_bConnecting)
        return {};
    // The second line is the address and port that OnConnect stored.
    return {QString::fromStdString(LoadResString(IDS_CONNECTING_TO)), QString::fromStdString(m_strRecorderAddress)};
}

void CViewerDlg::SetConnecting(bool connecting)
{
    // Repaints only the status area, and only when the state actually changes.
    if (m_bConnecting == connecting)
        return;
    m_bConnecting = connecting;
    update(ConnectStatusRect().ToQRect());
}

void CViewerDlg::PaintConnectStatus(platform::Dc& dc)
{
    const QStringList lines = ConnectStatusLines();
    if (lines.isEmpty())
        return;
    platform::Font font;
    font.CreatePointFont(9, platform::FW_BOLD, QStringLiteral("Arial Bold"));
    const platform::Font* old = dc.SelectObject(&font);
    dc.SetBkMode(platform::TRANSPARENT);
    dc.SetTextColor(kConnectStatusColour);
    const platform::Rect area = ConnectStatusRect();
    // The two lines share the area, one in each half.
    const int middle = area.top + area.Height() / 2;
    constexpr unsigned kLine = platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE
                               | platform::DT_NOPREFIX | platform::DT_END_ELLIPSIS;
    dc.DrawText(lines[0], platform::Rect(area.left, area.top, area.right, middle), kLine);
    dc.DrawText(lines[1], platform::Rect(area.left, middle, area.right, area.bottom), kLine);
    dc.SelectObject(old);
}

// ---------------------------------------------------------------------------
// Messages and commands

platform::LRESULT CViewerDlg::OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l)
{
    switch (msg) {
    case WM_STARTUP_DONE:
        OnStartupDone();
        return 0;
    case WM_VIEWER_NOTIFY:
        return OnViewerNotify(w, l);
    case platform::WM_BLOCKED_PRESS: {
        // Quit pressed while a modal dialog holds the window: the firmware
        // upgrade says why it stays; any other dialog keeps it as before.
        const QPoint at(platform::LOWORD(std::uintptr_t(l)), platform::HIWORD(std::uintptr_t(l)));
        // lParam packs the press point, x in its low word and y in its high word, in window
        // coordinates; only a press inside the visible Quit button gets the upgrade notice.
        if (m_btnQuit.isVisible() && QRect(m_btnQuit.mapTo(this, QPoint(0, 0)), m_btnQuit.size()).contains(at))
            RefuseQuitWhileUpgrading();
        return 0;
    }
    case WM_ALARM_NOTICE:
        OnAlarmNotice();
        return 0;
    case WM_NOTIFY: {
        auto* ttt = reinterpret_cast<TOOLTIPTEXT*>(l);
        // Only tooltip text requests whose id field holds a window handle are answered; TipText is
        // then asked with the id in w.
        if (!ttt || ttt->hdr.code != TTN_NEEDTEXT || !(ttt->uFlags & TTF_IDISHWND))
            return 0;
        const QByteArray text = TipText(int(w)).toUtf8();
        // The field holds 79 bytes and the terminator; never cut a character in two.
        std::size_t n = std::min<std::size_t>(std::size_t(text.size()), sizeof ttt->szText - 1);
        // A UTF-8 continuation byte has the form 10xxxxxx, and while the byte just past the cut is
        // one, the cut moves back. With n = 79 and a three-byte character at bytes 78–80, n
        // becomes 78 and the whole character is left out.
        while (n > 0 && n < std::size_t(text.size()) && (static_cast<unsigned char>(text[qsizetype(n)]) & 0xC0) == 0x80)
            --n;
        std::memcpy(ttt->szText, text.constData(), n);
        ttt->szText[n] = 0;
        return 0;
    }
    case WM_PTZ_DIRECTION:
        OnPtzDirection(w, l);
        return 0;
    case WM_PTZ_KEYPAD:
        OnPtzKeypad(w, l);
        return 0;
    case WM_BOOKMARK_BAR:
        OnBookmarkBar(int(w));
        return 0;
    default: {
        platform::LRESULT result = 0;
        // Messages not handled above go to OnCommandMessage first, then to the dialog base.
        if (OnCommandMessage(msg, w, l, &result))
            return result;
        return platform::Dialog::OnMessage(msg, w, l);
    }
    }
}

void CViewerDlg::OnTimer(unsigned id)
{
    if (id == TIMER_LOGIN_TIMEOUT) {
        // One-shot: the timer is killed before anything else happens.
        KillTimer(id);
        // A connection that was answered, or is gone, is not ended by it.
        if (!m_pNetClient || m_pNetClient->m_bLoggedIn.load())
            return;
        // Shown once the connection is gone ("No response to hello!").
        PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(static_cast<platform::MessageTarget*>(this)),
                    MakeNotify(NOTIFY_CONNECT_FAILED, 4));
        // The notice was posted first, so it is handled after this disconnect has finished.
        DoDisconnect();
    } else if (id == TIMER_SAVE_SWEEP) {
        OnSaveSweep();
    } else if (id == TIMER_QUIET_CHECK) {
        OnQuietCheck();
    }
}

QString CViewerDlg::TipText(int id) const
{
    auto res = [](unsigned rid) { return platform::Resources::Instance().LoadString(rid); };
    // Channel buttons share one text followed by their number: id 300 gives 1 and id 315 gives 16.
    if (id >= 300 && id <= 315)
        return res(5009) + QStringLiteral(" %1").arg(id - 299);
    static const char* const kLayoutLiteral[7] = {"6", "7", "8", "9", "10", "13", "16"};
    // Layout ids 322 to 328 show their number as literal text; 320, 321 and 329 take their text
    // from resources.
    if (id >= 322 && id <= 328)
        return QString::fromLatin1(kLayoutLiteral[id - 322]);
    switch (id) {
    case 320: return res(5010);
    case 321: return res(5011);
    case 329: return res(5012);
    case 340: return res(5022);
    case 341: return res(5023);
    case 342: return res(5024);
    case 343: return res(5025);
    case 344:
        if (!m_pNetClient)
            return QString();
        // The text for id 344 follows the recording state; with no connection it has no tip.
        return res(m_pNetClient->m_bRecording ? 5882 : 5883);
    case 345: return res(5027);
    case 346: return res(5028);
    case IDC_PAN: return res(5005);
    case IDC_ZOOM: return res(5006);
    case IDC_CONNECT: return res(m_pNetClient && m_pNetClient->m_bLoggedIn ? 5830 : 5000);
    case IDC_RSEARCH: return res(5001);
    case IDC_RSETUP: return res(5002);
    case IDC_LSEARCH: return res(5003);
    case IDC_LSETUP: return res(5004);
    case IDC_FIRMUP: return res(5007);
    case IDC_REBOOT: return res(6020);
    case IDC_QUIT: return res(5008);
    case IDC_VERINFO: return res(5410);
    case IDC_MIN: return res(5029);
    case IDC_LIVE: return res(5013);
    case IDC_OSD: return res(5014);
    case IDC_ARRANGE: return res(5015);
    case IDC_SAVE: return res(5016);
    case IDC_LOAD: return res(5017);
    case IDC_AUDIO: return res(5030);
    case IDC_SOUND: return res(5018);
    case IDC_SLIDER_VOLUME: return res(5019);
    case IDC_SELAUDIO: return res(5020);
    case IDC_MIKE: return res(5021);
    default: return QString();
    }
}

void CViewerDlg::OnAlarmNotice()
{
    // A MaxAlarm of zero switches the raising off.
    if (m_settings.MaxAlarm == 0)
        return;
    // A minimised window is restored, and nothing else is done.
    if (isMinimized()) {
        showNormal();
        return;
    }
    // Any open dialog of this window, or the connection's firmware, search or setup window, leaves
    // the window where it is.
    if (m_pLocalSearchDlg || m_pLocalSetupDlg || m_pPasswordDlg || m_pOpenDlg || m_pMessageDlg)
        return;
    if (m_pNetClient
        && (m_pNetClient->GetWindowSlot(SLOT_FIRMWARE) || m_pNetClient->GetWindowSlot(SLOT_SEARCH)
            || m_pNetClient->GetWindowSlot(SLOT_SETUP)))
        return;
    // Full screen, or an application that is already active, needs no raise.
    if ((m_pDisplayDlg && m_pDisplayDlg->IsFullScreen()) || m_bAppActive)
        return;
    // To the front once, without staying on top.
    raise();
}

void CViewerDlg::OnVolume(int pos)
{
    m_sliderVolume.SetPos(pos);
    // The mixer gets the value the slider holds after SetPos.
    m_nVolume = m_sliderVolume.GetPos();
    if (m_pMixer)
        m_pMixer->SetVolume(unsigned(m_nVolume));
}

void CViewerDlg::OnSound()
{
    // Mute toggles: while muted the slider is disabled and the sound button shows state 4; the
    // next press undoes each step.
    if (!m_bMuted) {
        m_sliderVolume.EnableWindow(false);
        m_sliderVolume.Invalidate();
        m_btnSound.SetState(4);
        if (m_pMixer)
            m_pMixer->SetMute(true);
        m_bMuted = 1;
    } else {
        m_sliderVolume.EnableWindow(true);
        m_sliderVolume.Invalidate();
        m_btnSound.SetState(0);
        if (m_pMixer)
            m_pMixer->SetMute(false);
        m_bMuted = 0;
    }
}

void CViewerDlg::OnMinimize() { showMinimized(); }

void CViewerDlg::OnConnect()
{
    // A portable run never connects, and while a connection exists Connect acts as disconnect.
    if (m_bPortable)
        return;
    if (m_pNetClient) {
        DoDisconnect();
        return;
    }
    ConnectRequest req;
    // The environment may replace the connect dialog; either way IDOK means req holds the fields.
    const int result = m_env.connectDialog ? m_env.connectDialog(req) : RunConnectDlg(req);
    if (result == platform::IDOK) {
        NetTimeouts timeouts;
        // Timeouts from the environment apply only when positive; otherwise NetTimeouts keeps its
        // own values.
        if (m_env.loginTimeoutMs > 0)
            timeouts.nLoginMs = m_env.loginTimeoutMs;
        if (m_env.readTimeoutMs > 0)
            timeouts.nReadMs = m_env.readTimeoutMs;
        m_pNetClient = new CNetClient(this, this, timeouts);
        m_pNetClient->m_afterHelloSent = m_env.afterHelloSent;
        m_bUpgradeOutcomeOpen = false; // of an earlier connection
        m_bUpgradeOutcomeSaid = false;
        m_bSetupOutcomeOpen = false;
        // Each field is copied zero-filled and cut to its size, as CopyField does.
        CopyField(m_pNetClient->m_szHost, sizeof m_pNetClient->m_szHost, req.host);
        m_pNetClient->m_nPort = req.port;
        m_strRecorderAddress = req.host + ":" + std::to_string(req.port);
        CopyField(m_pNetClient->m_szUser, sizeof m_pNetClient->m_szUser, req.user);
        CopyField(m_pNetClient->m_szPassword, sizeof m_pNetClient->m_szPassword, req.password);
        CopyField(m_pNetClient->m_szDescription, sizeof m_pNetClient->m_szDescription, req.description);
        // The top bar shows the connecting lines until DoDisconnect clears them.
        SetConnecting(true);
        m_pNetClient->Connect();
        StartQuietCheck();
    }
    // The password copy is wiped whether the dialog was accepted or not.
    WipeString(req.password);
}

int CViewerDlg::RunConnectDlg(ConnectRequest& req)
{
    ConnectDlgEnv env;
    env.pStore = m_store.get();
    env.location = m_settings.Location;
    env.bPassSave = m_bPassSave != 0;
    env.nMessageOpacity = m_settings.Opacity[OPACITY_MESSAGE];
    CConnectDlg dlg(this, m_settings.Opacity[OPACITY_CONNECT], env);
    const int result = dlg.DoModal();
    if (result == platform::IDOK) {
        // Cut to the connection's fields on character boundaries.
        req.host = ToFieldText(dlg.GetAddress(), sizeof m_pNetClient->m_szHost - 1);
        req.port = dlg.GetPort();
        req.user = ToFieldText(dlg.GetID(), sizeof m_pNetClient->m_szUser - 1);
        req.password = ToFieldText(dlg.GetPassword(), sizeof m_pNetClient->m_szPassword - 1);
        req.description = ToFieldText(dlg.GetDescription(), sizeof m_pNetClient->m_szDescription - 1);
    }
    return result;
}

void CViewerDlg::DoDisconnect()
{
    KillTimer(TIMER_LOGIN_TIMEOUT); // the login ends with its connection
    StopQuietCheck();
    SetConnecting(false); // an attempt stopped or failed ends here too
    // A full-screen view ends with its connection.
    if (m_pDisplayDlg)
        m_pDisplayDlg->ExitFullScreen();
    // The member is cleared before delete, so code that runs while the client is torn down sees no
    // connection.
    if (m_pNetClient) {
        CNetClient* client = m_pNetClient;
        client->DestroyWindow();
        m_pNetClient = nullptr;
        delete client;
    }
    WipeSetupDb(); // the recorder's record (it holds passwords) goes with the connection
    // Neither a transfer nor a firmware dialog outlives its connection.
    OnTransferEnd();
    ReleaseFirmwareDialog();
    // The buttons return to their state without a connection.
    m_btnLive.Enable(false);
    m_btnRSearch.SetState(0);
    m_btnRSetup.SetState(0);
}

// ---------------------------------------------------------------------------
// Stop

void CViewerDlg::OnQuit()
{
    // During a firmware upgrade Quit only explains why the window stays.
    if (RefuseQuitWhileUpgrading())
        return;
    StopAll();
    EndDialog(platform::IDOK);
}

void CViewerDlg::StopAll()
{
    m_bStopping = true; // notices still arriving are not shown any more
    // Optional wait after each stop, taken from the environment; zero or less means no wait.
    const auto pause = [this] {
        if (m_env.stopPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_env.stopPauseMs));
    };
    // Local playback and the bookmark bar end first; after DestroyWindow the bar deletes itself
    // and clears its pointer through OnBookmarkBarGone.
    StopLocalPlayback();
    if (m_pBookmarkBar)
        m_pBookmarkBar->DestroyWindow();
    // The savers post to this window: they end before it does.
    StopSavers();
    StopQuietCheck();
    if (m_pNetClient) {
        CNetClient* client = m_pNetClient;
        // Only the streams that are running are stopped, each followed by the pause.
        if (client->m_bLive) {
            client->StopLive();
            pause();
        }
        if (client->m_bRemotePlay) {
            client->StopPlayback();
            pause();
        }
        if (client->m_bTransfer) {
            client->StopTransfer();
            pause();
        }
        // The orderly end stops the connection's threads and its decoders,
        // which draw into the display window: so before the display goes.
        client->DestroyWindow();
        m_pNetClient = nullptr;
        delete client;
    }
    OnTransferEnd();
    ReleaseFirmwareDialog();
    // The display goes last, after every worker that draws into it has ended.
    if (m_pDisplayDlg) {
        DestroyDisplayWindow();
        pause();
    }
}

void CViewerDlg::OnDestroy()
{
    // The window can be destroyed without Quit: its workers still go before
    // Shutdown unloads the decoder library they call into.
    StopAll();
    // Shutdown runs after the base destroy; a later destructor call finds it already done.
    platform::Dialog::OnDestroy();
    Shutdown();
}

void CViewerDlg::Shutdown()
{
    // Runs once, and only if StartServices ran, so a window that never started restores nothing.
    if (m_bShutDown || !m_bServicesStarted)
        return;
    m_bShutDown = true;
    if (m_pClock) {
        m_pClock->DestroyWindow();
        delete m_pClock;
        m_pClock = nullptr;
    }
    m_bmpLogo.DeleteObject();
    WriteEventLog(EVENTLOG_PROGRAM, 2, nullptr, nullptr);
    // The resource library stays open for the rest of the process (it is
    // shared by every window still being torn down); the decoder goes now
    // that no decoder is left.
    m_hH264Dll.Unload();
    if (m_pMixer) {
        // The starting volume is restored only when it was known; the mute state is always
        // restored.
        if (m_nSavedVolume >= 0)
            m_pMixer->SetVolume(unsigned(m_nSavedVolume));
        m_pMixer->SetMute(m_bSavedMute != 0);
        m_pMixer.reset();
    }
    if (m_bScreenSaverOff) {
        platform::ScreenSaver::SetActive(true);
        m_bScreenSaverOff = false;
    }
    ClearLocalResumeState();
}

void CViewerDlg::StopLocalPlayback()
{
    if (CLocalPlayThread* engine = m_pLocalPlay) {
        const auto pause = [this] {
            if (m_env.stopPauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_env.stopPauseMs));
        };
        // The engine's window goes before the engine is stopped, with the optional pause after
        // each step.
        engine->DestroyWindow();
        pause();
        engine->Stop();
        pause();
        // Its decoders have stopped: nothing reads the pointer any more.
        m_pLocalPlay = nullptr;
        delete engine;
    }
    // The playlist is freed even when no engine ran.
    FreeLocalPlaylist();
}

void CViewerDlg::FreeLocalPlaylist()
{
    m_playlist.Free();
}

// Clears the saved resume state; the result is always 0.
int CViewerDlg::ClearLocalResumeState()
{
    m_localResume.Clear();
    return 0;
}

// ---------------------------------------------------------------------------
// Services

std::string CViewerDlg::LoadResString(unsigned id)
{
    return platform::Resources::Instance().LoadString(id).toStdString();
}

void CViewerDlg::WriteEventLog(int category, int code, const char* user, const char* host)
{
    // Portable runs, and runs with an empty location, write no event log.
    if (m_bPortable)
        return;
    std::string location;
    {
        std::lock_guard<std::mutex> lock(m_locationLock);
        location = m_location;
    }
    if (location.empty())
        return;
    const std::string folder = platform::MapPath(QString::fromStdString(location)).toStdString();
    const auto time = LocalWallClockSeconds(std::time(nullptr));
    int error = 0;
    // An eventLogAppend hook from the environment replaces AppendEventLog; error receives the code
    // that the failure message shows.
    const bool written =
        m_env.eventLogAppend
            ? m_env.eventLogAppend(folder, std::uint32_t(category), std::uint32_t(code), user, host, time, &error)
            : AppendEventLog(folder, std::uint32_t(category), std::uint32_t(code), user, host, time, &error);
    // Told once a run, not at every record of a full disk; each record still
    // tries, so the log goes on once there is room. Any thread may get here:
    // the UI thread builds and shows the lines.
    if (!written && !m_bEventLogFailureTold.exchange(true))
        platform::PostCall(*this, [this, file = EventLogPath(folder), error] {
            ShowMessageLines(EventLogFailureLines(file, error, [](unsigned id) { return LoadResString(id); }));
        });
}

void CViewerDlg::RunOnUiThread(std::function<void()> fn)
{
    // On the UI thread fn runs before this call returns. From any other thread it is posted and
    // runs later, so a caller on a worker cannot expect its effect once this returns.
    if (QThread::currentThread() == thread())
        fn();
    else
        platform::PostCall(*this, std::move(fn));
}
