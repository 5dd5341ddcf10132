// Firmware upgrade on loopback: the firmware dialog scans a temporary Upgrade
// folder against the components the emulated recorder reported at login,
// Start sends each checked image through the real connection, and the
// recorder's replies (forwarded by the connection) move the rows on.
#include "NetFixture.h"
#include "ViewerRig.h"
#include "support/FwImageFiles.h"

#include "media/TimeHelpers.h"
#include "core/NotifyContent.h"
#include "platform/BlockedPress.h"
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "tools/FwUpgradeDlg.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace nettest;
using namespace fwtest;

namespace {

constexpr std::uint32_t kRunning = 1600000000u; // what the emulator's components run

// The main window as the firmware dialog sees it.
class Owner : public platform::Window, public FwUpgradeOwner {
public:
    explicit Owner(CNetClient* c) : client(c) {}
    platform::Window* FwOwnerWindow() override { return this; }
    QString FwUpgradeFolder() override { return folder.path(); }
    const HelloInfo* FwComponents() override { return &client->m_hello; }
    std::uint32_t FwWallClockSeconds(const FwBuildTime& t) override { return fwtest::WallClock(t); }
    int Notices(int category, int code) const
    {
        int n = 0;
        for (const auto& [msg, l] : seen)
            n += msg == WM_VIEWER_NOTIFY && l == MakeNotify(category, code);
        return n;
    }

    CNetClient* client;
    QTemporaryDir folder;
    std::vector<std::pair<unsigned, platform::LPARAM>> seen;

protected:
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM, platform::LPARAM l) override
    {
        seen.emplace_back(msg, l);
        return 0;
    }
};

QString Text(unsigned id) { return platform::Resources::Instance().LoadString(id); }

class FirmwareUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
        emu::EmulatorConfig c = NoMedia();
        c.channels = 4;
        c.firmwareWriteMs = 0;
        rig = std::make_unique<Rig>(c);
        ASSERT_TRUE(rig->started);
        ASSERT_TRUE(rig->ConnectAndLogin());
        owner = std::make_unique<Owner>(rig->client.get());
    }
    void TearDown() override
    {
        Discard();
        rig.reset();
    }
    // Out of the connection's slot first: the connection posts to what the slot holds.
    void Discard()
    {
        rig->client->SetWindowSlot(SLOT_FIRMWARE, nullptr);
        delete dlg.data();
    }

    void Put(const char* name, const QByteArray& bytes) { ASSERT_TRUE(WriteFile(owner->folder.filePath(name), bytes)); }
    // The dialog as the main window makes it: scanned, in the connection's slot, shown.
    int Open()
    {
        dlg = new CFwUpgradeDlg(owner.get(), rig->client->GetSocketPtr(), 255);
        rig->client->SetWindowSlot(SLOT_FIRMWARE, dlg);
        const int found = dlg->ScanUpgradeFolder();
        dlg->Create(nullptr);
        return found;
    }
    void Click(int id)
    {
        dlg->SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
    }
    bool RowSays(int row, unsigned textId)
    {
        return PumpUntil([&] { return dlg && dlg->StatusLabel(row).GetWindowText() == Text(textId); });
    }
    // Every FW_DATA the recorder received, in order.
    std::vector<emu::ReceivedMessage> Chunks() const
    {
        std::vector<emu::ReceivedMessage> out;
        for (const auto& m : rig->emulator.Received())
            if (m.Id() == FW_DATA)
                out.push_back(m);
        return out;
    }

    std::unique_ptr<Rig> rig;
    std::unique_ptr<Owner> owner;
    QPointer<CFwUpgradeDlg> dlg;
};

TEST_F(FirmwareUpload, ImageGoesOutInChunksAndTheRowReachesDone)
{
    struct Case {
        int size;
        std::vector<int> chunks;
    };
    const Case cases[] = {{20000, {8000, 8000, 4000}}, {8000, {8000}}};
    int sent = 0;
    std::uint32_t version = kRunning;
    for (const Case& c : cases) {
        version += 1000;
        const QByteArray image = HeaderImage("Kernel", version, c.size, 'k');
        Put("kernel.bin", image);
        ASSERT_EQ(Open(), 1);
        EXPECT_TRUE(dlg->CheckBox(1).IsChecked());
        EXPECT_TRUE(dlg->Button(CFwUpgradeDlg::IDC_START).IsButtonEnabled());
        Click(CFwUpgradeDlg::IDC_START);
        ASSERT_TRUE(RowSays(1, 5194)) << c.size;
        EXPECT_EQ(dlg->Progress(1).GetPos(), 100);
        EXPECT_EQ(dlg->UpdatedCount(), 1);
        EXPECT_EQ(dlg->GetStripState(), CFwUpgradeDlg::STRIP_EMPTY);

        const auto chunks = Chunks();
        ASSERT_EQ(chunks.size(), sent + c.chunks.size()) << c.size;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const emu::ReceivedMessage& m = chunks[sent + i];
            const bool last = i + 1 == c.chunks.size();
            EXPECT_EQ(m.words[0], std::uint32_t(FW_DATA) << 7) << c.size << " chunk " << i;
            EXPECT_EQ(m.words[1], std::uint32_t(c.chunks[i]) | (last ? 0x40000000u : 0u)) << c.size << " chunk " << i;
            EXPECT_EQ(m.words[2], 0u);
            EXPECT_EQ(m.words[3], 0u);
        }
        sent += int(c.chunks.size());
        const auto images = rig->emulator.ReceivedFirmware();
        ASSERT_FALSE(images.empty());
        EXPECT_EQ(images.back().data, std::vector<std::uint8_t>(image.begin(), image.end()));
        EXPECT_EQ(images.back().index, 3);
        EXPECT_EQ(images.back().name, "Kernel");
        // The next login reports the new version (the kernel is the reply's entry 2).
        EXPECT_EQ(rig->emulator.FirmwareComponents()[2].version, version);

        // Close after an update offers the reboot.
        Click(CFwUpgradeDlg::IDC_CLOSE);
        EXPECT_TRUE(PumpUntil([&] { return dlg.isNull() || !dlg->IsCreated(); }));
        EXPECT_EQ(owner->Notices(NOTIFY_FIRMWARE_DONE, 5), 1);
        owner->seen.clear();
        Discard();
    }
}

TEST_F(FirmwareUpload, RefusalMovesOnToTheNextRowAndCloseWithoutUpdateIsQuiet)
{
    Put("a-kernel.bin", HeaderImage("Kernel", kRunning + 10, 300));
    Put("b-app.bin", HeaderImage("Application", kRunning + 10, 300));
    rig->emulator.RefuseRequests(FW_UPDATE_REQ, 17, 1);
    ASSERT_EQ(Open(), 2);
    Click(CFwUpgradeDlg::IDC_START);
    ASSERT_TRUE(RowSays(1, 5191));
    ASSERT_TRUE(RowSays(3, 5194));
    EXPECT_EQ(rig->emulator.CountReceived(FW_UPDATE_REQ), 2);
    EXPECT_EQ(rig->emulator.ReceivedFirmware().size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return !dlg->Button(CFwUpgradeDlg::IDC_STOP).isVisible(); }));

    // A failed write is a failed row; with no update Close posts nothing.
    owner->seen.clear();
    Discard();
    Put("a-kernel.bin", HeaderImage("Kernel", kRunning + 20, 300));
    ASSERT_TRUE(QFile::remove(owner->folder.filePath("b-app.bin")));
    rig->emulator.FailFirmwareWrite(1);
    ASSERT_EQ(Open(), 1);
    Click(CFwUpgradeDlg::IDC_START);
    ASSERT_TRUE(RowSays(1, 5193));
    EXPECT_EQ(dlg->Progress(1).GetPos(), 100) << "the recorder had received it whole";
    Click(CFwUpgradeDlg::IDC_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return !dlg->IsCreated(); }));
    EXPECT_EQ(owner->Notices(NOTIFY_FIRMWARE_DONE, 5), 0);
}

TEST_F(FirmwareUpload, ReceiveFailureJoinsTheSenderBeforeTheNextRequest)
{
    // A large first image, so its sender is likely still sending when the failure arrives.
    Put("a-kernel.bin", HeaderImage("Kernel", kRunning + 10, 2000000, 'a'));
    Put("b-app.bin", HeaderImage("Application", kRunning + 10, 20000, 'b'));
    rig->emulator.FailFirmwareReceive(1, 1);
    ASSERT_EQ(Open(), 2);
    Click(CFwUpgradeDlg::IDC_START);
    ASSERT_TRUE(RowSays(1, 5193));
    ASSERT_TRUE(RowSays(3, 5194));

    // Not one chunk of the first image after the second request.
    bool secondRequested = false;
    std::uint64_t firstSent = 0;
    for (const auto& m : rig->emulator.Received()) {
        if (m.Id() == FW_UPDATE_REQ && secondRequested)
            FAIL() << "a third request";
        if (m.Id() == FW_UPDATE_REQ && m.Payload()[16] == 5)
            secondRequested = true;
        if (m.Id() == FW_DATA && secondRequested) {
            EXPECT_EQ(m.Payload()[m.PayloadSize() - 1], 'b');
        } else if (m.Id() == FW_DATA) {
            firstSent += m.PayloadSize();
        }
    }
    EXPECT_TRUE(secondRequested);
    // The failed row shows the share of its image that went out, never full:
    // the recorder did not take the image.
    EXPECT_EQ(dlg->Progress(1).GetPos(), int(std::min<std::uint64_t>(firstSent * 100 / 2000000, 99)));
    ASSERT_EQ(rig->emulator.ReceivedFirmware().size(), 1u);
    EXPECT_EQ(rig->emulator.ReceivedFirmware()[0].index, 5);
}

TEST_F(FirmwareUpload, ImageCutShortWhileSendingEndsWithoutAClosingChunk)
{
    // The sender measures 32 MB; the recorder stops reading after its acceptance,
    // so the sender cannot get far before the file is cut to 16 MB.
    constexpr int kWhole = 32 << 20, kCut = 16 << 20;
    Put("kernel.bin", HeaderImage("Kernel", kRunning + 10, kWhole, 'c'));
    rig->emulator.HoldAfterFirmwareAck();
    ASSERT_EQ(Open(), 1);
    Click(CFwUpgradeDlg::IDC_START);
    // The sender has the file open and its size taken once it disables Close.
    ASSERT_TRUE(PumpUntil([&] { return !dlg->Button(CFwUpgradeDlg::IDC_CLOSE).IsButtonEnabled(); }));
    ASSERT_TRUE(QFile::resize(owner->folder.filePath("kernel.bin"), kCut));
    rig->emulator.ReleaseFirmwareHold();

    ASSERT_TRUE(RowSays(1, 5193));
    EXPECT_TRUE(dlg->Button(CFwUpgradeDlg::IDC_CLOSE).IsButtonEnabled());
    EXPECT_TRUE(PumpUntil([&] { return !dlg->HasSender(); }));
    ASSERT_TRUE(PumpUntil([&] { return rig->emulator.CountReceived(FW_DATA) == kCut / 8000; }));
    for (const auto& m : Chunks())
        ASSERT_EQ(m.words[1], 8000u) << "no chunk is short or marked last";
    EXPECT_TRUE(rig->emulator.ReceivedFirmware().empty());
    EXPECT_EQ(dlg->UpdatedCount(), 0);
}

TEST_F(FirmwareUpload, ImageGoneBeforeSendingSendsNothing)
{
    Put("kernel.bin", HeaderImage("Kernel", kRunning + 10, 300));
    ASSERT_EQ(Open(), 1);
    ASSERT_TRUE(QFile::remove(owner->folder.filePath("kernel.bin")));
    Click(CFwUpgradeDlg::IDC_START);
    ASSERT_TRUE(rig->emulator.WaitForReceived(FW_UPDATE_REQ, 1, std::chrono::seconds(10)));
    EXPECT_TRUE(PumpUntil([&] { return dlg->GetStripState() == CFwUpgradeDlg::STRIP_SENDING && !dlg->HasSender(); }));
    EXPECT_TRUE(Chunks().empty());
    EXPECT_TRUE(dlg->Button(CFwUpgradeDlg::IDC_CLOSE).IsButtonEnabled());
}

} // namespace

// ---------------------------------------------------------------------------
// From the operator's side: the main window's firmware command, its notices
// and the reboot offer after an update.

namespace {

struct Operator {
    Operator()
    {
        rig.env.messageDialog = [this](CMessageDlg& dlg) {
            std::vector<QString> lines;
            for (int i = 0; i < dlg.m_nLineCount; ++i)
                lines.push_back(QString::fromUtf8(dlg.m_szLines[i]));
            shown.push_back(lines);
            parents.push_back(dlg.parentWidget());
            return platform::IDOK;
        };
    }
    bool Shown(unsigned textId) const
    {
        for (const auto& lines : shown)
            for (const QString& l : lines)
                if (l == Text(textId))
                    return true;
        return false;
    }
    viewertest::ViewerRig rig;
    std::vector<std::vector<QString>> shown;
    std::vector<QWidget*> parents;
};

TEST(FirmwareOperator, FirmwareCommandToDoneThenTheRebootOffer)
{
    Operator op;
    op.rig.emulator.SetFirmwareWriteMs(0);
    ASSERT_TRUE(op.rig.StartLive());
    CViewerDlg& viewer = *op.rig.viewer;
    ASSERT_TRUE(QDir().mkpath(viewer.FwUpgradeFolder()));
    ASSERT_TRUE(WriteFile(QDir(viewer.FwUpgradeFolder()).filePath("kernel.bin"),
                          HeaderImage("Kernel", kRunning + 86400, 20000)));

    // The operator's hands on the modal firmware dialog: Start, then Close once the row is done.
    bool started = false, closed = false;
    QTimer hands;
    QObject::connect(&hands, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* fw = qobject_cast<CFwUpgradeDlg*>(w);
            if (!fw || !fw->IsModal())
                continue;
            auto click = [fw](int id) {
                fw->SendMessage(platform::WM_COMMAND,
                                platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
            };
            if (!started) {
                started = true;
                click(CFwUpgradeDlg::IDC_START);
            } else if (!closed && fw->StatusLabel(1).GetWindowText() == Text(5194)) {
                closed = true;
                click(CFwUpgradeDlg::IDC_CLOSE);
            }
        }
    });
    hands.start(1);

    viewer.SendMessage(platform::WM_COMMAND,
                       platform::MAKELONG(std::uint16_t(CViewerDlg::IDC_FIRMUP), std::uint16_t(platform::BN_CLICKED)));
    // Found, upgraded, and the offer to reboot answered with OK.
    EXPECT_TRUE(PumpUntil([&] { return op.rig.emulator.CountReceived(REBOOT_REQ) == 1; }));
    hands.stop();
    EXPECT_TRUE(started && closed);
    EXPECT_TRUE(op.Shown(5067)); // newer firmware found
    ASSERT_FALSE(op.parents.empty());
    EXPECT_EQ(op.parents[0], &viewer) << "the firmware dialog is not on screen yet: the notice stands over the main window";
    EXPECT_TRUE(op.Shown(5064)); // upgraded: reboot?
    EXPECT_EQ(op.rig.emulator.ReceivedFirmware().size(), 1u);
    EXPECT_EQ(viewer.m_pNetClient->GetWindowSlot(SLOT_FIRMWARE), nullptr) << "the dialog went after it ran";
}

// The operator's hands on the modal firmware dialog: Start once; `whileWritten`
// once the recorder holds the image and writes it; Close once the row is done.
struct FirmwareHands {
    explicit FirmwareHands(std::function<void(CFwUpgradeDlg&)> whileWritten = nullptr)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, whileWritten] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* fw = qobject_cast<CFwUpgradeDlg*>(w);
                if (!fw || !fw->IsModal())
                    continue;
                auto click = [fw](int id) {
                    fw->SendMessage(platform::WM_COMMAND,
                                    platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
                };
                if (!started) {
                    started = true;
                    click(CFwUpgradeDlg::IDC_START);
                } else if (!written && fw->GetStripState() == CFwUpgradeDlg::STRIP_WRITING) {
                    written = true;
                    if (whileWritten)
                        whileWritten(*fw);
                } else if (!closed && fw->StatusLabel(1).GetWindowText() == Text(5194)) {
                    closed = true;
                    click(CFwUpgradeDlg::IDC_CLOSE);
                }
            }
        });
        timer.start(1);
    }
    QTimer timer;
    bool started = false, written = false, closed = false;
};

void RunFirmwareCommand(CViewerDlg& viewer)
{
    ASSERT_TRUE(QDir().mkpath(viewer.FwUpgradeFolder()));
    ASSERT_TRUE(WriteFile(QDir(viewer.FwUpgradeFolder()).filePath("kernel.bin"),
                          HeaderImage("Kernel", kRunning + 86400, 20000)));
    viewer.SendMessage(platform::WM_COMMAND,
                       platform::MAKELONG(std::uint16_t(CViewerDlg::IDC_FIRMUP), std::uint16_t(platform::BN_CLICKED)));
}

std::vector<QString> Texts(std::initializer_list<unsigned> ids)
{
    std::vector<QString> out;
    for (unsigned id : ids)
        out.push_back(Text(id));
    return out;
}

TEST(FirmwareOperator, ConnectionLostWhileTheRecorderWritesLeavesTheOutcomeOpen)
{
    using Cut = emu::RecorderEmulator::FirmwareCut;
    const struct {
        Cut how;
        std::int32_t reason;
        unsigned firstLine;
    } cases[] = {
        {Cut::Kill, 0, 5079}, // "Disconnected from the recorder."
        {Cut::Bye, 34, 5057}, // "The recorder is restarting."
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        Operator op;
        op.rig.emulator.SetFirmwareWriteMs(400);
        op.rig.emulator.CutFirmwareWrite(c.how, c.reason);
        ASSERT_TRUE(op.rig.StartLive());
        CViewerDlg& viewer = *op.rig.viewer;
        FirmwareHands hands;
        RunFirmwareCommand(viewer);
        // The firmware window goes with the connection.
        EXPECT_TRUE(PumpUntil([&] { return viewer.m_pNetClient == nullptr && !viewer.FirmwareDialog(); }));
        hands.timer.stop();
        EXPECT_TRUE(hands.written) << "the recorder had the image and wrote it";
        EXPECT_FALSE(hands.closed) << "the row never reached Done";
        ASSERT_GE(op.shown.size(), 2u);
        EXPECT_EQ(op.shown[0], Texts({5067})); // newer firmware found
        EXPECT_EQ(op.shown[1], Texts({c.firstLine, IDS_FIRMWARE_MAY_NOT_BE_DONE, IDS_FIRMWARE_CHECK_VERSION}));
        EXPECT_EQ(op.shown[1][1], "The firmware upgrade may not have completed.");
        EXPECT_EQ(op.shown[1][2], "Check the recorder's version after it restarts.");
        EXPECT_EQ(op.rig.emulator.FirmwareComponents()[2].version, kRunning) << "the write was cut off";
        // Said once: the close after a farewell says only that the connection went.
        for (std::size_t i = 2; i < op.shown.size(); ++i)
            EXPECT_EQ(op.shown[i], Texts({5079})) << i;
    }
}

TEST(FirmwareOperator, QuitWhileTheImageIsWrittenSaysWhyTheProgramStays)
{
    Operator op;
    op.rig.emulator.SetFirmwareWriteMs(300);
    ASSERT_TRUE(op.rig.StartLive());
    CViewerDlg& viewer = *op.rig.viewer;
    const QRect quit(viewer.Button(CViewerDlg::IDC_QUIT)->mapTo(&viewer, QPoint(0, 0)),
                     viewer.Button(CViewerDlg::IDC_QUIT)->size());
    const auto pressQuit = [&] {
        // As the platform reports a press on the main window that the modal dialog blocks.
        viewer.SendMessage(platform::WM_BLOCKED_PRESS, 0,
                           platform::LPARAM(platform::MAKELONG(std::uint16_t(quit.center().x()),
                                                               std::uint16_t(quit.center().y()))));
    };
    bool stayed = false;
    FirmwareHands hands([&](CFwUpgradeDlg&) {
        pressQuit();
        viewer.OnQuit(); // the command itself, however it is reached
        stayed = viewer.m_pNetClient != nullptr && viewer.FirmwareDialog() != nullptr;
    });
    RunFirmwareCommand(viewer);
    // The upgrade ends as it would have: done, and the reboot offer answered.
    EXPECT_TRUE(PumpUntil([&] { return op.rig.emulator.CountReceived(REBOOT_REQ) == 1; }));
    hands.timer.stop();
    EXPECT_TRUE(hands.written && hands.closed);
    EXPECT_TRUE(stayed);
    const std::vector<QString> refused = Texts({IDS_QUIT_REFUSED_UPGRADING, IDS_QUIT_AFTER_UPGRADE});
    EXPECT_EQ(std::count(op.shown.begin(), op.shown.end(), refused), 2);
    EXPECT_EQ(refused[0], "The firmware upgrade is still running.");
    EXPECT_EQ(op.rig.emulator.FirmwareComponents()[2].version, kRunning + 86400);

    // With no upgrade running a press on the blocked Quit changes nothing.
    const std::size_t before = op.shown.size();
    pressQuit();
    EXPECT_EQ(op.shown.size(), before);
    EXPECT_NE(viewer.m_pNetClient, nullptr);
}

TEST(FirmwareOperator, ConnectionLostWhileAQuitRefusalShowsIsStillTold)
{
    Operator op;
    const std::vector<QString> refused = Texts({IDS_QUIT_REFUSED_UPGRADING, IDS_QUIT_AFTER_UPGRADE});
    CViewerDlg* viewer = nullptr;
    // The recorder is lost while the operator reads why Quit did nothing.
    op.rig.env.messageDialog = [&](CMessageDlg& dlg) {
        std::vector<QString> lines;
        for (int i = 0; i < dlg.m_nLineCount; ++i)
            lines.push_back(QString::fromUtf8(dlg.m_szLines[i]));
        op.shown.push_back(lines);
        if (lines == refused) {
            op.rig.emulator.KillClient();
            EXPECT_TRUE(PumpUntil([&] { return viewer->m_pNetClient == nullptr; }));
        }
        return platform::IDOK;
    };
    op.rig.emulator.SetFirmwareWriteMs(2000);
    ASSERT_TRUE(op.rig.StartLive());
    viewer = op.rig.viewer.get();
    FirmwareHands hands([&](CFwUpgradeDlg&) { viewer->OnQuit(); });
    RunFirmwareCommand(*viewer);
    EXPECT_TRUE(PumpUntil([&] { return !viewer->FirmwareDialog() && op.shown.size() >= 3; }));
    hands.timer.stop();
    ASSERT_EQ(op.shown.size(), 3u);
    EXPECT_EQ(op.shown[1], refused);
    // The refusal gave way to what matters more.
    EXPECT_EQ(op.shown[2], Texts({5079, IDS_FIRMWARE_MAY_NOT_BE_DONE, IDS_FIRMWARE_CHECK_VERSION}));
}

TEST(FirmwareOperator, OnlyTheFirstAccountAndOnlyWithNewerImages)
{
    Operator op;
    ASSERT_TRUE(op.rig.StartLive());
    CViewerDlg& viewer = *op.rig.viewer;
    auto firmware = [&] {
        viewer.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(CViewerDlg::IDC_FIRMUP),
                                                                     std::uint16_t(platform::BN_CLICKED)));
        QCoreApplication::processEvents(); // the notice the command posted
    };
    firmware(); // an empty Upgrade folder
    EXPECT_TRUE(op.Shown(5068));
    EXPECT_EQ(viewer.m_pNetClient->GetWindowSlot(SLOT_FIRMWARE), nullptr);

    op.shown.clear();
    viewer.m_pNetClient->m_hello.account = 1;
    firmware();
    EXPECT_TRUE(op.Shown(5093));
    EXPECT_FALSE(op.Shown(5068));
    EXPECT_EQ(op.rig.emulator.CountReceived(FW_UPDATE_REQ), 0);
}

} // namespace
