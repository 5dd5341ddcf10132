#pragma once
// CViewerDlg: the program's main window. It holds what the other windows and
// workers share (display window, connection, local playback engine, settings,
// libraries, mixer state), draws its own skinned 928 x 698 frame and carries
// the channel, layout, playback and tool buttons.
//
// Start: constructor (defaults, customisation file, UTC offset), then
// OnInitDialog (portable check, StartServices, size and centre, Connect).
// Stop: Quit stops every worker before its owner goes (connection, decoders,
// display window), then Shutdown gives back the clock, libraries, mixer and
// screen saver.
//
// The main window is also what the channel decoders, the display window and
// the connection see of the program (DecoderHost, DisplayHost, NetClientHost,
// in ViewerHosts.cpp), and what the local playback engine sees of it
// (LocalPlayHost, in ViewerLocalPlay.cpp). Those are called from worker
// threads: they read plain values or atomics and queue anything that touches
// a widget to the UI thread.
#include "core/Customisation.h"
#include "core/LiveQuietWatch.h"
#include "core/LocalSettings.h"
#include "core/ViewerWindows.h"
#include "local/LocalPlayHost.h"
#include "local/LocalPlaylist.h"
#include "local/LocalSearchHost.h"
#include "net/NetClientHost.h"
#include "net/NetNotify.h"
#include "net/SetupDbRecord.h"
#include "platform/AtomicPtr.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/Mixer.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "tools/FwUpgradeDlg.h"
#include "tools/PtzOwner.h"
#include "ui/BookmarkBarDlg.h"
#include "ui/ClockDisplay.h"
#include "tools/LocalSetupCopy.h"
#include "ui/ImageButton.h"
#include "ui/ImageSlider.h"
#include "ui/ProgressDlg.h"
#include "ui/SkinHelper.h"
#include "ui/TipCtrl.h"
#include "video/AudioHost.h"
#include "video/DecoderHost.h"
#include "video/DecoderLibrary.h"
#include "video/DisplayHost.h"

#include <QIcon>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct BackupOutcome;

class CDisplayDlg;
class CDisplayNetView;
class CNetClient;
class CLocalPlayThread;
class CClockDisplay;
class CSaveImageThread;
class CMessageDlg;
class CLocalSetupDlg;
class CPreviewFileDlg;
class CImageViewDlg;
class CPasswordDlg;
class CBookmarkBarDlg;
enum class NotifyAction;
class CMotionGridCtrl;
class CMaskGridCtrl;
class CProgressDlg;
class QLocale;

constexpr unsigned WM_STARTUP_DONE = 0x5253;

// Posted to the main window: opens the bookmark bar (first parameter 1).
constexpr unsigned WM_BOOKMARK_BAR = 0x5256;

// What the connect dialog hands back: the recorder and the login.
struct ConnectRequest {
    std::string host;
    int port = 2000;
    std::string user;
    std::string password;
    std::string description;
};

// Where the main window finds its files and outside helpers. Every field has
// the program's own default; tests point them at temporary places.
struct ViewerEnvironment {
    QString currentFolder;   // customisation file, LogoD.bmp; empty: the process's current folder
    QString systemFolder;    // customisation file fallback; empty: platform::SystemFolder()
    int portable = -1;       // -1: from the program's mount; 0 or 1 forces it
    QString decoderLibrary;  // empty: DecoderLibrary::kDefaultName (bare name)
    QString resourceFile;    // empty: KelmRes.rcc beside the program
    QString settingsFile;    // empty: the user's settings store
    // Where the settings store keeps its text; null: the file settingsFile
    // names. Tests give one whose writes fail.
    std::shared_ptr<platform::SettingsFile> settingsStorage;
    QString homeDir;         // empty: the user's home (default save location)
    unsigned languageId = 0; // 0: the system's language
    int stopPauseMs = 100;   // pause after each stop request at Quit
    int loginTimeoutMs = 0;  // the login reply's time limit; 0: the connection's own (60 s)
    int readTimeoutMs = 0;   // the read limit (and a live recorder's longest silence); 0: 180 s
    int quietMs = 0;         // live pictures missing this long are told; 0: 10 s
    // Run on the connect thread once the HELLO send has returned. Unset: nothing.
    std::function<void()> afterHelloSent;
    // The connect dialog: fills the request, returns IDOK to connect. Unset:
    // the program's own connect dialog (CConnectDlg) asks the operator.
    std::function<int(ConnectRequest&)> connectDialog;
    // The windows of other folders the commands open; unset makers are the
    // program's registered ones (RegisteredViewerWindows).
    ViewerWindowMakers windows;
    // The log page's printer. Unset: the default printer (none: no printout).
    std::function<std::unique_ptr<platform::PrintTarget>()> logPrinter;
    // The PC's clock as the local search pages read it. Unset: the real clock.
    std::function<std::time_t()> localSearchClock;
    // Ticks and sleeps of the local playback engine; null: the real clock.
    LocalPlayClock* localPlayClock = nullptr;
    // The local setup's folder browser: owner, caption, start folder; the
    // chosen folder or "" when cancelled. Unset: the platform's folder dialog.
    std::function<QString(QWidget*, const QString&, const QString&)> folderBrowser;
    // The message dialog of the notices and the password prompt (of the
    // notices and the guarded commands), filled and ready: return the answer
    // (IDOK, IDCANCEL). Unset: DoModal asks the operator.
    std::function<int(CMessageDlg&)> messageDialog;
    std::function<int(CPasswordDlg&)> passwordDialog;
    // Appends a record to the event log of a save location as AppendEventLog
    // does, from any thread. Unset: AppendEventLog. Tests give one whose writes fail.
    std::function<bool(const std::string& location, std::uint32_t category, std::uint32_t code, const char* user,
                       const char* address, std::uint32_t time, int* sysError)>
        eventLogAppend;
};

// Whether the program's own folder lies on a removable or network drive.
bool IsPortableFolder(const QString& folder);
// The user's language as a Windows-style language id (1033 English (US) ...).
unsigned UserLanguageId();
// The language id a locale stands for (1033 English (US) ...; 0x0800 for a
// language without one of its own).
unsigned LanguageIdOfLocale(const QLocale& locale);
// The default date format of the user's language: 0 year-month-day,
// 1 month-day-year, 2 day-month-year.
int GetDateFormatByLocale();

// The two interfaces that both name GetDisplay, each routed to its own function.
class ViewerDecoderHost : public DecoderHost {
public:
    DecoderDisplay* GetDisplay() final { return GetDecoderDisplay(); }

protected:
    virtual DecoderDisplay* GetDecoderDisplay() = 0;
};
class ViewerNetHost : public NetClientHost {
public:
    NetDisplay* GetDisplay() final { return GetNetDisplay(); }

protected:
    virtual NetDisplay* GetNetDisplay() = 0;
};

class CViewerDlg : public platform::Dialog,
                   public ViewerDecoderHost,
                   public DisplayHost,
                   public ViewerNetHost,
                   public AudioHost,
                   public ClockHost,
                   public PtzOwner,
                   public LocalPlayHost,
                   public LocalSearchHost,
                   public FwUpgradeOwner,
                   public ProgressHost,
                   public BookmarkBarHost {
    Q_OBJECT
public:
    enum { IDD = 103 };
    static constexpr int kWidth = 928;
    static constexpr int kHeight = 698;
    static constexpr platform::COLORREF kRegionColour = 0xAA6432;

    // Control ids.
    enum : int {
        IDC_CH1 = 300, IDC_LAYOUT1 = 320, IDC_LAYOUT16 = 328, IDC_FULL = 329,
        IDC_PLAY_FIRST = 340, IDC_RECORD = 344, IDC_PLAY_LAST = 346,
        IDC_PAN = 355, IDC_ZOOM = 356, IDC_CONNECT = 360, IDC_RSEARCH = 361, IDC_RSETUP = 362,
        IDC_LSEARCH = 363, IDC_LSETUP = 364, IDC_QUIT = 365, IDC_SOUND = 366, IDC_VERINFO = 367,
        IDC_SELAUDIO = 368, IDC_LIVE = 369, IDC_OSD = 370, IDC_ARRANGE = 371, IDC_SAVE = 372,
        IDC_LOAD = 373, IDC_FIRMUP = 374, IDC_MIKE = 376, IDC_MIN = 377, IDC_AUDIO = 378,
        IDC_SLIDER_SEEK = 420, IDC_SLIDER_VOLUME = 421, IDC_REBOOT = 1072,
    };

    explicit CViewerDlg(QWidget* parent = nullptr, ViewerEnvironment env = ViewerEnvironment());
    ~CViewerDlg() override;

    // ---- start-up steps
    void InitDefaults();
    void StartServices();
    void LoadSkin();
    void CreateControls();
    void InitDisplayAndSettings();
    // ---- shut-down
    void StopAll();
    void Shutdown();

    // ---- services for other windows
    void WriteEventLog(int category, int code, const char* user, const char* host) override;
    void StopLocalPlayback() override;
    void FreeLocalPlaylist();
    int ClearLocalResumeState() override;

    // ---- local playback (ViewerLocalPlay.cpp)
    // The local search window's play request: builds the playlist of the
    // download sets for [start, end] (range) or from start, stops live view
    // and starts the engine. When nothing is found, posts the no-data notice
    // (first parameter `sender`) and returns false.
    bool StartLocalPlay(std::uint32_t start, std::uint32_t end, bool range, platform::WPARAM sender = 0,
                        const std::string& chosenSet = std::string()) override;
    void ShowMessageLater(const std::vector<std::string>& lines) override;
    // The download folder the catalogue searches.
    std::string LocalDownloadFolder() const override;
    // The playback buttons 340 .. 346 while local playback runs.
    void OnLocalPlayButton(int id);
    // The position slider during local playback: WM_IMAGESLIDER_BEGIN,
    // _CHANGE and _END with the slider's position.
    void OnLocalSeekSlider(unsigned msg, int pos);
    void Disconnect() override;
    void OnFpsTick() override {}
    // One text of the resource library ("" when missing); the spaced form
    // puts one blank before it.
    static std::string LoadResString(unsigned id);
    static std::string LoadResStringSpaced(unsigned id);

    // ---- notices (ViewerNotify.cpp)
    // WM_VIEWER_NOTIFY: w the sender, l category * 65536 + code.
    platform::LRESULT OnViewerNotify(platform::WPARAM w, platform::LPARAM l);
    // Shows the notice in the message dialog, one at a time, and acts on the answer.
    void DispatchNotify(platform::MessageTarget* sender, int category, int code);
    // The width a line of a notice gets: its extent in the main window's font
    // times the factor.
    int MeasureNoticeLine(const std::string& text, double factor) const;
    // A message of its own ("Not KELM1000 !", "H.264 Decoder Init Error !"),
    // one line with OK, in the program's message dialog so it reads like every
    // notice. While it shows, notices wait as for any dialog.
    void ShowPlainMessage(const QString& text);
    // A message of one to three lines with OK (a report of a job that failed
    // or ended short); each line shortened in its middle to fit the dialog.
    // `fitLines`: each line's background as wide as its text (CMessageDlg::m_bFitLines).
    void ShowMessageLines(const std::vector<std::string>& lines, bool fitLines = false);
    // The backup writer's report as its thread ends (any thread): a writer
    // that failed stops the transfer as a Stop would, and what did not end
    // whole is told.
    void ReportBackupEnd(const BackupOutcome& outcome);
    // Asks `question` (a kept backup or snapshot would be written over) in
    // the program's message dialog with Yes and No, over `parent` (null: this
    // window). It holds the dialog's one place as a notice does: notices
    // arriving meanwhile are dropped, except the connection's end. A
    // backup's question needs its connection: the end closes it unanswered
    // (Withdrawn) and is then shown alone. A snapshot's pictures need none:
    // its question stays, and the end is shown once it is answered.
    enum class ReplaceAnswer { Yes, No, Withdrawn };
    enum class ReplaceOf { Backup, Snapshot };
    ReplaceAnswer AskToReplace(QWidget* parent, const std::string& question, ReplaceOf what = ReplaceOf::Backup);

    // ---- commands handled here
    void OnConnect();
    // While a connection is being tried (from the Connect command until the
    // recorder answers the login or the connection ends) the top bar says so
    // and names the address: "Connecting to the recorder at" and ADDRESS:PORT.
    // Empty otherwise.
    QStringList ConnectStatusLines() const;
    // Where the top bar shows them: between the tool buttons and VerInfo.
    static platform::Rect ConnectStatusRect() { return platform::Rect(430, 25, 656, 57); }
    // The connect dialog, when the environment brings no stand-in for it.
    int RunConnectDlg(ConnectRequest& req);
    void OnLocalSearch();
    void OnLocalSetup();
    void OnQuit();
    // While the firmware dialog sends or the recorder writes an image, Quit
    // is refused with a message that says why: true then.
    bool RefuseQuitWhileUpgrading();
    // The firmware dialog of the connection, if one exists.
    CFwUpgradeDlg* FirmwareDialog() const;
    void OnSound();
    void OnMinimize();
    // PTZ (ViewerPtz.cpp): the Pan and Zoom commands and the panel's and
    // keypad's reports.
    void OnPan();
    void OnZoom();
    void OnPtzDirection(platform::WPARAM pressRelease, platform::LPARAM direction);
    void OnPtzKeypad(platform::WPARAM action, platform::LPARAM number);
    // The dome camera's on-screen menu is open: layout, channel and tile actions wait.
    bool IsPtzDomeMenuOpen() override;
    // The firmware command (ViewerFirmware.cpp): scans the Upgrade folder and
    // has the notice of what it found offer the firmware dialog.
    void OnFirmware();

    // ---- the other commands and the private messages (ViewerCommands.cpp)
    // The playback buttons 340, 341, 342, 343 and 346: to the remote or local
    // playback when the command applies there.
    void OnPlaybackButton(int id);
    void OnRecord();
    // Stop (345) and WM_STOP_PLAYBACK: ends the remote or local playback.
    void OnStopPlayback();
    void OnRemoteSearch();
    void OnRemoteSetup();
    // WM_SETUP_DB_READY: the configuration record has come; the remote setup window.
    void OnSetupDbReady();
    void OnVersionInfo();
    void OnLive();
    void OnOsd();
    void OnArrange();
    void OnLoadImage();
    void OnAudio();
    void OnReboot();
    // WM_PLAYBACK_STARTED: the playback clock of a remote playback.
    void OnPlaybackStarted();
    // The transfer progress window (WM_TRANSFER_BEGIN, _PROGRESS, _END).
    void OnTransferBegin(int totalKB);
    void OnTransferProgress(int doneKB);
    void OnTransferEnd();
    CProgressDlg* ProgressWindow() const { return m_pProgressDlg; }
    // The display's commands (ViewerDisplay.cpp): full screen on the monitor
    // of the main window, Save of the shown channels, the bookmark bar.
    void OnFullScreen();
    void OnSave();
    void OnBookmarkBar(int active);

    // The text of the tooltip of control `id` now ("" for none).
    QString TipText(int id) const;
    CImageButton* Button(int id);
    const ViewerEnvironment& Environment() const { return m_env; }
    bool IsShutDown() const { return m_bShutDown; }

    // ---- members shared with the other windows, in the design's order
    LocalResumeState m_localResume;
    CImageButton m_btnChannel[16];
    CImageButton m_btnLayout[9];
    CImageButton m_btnPlay[7];
    CImageButton m_btnPan, m_btnZoom, m_btnConnect, m_btnRSearch, m_btnRSetup, m_btnLSearch, m_btnLSetup,
        m_btnQuit, m_btnOsd, m_btnArrange, m_btnSound, m_btnSelAudio, m_btnMike, m_btnMin;
    CImageSlider m_sliderVolume;
    CImageSlider m_sliderSeek;
    CImageButton m_btnSave, m_btnLoad, m_btnAudio, m_btnLive, m_btnFirmUp, m_btnFull, m_btnVerInfo, m_btnReboot;

    CDisplayDlg* m_pDisplayDlg = nullptr;
    std::unique_ptr<CDisplayNetView> m_pDisplayNetView; // the connection's view of m_pDisplayDlg
    // Set and cleared on the UI thread; decoders and the display read it from
    // their threads. The connection is deleted only after its decoders have
    // stopped, and local-playback decoders never read it.
    platform::AtomicPtr<CNetClient> m_pNetClient;
    // Set and cleared on the UI thread; the engine's decoders read it. The
    // engine is deleted only after its decoders have stopped.
    platform::AtomicPtr<CLocalPlayThread> m_pLocalPlay;
    CClockDisplay* m_pClock = nullptr;
    CTipCtrl m_tip;
    CSaveImageThread* m_pSaveThreads[16] = {};
    CMessageDlg* m_pMessageDlg = nullptr;
    platform::Dialog* m_pLocalSearchDlg = nullptr;
    CLocalSetupDlg* m_pLocalSetupDlg = nullptr;
    CPreviewFileDlg* m_pOpenDlg = nullptr;
    CImageViewDlg* m_pImageViewDlg = nullptr;
    CPasswordDlg* m_pPasswordDlg = nullptr;
    std::unique_ptr<platform::Mixer> m_pMixer;
    CBookmarkBarDlg* m_pBookmarkBar = nullptr;
    LocalSettings m_settings;
    CImageButton* m_pButtons[32] = {};
    platform::Bitmap m_bmpSeekBack;
    // The recorder's configuration record as last fetched, edited in place by
    // the remote setup window. It holds passwords: wiped once the window ends
    // without an update, or once the update is answered.
    SetupDbRecord m_setupDb;
    LocalSetupCopy m_setupCopy; // the local setup dialog's edit copy
    LocalPlaylist m_playlist; // its current item moves with local playback
    std::int32_t m_nUtcOffsetH = 0, m_nUtcOffsetM = 0, m_nUtcOffsetS = 0;
    // The settings store (null before the window is set up).
    platform::SettingsStore* Store() const { return m_store.get(); }
    std::atomic<int> m_nAudioChannel{-1};
    std::uint8_t m_bMuted = 0;
    std::int32_t m_nVolume = 40000;
    std::uint8_t m_bSavedMute = 0;
    std::int32_t m_nSavedVolume = 0;
    std::atomic<bool> m_bAudioSuspended{false};
    bool m_hResDll = false; // the resource library is open
    std::string m_strTitle, m_strFolderName, m_strDateFormat, m_strDrawMode;
    std::array<std::uint16_t, 4> m_wVersion{};
    DecoderLibrary m_hH264Dll;
    std::atomic<std::uint32_t> m_nShownMask{0};
    std::uint8_t m_bAudioDevice = 0;
    std::atomic<int> m_bAppActive{0};
    std::atomic<int> m_nAudioBlock{0};
    std::uint8_t m_bPassSave = 1;
    QIcon m_hIcon;
    std::array<platform::MonitorInfo, 4> m_monitors{};
    int m_nMonitors = 0;
    platform::Bitmap m_bmpSkin[9];
    platform::Bitmap m_bmpCentre, m_bmpLogo;
    platform::Rect m_rcSkin[9];
    platform::Rect m_rcCentre, m_rcLogo;
    int m_bRegionPending = 1;
    std::uint8_t m_bPortable = 0;

    // ---- DecoderHost
    const DecoderFunctions* GetDecoderLibrary() override { return m_hH264Dll.Functions(); }
    std::string LoadResString(int id) override { return LoadResString(unsigned(id)); }
    void ReportDecoderInitError() override;
    void GetDecoderSnapshot(int channel, DisplayMode mode, DecoderSnapshot& out) override;
    void SetClockTime(std::uint32_t time) override;
    // 2 this channel's audio is heard, 1 it carries audio not heard, 0 none;
    // -1 without the connection (modes 1, 2) or local playback (mode 3).
    int GetAudioMarkAll(int mode, int channel);
    // The same, but 0 for a channel that carries audio not heard.
    int GetAudioMark(int mode, int channel);

    // ---- services for the other windows (ViewerServices.cpp)
    // The still picture of a shown channel under a grid editor: the whole
    // picture but its top 8 lines, bottom line first. Nothing when the
    // channel is not shown or its picture is not one a grid can take.
    void GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel);
    void GrabFrameForMaskGrid(CMaskGridCtrl* grid, int channel);
    // The caption font of the program's dialogs: the display window's font as
    // bold "Arial Bold" of `points`. Without a display window `out` stays.
    void GetBoldLogFont(platform::LogFont* out, int points);
    // The local Deinterlace setting of the channel (0 = de-interlace).
    int GetDeinterlace(int channel);

    // ---- DisplayHost
    bool HasAudioDevice() override { return m_bAudioDevice != 0; }
    int GetSpeedState(int displayMode) override;
    std::string GetCameraName(int channel) override;
    void SetLayoutButtons(int mode) override;
    DisplayLinkState GetLinkState() override;
    int GetCameraPresence(int channel) override;

    // ---- NetClientHost
    void SetButtonState(int id, int state) override;
    void EnableButton(int id, bool enable) override;
    void SetLoginTimer(unsigned ms) override;
    void KillLoginTimer() override;
    void ShowFatalMessage(const char* text) override;
    void ClosePasswordPrompt() override;
    bool IsLocalPlayRunning() override { return m_pLocalPlay != nullptr; }
    void SetAudioChannel(int channel) override { m_nAudioChannel = channel; }
    int GetAudioChannel() override { return m_nAudioChannel; }
    void SetAudioBlock(int block) override { m_nAudioBlock = block; }
    int GetAudioBlock() override { return m_nAudioBlock; }
    void SetAudioSuspended(bool suspended) override { m_bAudioSuspended = suspended; }
    bool IsAudioSuspended() override { return m_bAudioSuspended; }
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel) override;
    std::shared_ptr<MediaConsumer> CreateAudioPlayer(bool live) override;
    // (ViewerRecords.cpp)
    void StoreSetupDb(const std::uint8_t* data, std::size_t n) override;
    void ReadSetupDb(std::uint8_t* out, std::size_t n) override;
    void WipeSetupDb() override;
    void ReissuePtzCommand(int mode) override;
    // (ViewerRemotePlay.cpp)
    void RepaintPlaybackClockArea() override;
    void EndPlaybackWindows() override;

    // ---- AudioHost (ViewerAudio.cpp)
    bool IsRemotePlayRunning() override;
    std::unique_ptr<platform::AudioOutput> OpenAudioOutput() override;
    // The sound output device the settings name ("default" unless set).
    std::string GetAudioDevice() const;

    // ---- ClockHost (ViewerClock.cpp)
    int GetClockDisplayMode() override;
    int GetClockHourSystem() override { return m_nClockHourSystem.load(); }
    int GetClockDateFormat() override { return m_nClockDateFormat.load(); }
    void InvalidateClock(const platform::Rect& rc) override;
    platform::MessageTarget* CreatePtzPanel(int mode) override;
    void SetPtzPanelMode(platform::MessageTarget* panel, int mode) override;
    void SetPtzPanelButtons(platform::MessageTarget* panel, bool enable) override;
    void SetPtzPresetButtons(platform::MessageTarget* panel, int state) override;
    platform::MessageTarget* CreatePtzKeypad(int mode) override;
    void SetPtzKeypadMode(platform::MessageTarget* keypad, int mode) override;
    void DeletePtzKeypad(platform::MessageTarget* keypad) override;
    platform::MessageTarget* CreateDomeMenu() override;
    void FocusPtzWindow(platform::MessageTarget* window) override;

    // ---- PtzOwner
    platform::Window* PtzOwnerWindow() override { return this; }
    CNetClient* PtzConnection() override { return m_pNetClient; }

    // ---- LocalPlayHost (besides the members above that serve it too)
    LocalPlayDisplay* GetLocalDisplay() override;
    LocalPlaylist* GetPlaylist() override { return &m_playlist; }
    std::shared_ptr<MediaConsumer> CreateLocalDecoder(int channel) override;
    std::shared_ptr<MediaConsumer> CreateLocalAudioPlayer(int audioBuf) override;
    bool IsWatermarkCheckOn() override;
    int GetLocalAudioBuf() override;
    void WriteEventLog(int category, int code) override { WriteEventLog(category, code, nullptr, nullptr); }
    void SetShownMask(std::uint32_t mask) override { m_nShownMask = mask; }
    void ReportDamagedRecording(const std::string& vidPath, const SetCheck& check) override;
    std::uint32_t GetShownMask() override { return m_nShownMask; }
    void SetBookmarkButtons(int reverseState, int forwardState) override;
    void SetSliderRange(int minimum, int maximum) override;
    void SetSliderPos(int pos) override;
    void ShowSlider(bool show) override;
    void OpenBookmarkBar() override;
    void CloseBookmarkBar() override;
    void CreatePlaybackClock() override;
    void SetPlaybackClockTime(std::uint32_t time) override;
    void DestroyPlaybackClock() override;
    // ---- DisplayHost: the layout and channel commands and what the display's
    // handling reads (ViewerDisplay.cpp). SetLayout also serves local playback.
    // The layout command: `mode` (again: its next page) with its button, then
    // the shown channels to the recorder; while local playback is paused and
    // the visible channels change, the engine shows them again.
    void SetLayout(int mode) override;
    void ShowChannel(int channel, bool keep) override;
    void SetChannelButtons(int channel) override;
    void ResendShownChannels() override;
    void OnFullScreenLeft() override;
    // A name whose pictures are saved already is taken only after the
    // operator's Yes; No asks again, offering the name given, and no name
    // then (Escape, or OK on an empty name) saves nothing.
    bool AskSnapshotName(std::string* name, const std::vector<int>& channels) override;
    void StartSnapshotSaver(SavedPicture&& picture, const std::string& name) override;
    bool IsPtzPanelOpen() override;
    int GetPtzState() override;
    int GetPtzChannel() override;
    void SelectPtzChannel(int channel) override;
    void ResetPtzState() override;

    // ---- ProgressHost, BookmarkBarHost (ViewerDisplay.cpp)
    bool HasConnection() override { return m_pNetClient != nullptr; }
    void StopTransfer() override;
    bool RunLocalPlaybackCommand(int command) override;
    QPoint BookmarkBarOrigin() override;
    void OnBookmarkBarGone(CBookmarkBarDlg* bar) override;

    // ---- LocalSearchHost (ViewerLocalSearch.cpp; besides the members above that serve it too)
    platform::MessageTarget* NoticeTarget() override { return this; }
    bool IsPortable() override { return m_bPortable != 0; }
    int GetDateFormat() override { return m_settings.DateFormat; }
    std::string EventLogFile() override;
    LocalConnectionState GetConnectionState() override;
    std::array<std::uint16_t, 4> GetFileVersion() override { return m_wVersion; }
    std::time_t CurrentTime() override;
    LocalResumeState& GetLocalResumeState() override { return m_localResume; }
    void InvalidatePlaybackClock() override;
    std::unique_ptr<platform::PrintTarget> OpenLogPrinter() override;

    // ---- FwUpgradeOwner (ViewerFirmware.cpp)
    platform::Window* FwOwnerWindow() override { return this; }
    QString FwUpgradeFolder() override;
    const HelloInfo* FwComponents() override;
    std::uint32_t FwWallClockSeconds(const FwBuildTime& t) override;

    static constexpr unsigned TIMER_LOGIN_TIMEOUT = 0x5242;
    static constexpr unsigned TIMER_SAVE_SWEEP = 0x5223;
    static constexpr unsigned TIMER_QUIET_CHECK = 0x5246; // while connected
    static constexpr int kQuietMs = 10000;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnCommand(int id, int code) override;
    void OnTimer(unsigned id) override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;
    void OnOK() override {}
    void OnCancel() override {}

    DecoderDisplay* GetDecoderDisplay() override;
    NetDisplay* GetNetDisplay() override;

private:
    struct ControlPlace {
        int id;
        int x, y, cx, cy;
        unsigned bitmap;
    };
    void PlaceButton(const ControlPlace& p);
    void PlaceChannelButtons();
    void PlaceLayoutButtons();
    void PlacePlaybackControls();
    void PlacePtzButtons();
    void PlaceToolButtons();
    void DrawBackground(platform::Dc& dc);
    void UpdateWindowRegion();
    void OnStartupDone();
    void OnAlarmNotice();
    void OnVolume(int pos);
    // Notices (ViewerNotify.cpp).
    QWidget* NoticeParent(platform::MessageTarget* sender);
    int RunNoticeDialog(CMessageDlg& dlg);
    int RunRebootPrompt(QPointer<CMessageDlg> dlg);
    void ActOnNotice(NotifyAction action, int result);
    void PostNoPermission();
    // The private messages of the commands (ViewerCommands.cpp); false for
    // any other message.
    bool OnCommandMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l, platform::LRESULT* result);
    // Posts WM_VIEWER_NOTIFY from the main window itself.
    void PostNotice(int category, int code);
    // The password prompt of a guarded command, the text compared with the
    // login password while the account still holds `right`.
    enum class PromptAnswer { Cancelled, NoRight, Wrong, Right };
    PromptAnswer AskLoginPassword(int right);
    // Runs a window of another folder modally in a connection slot (or none,
    // slot -1) and deletes it, whatever became of the connection meanwhile.
    int RunSlotWindow(std::unique_ptr<platform::Dialog> window, int slot);
    // The frame grabs' shared part: the picture for a grid, or false.
    bool GrabGridPicture(int channel, std::vector<std::uint8_t>& bottomUp, int* width, int* height, bool* yuv);
    void DoDisconnect();
    // The quiet check of live pictures (ViewerQuiet.cpp): started with a
    // connection, it marks the tiles of channels that stopped sending and
    // tells the operator once when the whole recorder has gone quiet.
    int QuietLimitMs() const { return m_env.quietMs > 0 ? m_env.quietMs : kQuietMs; }
    int ReadLimitMs() const;
    void StartQuietCheck();
    void StopQuietCheck();
    void OnQuietCheck();
    // A notice arriving while a notice that only informs shows (the quiet
    // notice, a refused Quit), or the connection's end while the Replace
    // question shows (it asks about a start that cannot come any more): that
    // one gives way (it is ended and the other notice posted again). True
    // when it did.
    bool YieldPassingNotice(platform::MessageTarget* sender, int category, int code);
    void OnPtzCommand(int mode);
    // The video area for the pop-ups' placement rule (ViewerPtz.cpp).
    void InstallDisplayArea();
    // After the shown channels changed: a paused local playback shows them anew.
    void AfterShownChannelsChanged();
    // Every second after a Save: finished savers go; the last re-enables Save.
    void OnSaveSweep();
    // A failed snapshot of the last Save has been told (one message per Save).
    bool m_bSnapshotFailureTold = false;
    // ADDRESS:PORT of the last connect, for a connect that finds no recorder.
    std::string m_strRecorderAddress;
    // A connection is being tried (see ConnectStatusLines).
    bool m_bConnecting = false;
    void SetConnecting(bool connecting);
    void PaintConnectStatus(platform::Dc& dc);
    void OnBackupEnd(const BackupOutcome& outcome);
    // Waits for every saver and deletes it (shut-down).
    void StopSavers();
    // The PTZ window of a connection slot while it still stands, on the UI thread.
    platform::Window* LivePtzWindow(const platform::MessageTarget* target) const;
    // The display window: made with its rendering set-up, placed in the video
    // area, and given back (its drawing mode is the caller's to set).
    void CreateDisplayWindow();
    void PlaceDisplayWindow();
    void DestroyDisplayWindow();
    // OK of the local setup: the copy becomes the live settings, takes effect
    // and is stored. Returns the lines to tell when it could not be stored, else none.
    std::vector<std::string> ApplyLocalSetup();
    // Runs `fn` on the UI thread: at once when called there, else queued.
    void RunOnUiThread(std::function<void()> fn);

    ViewerEnvironment m_env;
    CSkinHelper m_skin;
    std::unique_ptr<platform::SettingsStore> m_store;
    mutable std::mutex m_locationLock;
    std::string m_location; // m_settings.Location for worker threads
    // Set by the first event-log write that fails, on whichever thread: the
    // operator is told of it once a run.
    std::atomic<bool> m_bEventLogFailureTold{false};
    // What worker threads read of the settings, copied when they are loaded
    // (PublishSharedSettings): the audio players and the clocks.
    void PublishSharedSettings();
    void PaintClocks(platform::Dc& dc);
    mutable std::mutex m_audioLock;
    std::string m_audioDevice;
    int m_nAudioBuf[kAudioBufCount] = {2, 2, 2};
    std::atomic<int> m_nClockHourSystem{1};
    std::atomic<int> m_nClockDateFormat{0};
    // Held while m_pDisplayDlg changes, so the clock thread never reads a
    // display window that is being destroyed.
    std::mutex m_displayLock;
    std::unique_ptr<LocalPlayDisplay> m_pDisplayLocalView; // the engine's view of m_pDisplayDlg
    // The playback clock of a local or remote playback (one runs at a time):
    // made and destroyed on the UI thread while the playback's worker is not
    // running; the worker writes its time.
    platform::AtomicPtr<CClockDisplay> m_pLocalClock;
    // Held while the playback clock's time is written (by a playback's worker
    // or the receive thread) and while the clock is taken away.
    std::mutex m_playClockLock;
    std::atomic<bool> m_bWatermarkCheck{false}; // the Watermark setting, for the playback worker
    std::atomic<int> m_nSeekSliderPos{0};
    std::atomic<bool> m_bSeekSliderQueued{false};
    // The camera name texts and de-interlace bytes of m_settings, which decoder
    // threads read while the local setup's OK rewrites them.
    mutable std::mutex m_settingsLock;
    std::atomic<bool> m_bDecoderErrorShown{false};
    bool m_bServicesStarted = false;
    bool m_bShutDown = false;
    bool m_bStopping = false; // StopAll has run: the program is ending
    bool m_bScreenSaverOff = false;
    // The PTZ windows made for the connection; they delete themselves.
    QPointer<platform::Window> m_ptzPanel, m_ptzKeypad, m_domeMenu;
    // The transfer's progress window, also in the connection's slot 25; it
    // goes with the transfer's end or the connection's, whichever is first.
    CProgressDlg* m_pProgressDlg = nullptr;
    // The firmware dialog from the FirmUp command until its notice is
    // answered (also in the connection's slot 18); it goes then, or with the
    // connection when that goes first.
    platform::Dialog* m_pFirmwareDlg = nullptr;
    void ReleaseFirmwareDialog();
    LiveQuietWatch m_quietWatch{std::chrono::milliseconds(kQuietMs)};
    int m_nShownCategory = -1; // the category of the notice m_pMessageDlg shows
    static constexpr int kShownReplaceQuestion = -2; // m_pMessageDlg is a backup's Replace question
    static constexpr int kShownSnapshotQuestion = -3; // m_pMessageDlg is a snapshot's Replace question
    bool m_bQuestionWithdrawn = false; // the connection's end closed the Replace question
    // The connection's end, come while a snapshot's question showed: told once it is answered.
    struct HeldNotice {
        platform::MessageTarget* sender;
        int category, code;
    };
    std::vector<HeldNotice> m_heldNotices;
    // The connection went while the recorder wrote a firmware image, and no
    // notice has said so yet (one posted again after giving way still does).
    bool m_bUpgradeOutcomeOpen = false;
    bool m_bUpgradeOutcomeSaid = false; // a notice of this connection said it
    // The same for the setup record sent to the recorder and not answered.
    bool m_bSetupOutcomeOpen = false;
};
