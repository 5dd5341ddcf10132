// The main window's commands against a connection whose socket is one end of
// a socket pair: what each command sends, which notice it posts and which
// window it opens, by the account's rights and the state of the connection,
// the display window and the local playback.
#include "core/ViewerDlg.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "platform/Mixer.h"
#include "platform/TestUtil.h"
#include "support/ViewerEnv.h"
#include "ui/ImageSlider.h"
#include "ui/PasswordDlg.h"
#include "video/BackupFileWriter.h"
#include "video/DisplayDlg.h"

#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Mixer factory handed to the mixer in SetUp: it makes no backend, so the viewer runs as if the
// machine had no sound card.
std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

// One message read back from the peer end of the socket pair, with its id taken out of the header.
struct Sent {
    int id;
    std::vector<std::uint8_t> bytes; // header and payload as they went
};

// The connection with a socket pair for its socket: logged in as account 0
// with the password "secret", 4 channels, no rights until granted.
class FakeConnection : public CNetClient {
public:
    // The client keeps fds[0] as its socket and this test holds fds[1], so whatever the viewer
    // sends can be read back here. If socketpair fails, m_peer stays -1: the destructor then
    // closes nothing and Take finds nothing to read.
    explicit FakeConnection(CViewerDlg* viewer) : CNetClient(viewer, viewer)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            GetSocket()->Raw() = platform::Socket(fds[0]);
            m_peer = fds[1];
            // Non-blocking, so that Take's read returns at once with -1 once the pipe is drained,
            // instead of waiting for bytes that never come.
            fcntl(m_peer, F_SETFL, fcntl(m_peer, F_GETFL) | O_NONBLOCK);
        }
        // Logged in with 4 channels and the stored password that the password prompt is checked
        // against; the prompt's default text in the fixture is the same word.
        m_bLoggedIn = true;
        m_hello.channel_num = 4;
        std::strcpy(m_szPassword, "secret");
    }
    ~FakeConnection() override
    {
        if (m_peer >= 0)
            close(m_peer);
    }
    // Replaces all rights with the given set, each one granted only for the connection's current
    // account; an empty set takes every right away. It holds m_recordLock while the block is
    // rebuilt.
    void Grant(std::set<int> rights)
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        m_rightChange = AccountBlock{};
        for (int r : rights)
            m_rightChange.right[r][m_nAccount.load()] = 1;
    }
    // Remote playback commands are kept in order here rather than sent, so a test compares the
    // list instead of decoding messages.
    void PlaybackCommand(int command) override { commands.push_back(command); }
    // As if the recorder's configuration record had come (its CRC and 8176 bytes).
    void PretendRecordArrived() { m_nDbLength = 4 + 8176; }
    // Everything sent since the last call, message by message.
    std::vector<Sent> Take()
    {
        // Reads until the non-blocking peer has nothing left, then cuts whole messages out of what
        // has gathered; a message that has arrived only in part stays in m_pending for the next
        // call.
        std::vector<std::uint8_t> raw(1 << 16);
        for (;;) {
            const ssize_t n = read(m_peer, raw.data(), raw.size());
            if (n <= 0)
                break;
            m_pending.insert(m_pending.end(), raw.begin(), raw.begin() + n);
        }
        std::vector<Sent> out;
        // Each message is a 16-byte header and a payload. The id is the 9 bits above the low 7 of
        // the first big-endian word, and the payload length is the low 16 bits of the second. For
        // example the header 00 00 08 00 00 00 00 04 gives 0x800 >> 7 = 16 as the id and a 20-byte
        // message.
        while (m_pending.size() >= 16) {
            const std::uint32_t code = ReadBe32(m_pending.data()), word1 = ReadBe32(m_pending.data() + 4);
            const std::size_t total = 16 + (word1 & 0xFFFF);
            if (m_pending.size() < total)
                break;
            out.push_back({int((code >> 7) & 0x1FF), {m_pending.begin(), m_pending.begin() + std::ptrdiff_t(total)}});
            // Only whole messages are taken off the front, so a later call starts on a header
            // boundary.
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(total));
        }
        return out;
    }
    std::vector<int> TakeIds()
    {
        std::vector<int> ids;
        for (const Sent& s : Take())
            ids.push_back(s.id);
        return ids;
    }

    std::vector<int> commands;

private:
    static std::uint32_t ReadBe32(const std::uint8_t* p)
    {
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    // The test's end of the socket pair; -1 if socketpair failed.
    int m_peer = -1;
    // Bytes read from the peer that do not yet make up a whole message.
    std::vector<std::uint8_t> m_pending;
};

// The main window with its notices kept instead of shown.
class NoticeKeepingViewer : public CViewerDlg {
public:
    using CViewerDlg::CViewerDlg;
    // The window's workers (its clock thread among them) call into it: they
    // end with the window, before this part of the object goes.
    ~NoticeKeepingViewer() override { DestroyWindow(); }
    using CViewerDlg::OnCommand;
    std::vector<int> notices; // category * 65536 + code

protected:
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        // Notices are recorded and swallowed: returning 0 without calling the base means no notice
        // is ever shown while the tests run.
        if (msg == WM_VIEWER_NOTIFY) {
            notices.push_back(int(l));
            return 0;
        }
        return CViewerDlg::OnMessage(msg, w, l);
    }
};

// A window of another folder that reports what it found when it opened and
// ends at once with the given answer.
class FakeWindow : public platform::Dialog {
public:
    // Built without a dialog template. The callback runs inside OnInitDialog, so it sees the main
    // window in the state it has while the window is modal.
    FakeWindow(std::function<void()> onOpen, int answer)
        : platform::Dialog(static_cast<const platform::DialogTemplate*>(nullptr)), m_onOpen(std::move(onOpen)),
          m_answer(answer)
    {
    }

protected:
    bool OnInitDialog() override
    {
        // The window ends from inside its own initialisation, so its modal run returns at once
        // with the chosen answer.
        m_onOpen();
        EndDialog(m_answer);
        return false;
    }

private:
    std::function<void()> m_onOpen;
    int m_answer;
};

// The local playback engine's clock, which never waits.
struct NoClock : LocalPlayClock {
    // Time stands still and sleeps return at once, so the local playback engine never blocks a
    // test.
    std::uint64_t TickMs() override { return 0; }
    void Sleep(unsigned) override {}
};

class ViewerCommands : public ::testing::Test {
public:
    // The environment is filled in before the viewer is built, because the viewer takes it at
    // construction. Tests that change the window makers later rebuild the viewer for that reason.
    void SetUp() override
    {
        platform::Mixer::SetFactoryForTests(&NoCard);
        env = TestViewerEnvironment(tmp.path());
        // Any connect dialog is cancelled, so no test is left waiting on one.
        env.connectDialog = [](ConnectRequest&) { return platform::IDCANCEL; };
        env.localPlayClock = &clock;
        // Stands in for the password prompt: it counts the prompt, answers with the text in typed,
        // then runs duringPrompt (which can change the connection mid-prompt) and returns
        // promptAnswer.
        env.passwordDialog = [this](CPasswordDlg& dlg) {
            prompts.push_back(typed);
            dlg.m_strPassword = QString::fromStdString(typed);
            if (duringPrompt)
                duringPrompt();
            return promptAnswer;
        };
        env.windows.remoteSearch = [this](CViewerDlg& main, NetSocketPtr socket, unsigned char) {
            return std::make_unique<FakeWindow>(
                [this, &main, socket] {
                    opened.push_back("search");
                    CNetClient* c = main.m_pNetClient;
                    // The search slot is checked from inside the running window, while the main
                    // window is still waiting on it.
                    slotHeld = c && c->GetWindowSlot(SLOT_SEARCH) != nullptr;
                    // Checks that the socket handed to the window is the connection's own socket.
                    sameSocket = c && socket == c->GetSocketPtr();
                },
                platform::IDCANCEL);
        };
        // The setup window edits the record it is given in place; setupAnswer decides whether that
        // edit is accepted.
        env.windows.remoteSetup = [this](CViewerDlg& main, SetupDbRecord* record, unsigned char) {
            return std::make_unique<FakeWindow>(
                [this, &main, record] {
                    opened.push_back("setup");
                    CNetClient* c = main.m_pNetClient;
                    slotHeld = c && c->GetWindowSlot(SLOT_SETUP) != nullptr;
                    record->Data()[0] = 0x5A; // edited in place
                },
                setupAnswer);
        };
        env.windows.localSearch = [this](CViewerDlg& main, unsigned char) {
            return std::make_unique<FakeWindow>(
                [this, &main] {
                    opened.push_back("local");
                    slotHeld = main.m_pLocalSearchDlg != nullptr;
                },
                platform::IDCANCEL);
        };
        viewer = std::make_unique<NoticeKeepingViewer>(nullptr, env);
        viewer->Create(nullptr);
        // Lets the work that Create posts run before any test starts.
        QCoreApplication::processEvents();
        // Marks an audio device as present although the mixer found none, so the audio command is
        // not refused for lack of a card.
        viewer->m_bAudioDevice = 1;
    }
    void TearDown() override
    {
        // The engine pointer is cleared before the engine is deleted, so nothing reaches the
        // viewer's field while it points at freed memory.
        if (viewer->m_pLocalPlay) {
            CLocalPlayThread* engine = viewer->m_pLocalPlay;
            viewer->m_pLocalPlay = nullptr;
            delete engine;
        }
        viewer->OnQuit();
        viewer.reset();
        // Puts the default mixer factory back for the tests that follow.
        platform::Mixer::SetFactoryForTests(nullptr);
    }
    FakeConnection& Connect()
    {
        // Ownership goes to the viewer's m_pNetClient; the tests never delete the connection
        // themselves and rely on OnConnect to end it.
        auto* c = new FakeConnection(viewer.get());
        viewer->m_pNetClient = c;
        return *c;
    }
    FakeConnection* Client() { return static_cast<FakeConnection*>(viewer->m_pNetClient.Get()); }
    // The command as its button sends it; posted notices are taken in.
    void Click(int id)
    {
        viewer->OnCommand(id, platform::BN_CLICKED);
        // Notices are posted rather than sent, so they have to be delivered here before
        // TakeNotices can see them.
        QCoreApplication::sendPostedEvents(viewer.get());
    }
    std::vector<int> TakeNotices()
    {
        std::vector<int> out;
        // Swapping in an empty list returns the notices so far and starts a fresh list in one
        // step.
        out.swap(viewer->notices);
        return out;
    }

    QTemporaryDir tmp;
    ViewerEnvironment env;
    NoClock clock;
    std::unique_ptr<NoticeKeepingViewer> viewer;
    std::string typed = "secret";
    int promptAnswer = platform::IDOK;
    std::function<void()> duringPrompt;
    int setupAnswer = platform::IDCANCEL;
    std::vector<std::string> prompts;
    std::vector<std::string> opened;
    bool slotHeld = false;
    bool sameSocket = false;
};

// The no-permission notice under the category * 65536 + code packing: category 15, code 0.
constexpr int kNoPermission = 15 << 16;

} // namespace

// Each case starts from a fresh connection with exactly its rights, changes its state, clicks
// once, then checks which messages were sent, which notices were posted, which windows opened and
// how many prompts were asked. It disconnects at the end, so no case sees another's leftovers.
TEST_F(ViewerCommands, GateTable)
{
    struct Case {
        const char* name;
        bool connect;
        std::set<int> rights;
        std::function<void(ViewerCommands&, FakeConnection*)> state; // before the command
        int command;
        std::vector<int> sent;
        std::vector<int> notices;
        std::vector<std::string> windows;
        int prompts;
    };
    auto recording = [](ViewerCommands&, FakeConnection* c) { c->m_bRecording = true; };
    const std::vector<Case> cases = {
        {"record without a connection", false, {}, nullptr, 344, {}, {}, {}, 0},
        {"record on needs no right", true, {}, nullptr, 344, {REC_ON_REQ}, {}, {}, 0},
        {"record off without the right", true, {}, recording, 344, {}, {kNoPermission}, {}, 0},
        {"record off with right and password", true, {0}, recording, 344, {REC_OFF_REQ}, {}, {}, 1},
        {"record off, wrong password", true, {0},
         [](ViewerCommands& t, FakeConnection* c) {
             c->m_bRecording = true;
             // Differs only in the case of one letter: the comparison is case-sensitive, so
             // nothing is sent and no notice is posted.
             t.typed = "secreT";
         },
         344, {}, {}, {}, 1},
        {"record off, a longer password", true, {0},
         [](ViewerCommands& t, FakeConnection* c) {
             c->m_bRecording = true;
             // The stored password followed by one more character: matching the prefix alone is
             // not accepted.
             t.typed = "secret1";
         },
         344, {}, {}, {}, 1},
        {"record off, prompt cancelled", true, {0},
         [](ViewerCommands& t, FakeConnection* c) {
             c->m_bRecording = true;
             t.promptAnswer = platform::IDCANCEL;
         },
         344, {}, {}, {}, 1},
        {"record off, right lost while asking", true, {0},
         [](ViewerCommands& t, FakeConnection* c) {
             c->m_bRecording = true;
             t.duringPrompt = [c] { c->Grant({}); };
         },
         344, {}, {kNoPermission}, {}, 1},
        {"record off, logged out while asking", true, {0},
         [](ViewerCommands& t, FakeConnection* c) {
             c->m_bRecording = true;
             t.duringPrompt = [c] { c->m_bLoggedIn = false; };
         },
         344, {}, {}, {}, 1},
        {"search while not logged in", true, {2, 3},
         [](ViewerCommands&, FakeConnection* c) { c->m_bLoggedIn = false; }, 361, {}, {}, {}, 0},
        {"search without either right", true, {0, 1, 4, 7}, nullptr, 361, {}, {kNoPermission}, {}, 0},
        {"search, backup right alone, transfer running", true, {3},
         [](ViewerCommands&, FakeConnection* c) { c->m_bTransfer = true; }, 361, {}, {}, {}, 0},
        {"search, backup right alone", true, {3}, nullptr, 361, {}, {}, {"search"}, 0},
        {"search, both rights, transfer running", true, {2, 3},
         [](ViewerCommands&, FakeConnection* c) { c->m_bTransfer = true; }, 361, {}, {}, {"search"}, 0},
        {"search while the record is awaited", true, {2},
         [](ViewerCommands&, FakeConnection* c) { c->m_bDbBusy = true; }, 361, {}, {}, {}, 0},
        {"setup without the right", true, {0, 2, 3}, nullptr, 362, {}, {kNoPermission}, {}, 0},
        {"setup asks the record at once", true, {1}, nullptr, 362, {DB_INFO_REQ}, {}, {}, 0},
        {"setup on sub-product 5 asks the password", true, {1},
         [](ViewerCommands&, FakeConnection* c) { c->m_hello.sub_product_num_major = 5; }, 362, {DB_INFO_REQ}, {},
         {}, 1},
        {"setup on sub-product 6, wrong password", true, {1},
         [](ViewerCommands& t, FakeConnection* c) {
             c->m_bSubProduct6 = true;
             t.typed = "guess";
         },
         362, {}, {}, {}, 1},
        {"local search", false, {}, nullptr, 363, {}, {}, {"local"}, 0},
        {"local search while the record is awaited", true, {},
         [](ViewerCommands&, FakeConnection* c) { c->m_bDbBusy = true; }, 363, {}, {}, {}, 0},
        {"firmware from another account", true, {0, 1, 2, 3, 4, 5, 6, 7},
         [](ViewerCommands&, FakeConnection* c) { c->m_hello.account = 1; }, 374, {}, {kNoPermission}, {}, 0},
        {"firmware for the first account", true, {}, nullptr, 374, {}, {(11 << 16) | 1}, {}, 0},
        {"firmware while the record is awaited", true, {},
         [](ViewerCommands&, FakeConnection* c) { c->m_bDbBusy = true; }, 374, {}, {}, {}, 0},
        {"live starts", true, {}, nullptr, 369, {LIVE_REQ}, {}, {}, 0},
        {"live stops", true, {}, [](ViewerCommands&, FakeConnection* c) { c->m_bLive = true; }, 369, {LIVE_STOP}, {},
         {}, 0},
        {"live during a remote playback", true, {},
         [](ViewerCommands&, FakeConnection* c) { c->m_bRemotePlay = true; }, 369, {}, {}, {}, 0},
        {"live during a local playback", true, {},
         [](ViewerCommands& t, FakeConnection*) {
             t.viewer->m_pLocalPlay = new CLocalPlayThread(t.viewer.get(), &t.clock);
         },
         369, {}, {}, {}, 0},
        {"audio without live view", true, {}, nullptr, 378, {}, {}, {}, 0},
        {"audio on in live view", true, {}, [](ViewerCommands&, FakeConnection* c) { c->m_bLive = true; }, 378,
         {AUDIO_ONOFF_REQ}, {}, {}, 0},
        {"reboot without a connection", false, {}, nullptr, 1072, {}, {}, {}, 0},
        {"reboot asks through its notice", true, {}, nullptr, 1072, {}, {20 << 16}, {}, 0},
        {"version", false, {}, nullptr, 367, {}, {19 << 16}, {}, 0},
        {"save while the display is idle", true, {}, nullptr, 372, {}, {}, {}, 0},
        {"hidden buttons", true, {0, 1, 2, 3, 4, 5, 6, 7}, nullptr, 368, {}, {}, {}, 0},
        {"", true, {0, 1, 2, 3, 4, 5, 6, 7}, nullptr, 376, {}, {}, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Prompt settings are reset on each pass because a case's state hook may have changed
        // them.
        typed = "secret";
        promptAnswer = platform::IDOK;
        duringPrompt = nullptr;
        prompts.clear();
        opened.clear();
        slotHeld = false;
        FakeConnection* c = nullptr;
        if (k.connect) {
            c = &Connect();
            c->Grant(k.rights);
        }
        if (k.state)
            k.state(*this, c);
        Click(k.command);
        // Without a connection nothing can have been sent, so the expected list must be empty.
        EXPECT_EQ(c ? c->TakeIds() : std::vector<int>{}, k.sent);
        EXPECT_EQ(TakeNotices(), k.notices);
        EXPECT_EQ(opened, k.windows);
        if (!opened.empty()) {
            EXPECT_TRUE(slotHeld); // the window stood in its slot while it ran
        }
        EXPECT_EQ(int(prompts.size()), k.prompts);
        // Once the command has returned, the viewer no longer points to a password prompt,
        // whatever the prompt's outcome.
        EXPECT_EQ(viewer->m_pPasswordDlg, nullptr);
        if (c) {
            // The search window gives back its slot when it closes.
            EXPECT_EQ(c->GetWindowSlot(SLOT_SEARCH), nullptr);
            // The connection claims live view for several cases; with no decoders built in these
            // tests, stopping live view on disconnect would have nothing to stop.
            c->m_bLive = false; // no decoders to stop: the connection goes quietly
        }
        // An engine made by a case's state hook is removed here, in the same way TearDown removes
        // one.
        if (CLocalPlayThread* engine = viewer->m_pLocalPlay) {
            viewer->m_pLocalPlay = nullptr;
            delete engine;
        }
        // A firmware dialog whose notice was not answered goes with the connection.
        QPointer<QWidget> firmware =
            c ? dynamic_cast<QWidget*>(c->GetWindowSlot(SLOT_FIRMWARE)) : nullptr;
        // OnConnect with a client present ends the connection, and the assert below requires that.
        viewer->OnConnect(); // disconnects
        ASSERT_EQ(viewer->m_pNetClient.Get(), nullptr);
        EXPECT_TRUE(firmware.isNull());
        // Notices posted by the disconnect are delivered and dropped so that they do not count
        // against the next case.
        QCoreApplication::sendPostedEvents(viewer.get());
        TakeNotices();
    }
}

// The search window has to use the existing connection's socket rather than open one of its own.
TEST_F(ViewerCommands, SearchWindowGetsTheConnectionsSocket)
{
    FakeConnection& c = Connect();
    c.Grant({2});
    Click(CViewerDlg::IDC_RSEARCH);
    ASSERT_EQ(opened, std::vector<std::string>{"search"});
    EXPECT_TRUE(sameSocket);
}

TEST_F(ViewerCommands, SetupRecordWindowSendsTheEditedRecordOnOkOnly)
{
    FakeConnection& c = Connect();
    c.Grant({1});
    // Busy flag and record length together stand in for a requested record that has now arrived.
    c.m_bDbBusy = true;
    c.PretendRecordArrived();
    setupAnswer = platform::IDOK;
    // The record-ready message opens the setup window synchronously, so its callback has already
    // run when SendMessage returns.
    viewer->SendMessage(WM_SETUP_DB_READY, 0, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"setup"});
    EXPECT_TRUE(slotHeld);
    EXPECT_EQ(c.GetWindowSlot(SLOT_SETUP), nullptr);
    EXPECT_EQ(viewer->m_setupDb.Data()[0], 0x5A);
    // What goes back is the record as the window left it (the connection
    // adds the record's CRC in front).
    const std::vector<Sent> sent = c.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, DB_UPDATE_REQ);
    // Header, the 4-byte CRC the connection puts in front, and the 8176 record bytes; the byte
    // right after the CRC is the one the window changed.
    ASSERT_EQ(sent[0].bytes.size(), 16u + 4 + 8176);
    EXPECT_EQ(sent[0].bytes[16 + 4], 0x5A);

    // The same record ready a second time, now answered with cancel.
    setupAnswer = platform::IDCANCEL;
    opened.clear();
    viewer->SendMessage(WM_SETUP_DB_READY, 0, 0);
    EXPECT_EQ(opened, std::vector<std::string>{"setup"});
    EXPECT_TRUE(c.TakeIds().empty());
    // A cancel still ends the request, so a later setup command is not blocked by a busy flag left
    // set.
    EXPECT_FALSE(c.m_bDbBusy);
    // The cancelled copy (it holds passwords) is wiped.
    EXPECT_EQ(viewer->m_setupDb.NetworkBytes(), SetupDbRecord().NetworkBytes());

    // Without a window of its own the request is over all the same.
    env.windows.remoteSetup = nullptr;
    viewer.reset(); // a main window without the setup window's maker
    // The viewer is rebuilt because it copies the window makers from env only when it is
    // constructed.
    viewer = std::make_unique<NoticeKeepingViewer>(nullptr, env);
    viewer->Create(nullptr);
    FakeConnection& d = Connect();
    d.m_bDbBusy = true;
    viewer->SendMessage(WM_SETUP_DB_READY, 0, 0);
    EXPECT_FALSE(d.m_bDbBusy);
}

TEST_F(ViewerCommands, SetupRecordGoesOutInNetworkOrderWhateverOrderTheCopyIsIn)
{
    FakeConnection& c = Connect();
    c.PretendRecordArrived();
    std::uint8_t wire[SetupDbRecord::kSize] = {};
    // Markers placed at known offsets of the record in wire order; after the round trip they must
    // come back in the same place.
    wire[4] = 1, wire[5] = 2, wire[6] = 3, wire[7] = 4;
    wire[6400] = 0xAB, wire[6401] = 0xCD;
    viewer->StoreSetupDb(wire, sizeof wire);
    // As a cancelled setup window leaves it; a refusal's re-send must not send it so.
    viewer->m_setupDb.ToHostOrder();
    // The bytes of this 4-byte field have been reversed by the switch to host order, which shows
    // the copy really is no longer in wire order.
    ASSERT_EQ(viewer->m_setupDb.Data()[4], 4);
    // Sending has to produce wire order from the copy, whichever order the copy is in at the
    // moment.
    c.SendSetupDb();
    const std::vector<Sent> sent = c.Take();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 16u + 4 + SetupDbRecord::kSize);
    // The whole record after the CRC matches the wire bytes exactly.
    EXPECT_EQ(std::memcmp(sent[0].bytes.data() + 16 + 4, wire, sizeof wire), 0);
    EXPECT_EQ(viewer->m_setupDb.GetOrder(), SetupDbRecord::Order::Host) << "the copy itself is left alone";
}

// When the window's own code drops the connection, the window must still be destroyed once it
// returns; a QPointer going null shows that it was.
TEST_F(ViewerCommands, WindowsGoEvenWhenTheConnectionWentWhileTheyRan)
{
    QPointer<platform::Dialog> seen;
    env.windows.remoteSearch = [&](CViewerDlg& main, NetSocketPtr, unsigned char) {
        // Runs inside the modal window: the connection is already gone when the window returns.
        auto w = std::make_unique<FakeWindow>([&main] { main.OnConnect(); }, platform::IDCANCEL); // disconnects
        seen = w.get();
        return w;
    };
    // Rebuilt so that the viewer takes the new search-window maker.
    viewer.reset();
    viewer = std::make_unique<NoticeKeepingViewer>(nullptr, env);
    viewer->Create(nullptr);
    Connect().Grant({2});
    Click(CViewerDlg::IDC_RSEARCH);
    EXPECT_EQ(viewer->m_pNetClient.Get(), nullptr);
    EXPECT_TRUE(seen.isNull());
}

// Checks the bytes of the shown-channels message: id 16 with a 4-byte payload in live view, id 80
// during remote playback, and a big-endian channel mask as the payload.
TEST_F(ViewerCommands, ReSendOfTheShownChannelsOnTheWire)
{
    FakeConnection& c = Connect();
    c.m_bLive = true;
    CDisplayDlg& display = *viewer->m_pDisplayDlg;
    // Channels 1 to 4 are active, so every tile can show a channel.
    display.SetActiveChannels(0x000F, false);
    viewer->SetLayout(0); // one tile: channel 1
    std::vector<Sent> sent = c.Take();
    ASSERT_EQ(sent.size(), 1u);
    // Header 00 00 08 00 gives id 16 and the length word gives a payload of 4; the payload 00 00
    // 00 01 is the one tile's channel 1.
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0x00, 0x00, 0x00, 0x01}));

    // A remote playback of channels 2 and 3 shown in four tiles: only they go.
    c.m_bLive = false;
    c.m_bRemotePlay = true;
    // Header 00 00 28 00 gives id 80 (0x2800 >> 7). The payload 0x06 is the four shown channels 1
    // to 4 cut down to the playback's mask of channels 2 and 3.
    c.m_dwPlayChannelMask = 0x0006;
    viewer->SetLayout(1);
    sent = c.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<std::uint8_t>{0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x04, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0x00, 0x00, 0x00, 0x06}));

    // While stepping, another set of shown channels asks for fresh pictures.
    c.m_nPlayState = 1;
    viewer->m_nShownMask = 0x000F;
    viewer->SetLayout(0);
    EXPECT_TRUE(c.m_bShownChanged);
    c.m_bRemotePlay = false;
}

// Goes through the remote play table in the playback buttons test with real clicks: forward play
// (state 3) allows pause but not step back, and once paused only the steps and the directions
// apply.
TEST_F(ViewerCommands, RemotePlaybackButtonsAndStop)
{
    FakeConnection& c = Connect();
    c.m_bRemotePlay = true;
    viewer->m_pDisplayDlg->SetDisplayMode(DISPLAY_REMOTE_PLAY);
    c.m_nPlayState = 3;
    Click(340); // step back while playing: nothing
    Click(343); // pause
    // Stands for the paused state: after this, pause no longer applies, while step back (command
    // 1) and step forward (command 7) do.
    c.m_bStepping = true;
    Click(343); // pause while paused: nothing
    Click(340);
    Click(346);
    EXPECT_EQ(c.commands, (std::vector<int>{4, 1, 7}));

    // Stop: the playback ends and a page the playback came from is not reopened.
    {
        // Search answers and resume data are filled in under m_answerLock, the lock that guards
        // them.
        std::lock_guard<std::mutex> lock(c.m_answerLock);
        c.m_searchResume.valid = 1;
        const MonthInfoRecord month{};
        c.m_answerCopies.ReplaceLastYearRecords(&month, 1);
        const DaySpanRecord span{};
        c.m_answerCopies.ReplaceLastSpanRecords(&span, 1);
        c.m_answerCopies.KeepResumeCopies();
    }
    // Stop sends RPLAY_STOP, ends the playback and drops the resume point. The year records are
    // cleared, both the latest and the ones kept for resume, while the span records stay.
    Click(345);
    EXPECT_EQ(c.TakeIds(), std::vector<int>{RPLAY_STOP});
    EXPECT_FALSE(c.m_bRemotePlay);
    EXPECT_FALSE(c.IsSearchResumeValid());
    EXPECT_EQ(c.m_answerCopies.m_nLastYearRecords, 0);
    EXPECT_EQ(c.m_answerCopies.m_nResumeYearRecords, 0);
    EXPECT_EQ(c.m_answerCopies.m_nLastSpanRecords, 1);
    // With the playback ended, stop sends nothing.
    Click(345); // none runs any more
    EXPECT_TRUE(c.TakeIds().empty());
}

// Releasing the seek slider sets the target to the span start plus the slider position, 1000 + 40
// = 1040. If playback was paused (mode 4), the engine moves into a step mode: 7 at the
// paused-forward speed, 1 at speed 0. A playing engine (mode 3) keeps its mode.
TEST_F(ViewerCommands, SeekReleasedWhilePausedStepsTowardsThePause)
{
    viewer->m_pDisplayDlg->SetDisplayMode(DISPLAY_LOCAL_PLAY);
    auto* engine = new CLocalPlayThread(viewer.get(), &clock);
    viewer->m_pLocalPlay = engine;
    engine->m_tSpanStart = 1000;
    struct Case {
        int speed;
        int mode;
        int after;
    } cases[] = {{CLocalPlayThread::kSpeedPausedForward, 4, 7}, {0, 4, 1}, {1, 3, 3}};
    for (const Case& k : cases) {
        engine->m_nSpeed = k.speed;
        engine->m_nMode = k.mode;
        // Pressing the slider only marks the seek as pressed; the target and the mode change only
        // on release.
        viewer->SendMessage(WM_IMAGESLIDER_BEGIN, CViewerDlg::IDC_SLIDER_SEEK, 40);
        EXPECT_EQ(engine->m_nSeekState.load(), LOCAL_SEEK_PRESSED);
        viewer->SendMessage(WM_IMAGESLIDER_END, CViewerDlg::IDC_SLIDER_SEEK, 40);
        EXPECT_EQ(engine->m_tSeekTarget.load(), 1040u);
        EXPECT_EQ(engine->m_nMode.load(), k.after) << "speed " << k.speed;
    }
}

// Without a connection every kind gives -1. With audio on channels 1 and 3 and channel 2 selected:
// kinds 1 and 2 give 2 for channel 2, channel 0 gives 0 from GetAudioMark but 1 from
// GetAudioMarkAll, and kinds 0 and 3 give -1.
TEST_F(ViewerCommands, AudioMarksByKindAndChannel)
{
    // Without a connection or an engine: no mark at all.
    for (int kind : {0, 1, 2, 3, 4})
        EXPECT_EQ(viewer->GetAudioMark(kind, 0), -1) << kind;
    FakeConnection& c = Connect();
    c.m_nAudioMask = 0x0005; // channels 1 and 3 carry audio
    viewer->m_nAudioChannel = 2;
    struct Case {
        int kind, channel, mark, markAll;
    } cases[] = {{1, 2, 2, 2}, {2, 2, 2, 2}, {1, 0, 0, 1}, {1, 1, 0, 0}, {2, 3, 0, 0}, {0, 2, -1, -1}, {3, 2, -1, -1}};
    for (const Case& k : cases) {
        EXPECT_EQ(viewer->GetAudioMark(k.kind, k.channel), k.mark) << k.kind << " " << k.channel;
        EXPECT_EQ(viewer->GetAudioMarkAll(k.kind, k.channel), k.markAll) << k.kind << " " << k.channel;
    }
    // With no channel carrying audio the mark falls to 0, not -1, because the connection is still
    // there.
    c.m_nAudioMask = 0;
    EXPECT_EQ(viewer->GetAudioMark(1, 2), 0);
}

// The transfer messages drive one progress window, which the connection also holds in its progress
// slot: begin sets the range 0..wParam, progress sets the position, end removes the window.
TEST_F(ViewerCommands, TransferProgressWindowFollowsTheWriter)
{
    FakeConnection& c = Connect();
    viewer->SendMessage(WM_TRANSFER_BEGIN, 2048, 0);
    CProgressDlg* progress = viewer->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(c.GetWindowSlot(SLOT_PROGRESS), progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->m_progress.GetRangeMin(), 0);
    EXPECT_EQ(progress->m_progress.GetRangeMax(), 2048);
    EXPECT_EQ(progress->m_progress.GetPos(), 0);
    viewer->SendMessage(WM_TRANSFER_PROGRESS, 512, 0);
    EXPECT_EQ(progress->m_progress.GetPos(), 512);
    // A second transfer's window replaces a window still standing.
    QPointer<CProgressDlg> first = progress;
    // A second begin destroys the window already standing instead of opening a second one.
    viewer->SendMessage(WM_TRANSFER_BEGIN, 100, 0);
    EXPECT_TRUE(first.isNull());
    viewer->SendMessage(WM_TRANSFER_END, 0, 0);
    EXPECT_EQ(viewer->ProgressWindow(), nullptr);
    EXPECT_EQ(c.GetWindowSlot(SLOT_PROGRESS), nullptr);

    // The end of the connection takes the window with it; so does an end
    // that comes after the connection has gone.
    viewer->SendMessage(WM_TRANSFER_BEGIN, 100, 0);
    first = viewer->ProgressWindow();
    // Disconnecting destroys a progress window that is still open.
    viewer->OnConnect();
    EXPECT_TRUE(first.isNull());
    // A begin that arrives after the connection is gone opens no window.
    viewer->SendMessage(WM_TRANSFER_BEGIN, 100, 0); // without a connection: nothing
    EXPECT_EQ(viewer->ProgressWindow(), nullptr);
}

TEST_F(ViewerCommands, LocalPlaylistAndResumeGoWholly)
{
    LocalPlayItem fields;
    viewer->m_playlist.AppendPlayItem(fields);
    LocalPlayItem* last = viewer->m_playlist.AppendPlayItem(fields);
    // The current item is the tail, as when the list was played to its end; freeing must still
    // clear both pointers.
    viewer->m_playlist.SetCurrent(last); // played to its end
    viewer->FreeLocalPlaylist();
    EXPECT_EQ(viewer->m_playlist.Current(), nullptr);
    EXPECT_EQ(viewer->m_playlist.Tail(), nullptr);
    EXPECT_TRUE(viewer->m_playlist.IsEmpty());

    // The resume of a day page: its copied nodes go and every field is zero.
    viewer->m_localResume.bValid = 1;
    viewer->m_localResume.nSourcePage = 2;
    viewer->m_localResume.tPlayStart = 1000;
    const LocalDayNode node{0x3, 1, 100, 200, nullptr};
    viewer->m_localResume.AppendDayNode(node);
    viewer->m_localResume.AppendDayNode(node);
    // Returns 0, frees the copied day nodes and zeroes every field, including the head and tail
    // pointers of the node list.
    EXPECT_EQ(viewer->ClearLocalResumeState(), 0);
    EXPECT_EQ(viewer->m_localResume.bValid, 0);
    EXPECT_EQ(viewer->m_localResume.nSourcePage, 0);
    EXPECT_EQ(viewer->m_localResume.tPlayStart, 0u);
    EXPECT_EQ(viewer->m_localResume.pDayNodes, nullptr);
    EXPECT_EQ(viewer->m_localResume.pDayNodesTail, nullptr);
}

TEST_F(ViewerCommands, CaptionFontOfTheDialogs)
{
    platform::LogFont lf;
    // Set beforehand to show that the call writes into a font that already has values in it.
    lf.lfItalic = true;
    viewer->GetBoldLogFont(&lf, 9);
    // A negative height asks for character height: 9 scaled by 4/3 gives 12. The weight of 700 is
    // bold.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfQuality, platform::ANTIALIASED_QUALITY);
    EXPECT_EQ(lf.lfFaceName, "Arial Bold");
    // With the display window gone there is no source for the font, so the call leaves the struct
    // as it found it; the height set to 5 shows this.
    viewer->OnQuit(); // the display window goes
    platform::LogFont untouched;
    untouched.lfHeight = 5;
    viewer->GetBoldLogFont(&untouched, 9);
    EXPECT_EQ(untouched.lfHeight, 5);
}
