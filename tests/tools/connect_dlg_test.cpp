/*
 * Drives the connect dialog as an operator would, through typed keys and button commands, and
 * checks what it hands back, what it writes to the settings store and how the history file grows.
 * Each test opens the dialog through Run, whose callback acts while DoModal's event loop is
 * running and must end the dialog itself. The fixture gives every test a fresh temporary folder,
 * settings file and clock, and a resolver that needs no network, so results do not vary with the
 * machine. A MessageAnswerer made before the dialog answers the modal messages the dialog raises
 * and keeps their lines for comparison.
 */
#include "tools/ConnectDlg.h"

#include "net/NetSocket.h"
#include "platform/SettingsStore.h"
#include "ui/MessageDlg.h"

#include "MessageAnswerer.h"
#include "support/FailingSettingsFile.h"
#include "support/KeyInput.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Focuses the line edit first so the typed keys reach it as they would from the keyboard; typing
// goes through the field's key handling, where the port's digit filter and length limit act.
void TypeInto(Edit& edit, const QString& text)
{
    edit.LineEdit()->setFocus();
    keys::Type(edit.LineEdit(), text);
}

// MAKELONG puts the id in the low word and BN_CLICKED in the high word, the form of a button's
// click notification, so the dialog handles it as if that button were pressed; a click that opens
// a modal window returns only once that window closes (see the history pick below).
void Click(Window& dlg, int id)
{
    dlg.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED));
}

class ConnectDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The history warning is told only once across dialogs; clearing it here keeps an earlier
        // test's warning from silencing this one's.
        ResetHistoryWarning();
        // Each test gets its own settings file inside the temporary folder, which QTemporaryDir
        // removes with the fixture.
        m_store = std::make_unique<SettingsStore>(m_dir.path() + "/settings.reg");
        m_env.pStore = m_store.get();
        // The history goes under this location; ConnectHistoryPath adds the Log folder and the
        // file name.
        m_env.location = fs::path(m_dir.path().toStdString()) / "H264";
        // Returns 1000, 1001 and so on at successive calls, so every history write gets a later
        // last-use time than the one before.
        m_env.now = [this] { return m_now++; };
        // Every name is found but those under .invalid, which nobody's are.
        m_env.resolve = [](const std::string& a) {
            if (a == "recorder.lan")
                return std::string("10.9.8.7");
            return IsDottedNumber(a.c_str()) || a.ends_with(".invalid") ? a : std::string("10.9.8.8");
        };
    }

    // Opens the dialog; `inside` runs once it is up.
    int Run(CConnectDlg& dlg, std::function<void()> inside)
    {
        // Queued with a zero delay, the callback runs only once DoModal's event loop is going,
        // with the dialog up; it must close the dialog, or DoModal never returns.
        QTimer::singleShot(0, [inside] { inside(); });
        return dlg.DoModal();
    }

    std::size_t HistorySize() const
    {
        std::error_code ec;
        // A missing file sets the error code instead of throwing and counts as 0 bytes; a history
        // of n records is 8 + n * CONNECT_INFO_RECORD_SIZE bytes.
        const auto size = fs::file_size(ConnectHistoryPath(m_env.location), ec);
        return ec ? 0 : std::size_t(size);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    ConnectDlgEnv m_env;
    std::uint32_t m_now = 1000;
};

} // namespace

TEST_F(ConnectDlgTest, FirstRunUsesDefaultPortThenTheStoredOne)
{
    {
        // The 230 passed here is the window's layered alpha, as the check below reads it back.
        CConnectDlg dlg(nullptr, 230, m_env);
        const int result = Run(dlg, [&] {
            EXPECT_EQ(dlg.size(), QSize(356, 182));
            EXPECT_EQ(dlg.GetLayeredAlpha(), 230);
            EXPECT_EQ(dlg.PortEdit().GetWindowText(), "2000"); // the port OK uses, greyed
            EXPECT_FALSE(dlg.PortEdit().isEnabled());
            EXPECT_TRUE(dlg.Button(CConnectDlg::IDC_MODIFY).isVisible());
            EXPECT_FALSE(dlg.Button(CConnectDlg::IDC_DEFAULT).isVisible());
            EXPECT_EQ(dlg.AddressEdit().geometry(), QRect(130, 23, 152, 16));
            EXPECT_TRUE(dlg.PasswordEdit().IsPasswordStyle());
            // Leading zeros are kept: the address comes back, and is stored, exactly as typed.
            TypeInto(dlg.AddressEdit(), "010.001.002.003");
            TypeInto(dlg.IdEdit(), "admin");
            // Eleven characters are typed but GetPassword gives back only the first eight.
            TypeInto(dlg.PasswordEdit(), "pw123456789");
            TypeInto(dlg.DescriptionEdit(), "Lobby");
            // Return in the last field accepts the dialog as OK would.
            keys::Press(dlg.DescriptionEdit().LineEdit(), Qt::Key_Return);
        });
        ASSERT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetAddress(), "010.001.002.003");
        EXPECT_EQ(dlg.GetPort(), 2000);
        EXPECT_EQ(dlg.GetID(), "admin");
        EXPECT_EQ(dlg.GetPassword(), "pw123456");
        EXPECT_EQ(dlg.GetDescription(), "Lobby");
    }
    // OK stored the port it used, so from here on the dialog no longer opens in its default-port
    // state.
    EXPECT_EQ(m_store->QueryDword(kServerIPKey, "Port"), 2000u);
    // The header plus one record: the first connection was appended to a new history.
    EXPECT_EQ(HistorySize(), 8u + CONNECT_INFO_RECORD_SIZE);

    CConnectDlg again(nullptr, 255, m_env);
    const int result = Run(again, [&] {
        EXPECT_EQ(again.AddressEdit().GetWindowText(), "010.001.002.003");
        EXPECT_EQ(again.PortEdit().GetWindowText(), "2000");
        // With a port stored, the field is editable and the Default button shown, the reverse of
        // the first run.
        EXPECT_TRUE(again.PortEdit().isEnabled());
        EXPECT_TRUE(again.Button(CConnectDlg::IDC_DEFAULT).isVisible());
        EXPECT_EQ(again.IdEdit().GetWindowText(), "admin");
        EXPECT_EQ(again.PasswordEdit().GetWindowText(), ""); // never kept
        EXPECT_EQ(again.DescriptionEdit().GetWindowText(), "Lobby");
        keys::Press(&again, Qt::Key_Return);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(HistorySize(), 8u + CONNECT_INFO_RECORD_SIZE); // the same recorder: refreshed, not added
}

TEST_F(ConnectDlgTest, PortButtonsRewriteThePortAndEmptyTheDescription)
{
    // A stored last server with port 3000 opens the dialog in its custom-port state, its
    // description filled in.
    SaveServerSetting(*m_store, "cam", 3000, "u", "old text");
    CConnectDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.DescriptionEdit().GetWindowText(), "old text");
        // Default puts back 2000, greys the field and also empties the description.
        Click(dlg, CConnectDlg::IDC_DEFAULT);
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "2000");
        EXPECT_FALSE(dlg.PortEdit().isEnabled());
        EXPECT_EQ(dlg.DescriptionEdit().GetWindowText(), "");
        EXPECT_TRUE(dlg.IsDefaultPort());

        dlg.DescriptionEdit().SetWindowText("again");
        // Modify empties both the port and the description and leaves the port open for typing.
        Click(dlg, CConnectDlg::IDC_MODIFY);
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "");
        EXPECT_TRUE(dlg.PortEdit().isEnabled());
        EXPECT_EQ(dlg.DescriptionEdit().GetWindowText(), "");

        // A port out of range keeps the dialog open with the port emptied; nothing is written.
        TypeInto(dlg.PortEdit(), "65536");
        // 65536 is one past the largest port and 0 is not a port: both fall outside 1..65535, the
        // range IsValidConnectPort accepts.
        Click(dlg, IDOK);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "");
        TypeInto(dlg.PortEdit(), "0");
        Click(dlg, IDOK);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "");
        // Digits only: letters, signs and blanks never reach the field, typed or pasted.
        TypeInto(dlg.PortEdit(), "x-8 0a");
        // Of "x-8 0a" only the 8 and the 0 get through.
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "80");
        QApplication::clipboard()->setText("+5.a3");
        dlg.PortEdit().LineEdit()->paste();
        // The paste keeps only 5 and 3 and puts them after "80", giving 8053.
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "8053");
        dlg.PortEdit().SetWindowText(QString());
        TypeInto(dlg.PortEdit(), "655351"); // five digits at most
        // The sixth digit is dropped, leaving 65535, the largest valid port, which OK then takes.
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "65535");
        Click(dlg, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetPort(), 65535);
    EXPECT_EQ(m_store->QueryDword(kServerIPKey, "Port"), 65535u);
}

TEST_F(ConnectDlgTest, HostNameIsStoredAsTypedAndHandedOverResolved)
{
    CConnectDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        // A host name rather than a dotted address: the fixture's resolver turns it into 10.9.8.7.
        TypeInto(dlg.AddressEdit(), "recorder.lan");
        Click(dlg, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    // The caller gets the resolved number, while the settings and the history keep the name as
    // typed.
    EXPECT_EQ(dlg.GetAddress(), "10.9.8.7");
    EXPECT_EQ(m_store->QueryString(kServerIPKey, "IP", 260), "recorder.lan");
    ConnectHistoryBook book;
    ASSERT_EQ(book.LoadHistory(ConnectHistoryPath(m_env.location)), ConnectHistoryBook::LoadResult::Loaded);
    EXPECT_STREQ(book.Entry(0).szAddress, "recorder.lan");
}

TEST_F(ConnectDlgTest, AddressLongerThanTheHostFieldIsRefused)
{
    MessageAnswerer answers;
    CConnectDlg dlg(nullptr, 255, m_env);
    // A dotted address may carry leading zeros: one that the host field cannot hold.
    const QString longName = QString(CONNECT_HOST_FIELD - 7, QChar('0')) + "1.2.3.4";
    const int result = Run(dlg, [&] {
        TypeInto(dlg.AddressEdit(), longName);
        Click(dlg, IDOK);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.AddressEdit().GetWindowText(), longName); // not cut
        // Escape closes the dialog, so DoModal returns IDCANCEL; the message itself was answered
        // with Enter by the answerer.
        keys::Press(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].value(0), "The address is too long.");
    // A refused address leaves no trace: no history file and no stored IP.
    EXPECT_EQ(HistorySize(), 0u);
    EXPECT_FALSE(m_store->QueryString(kServerIPKey, "IP", 260).has_value());
}

TEST_F(ConnectDlgTest, AddressesTheConnectionCannotUseAreNamedAndNothingIsWritten)
{
    MessageAnswerer answers;
    CConnectDlg dlg(nullptr, 255, m_env);
    // An empty field, a three-part address, the all-zero address, a part above 255, and a name the
    // fixture's resolver leaves unresolved.
    const QStringList refused = {"", "192.168.1", "0.0.0.0", "10.0.0.300", "nowhere.invalid"};
    const int result = Run(dlg, [&] {
        for (const QString& address : refused) {
            // SetWindowText replaces the whole field at once, so each address is tried on its own.
            dlg.AddressEdit().SetWindowText(address);
            Click(dlg, IDOK);
            EXPECT_TRUE(dlg.isVisible()) << address.toStdString();
            EXPECT_EQ(dlg.AddressEdit().GetWindowText(), address); // left as typed, to be mended
        }
        // Leading zeros still make a complete address, which is taken and handed on as typed.
        dlg.AddressEdit().SetWindowText("192.168.001.010");
        Click(dlg, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetAddress(), "192.168.001.010");
    const std::vector<QStringList> told = {
        {"Enter the recorder's address."},
        {"This is not a complete address:", "\"192.168.1\"", "Type four numbers from 0 to 255."},
        {"This address names no recorder:", "\"0.0.0.0\"", "Type the recorder's own address."},
        {"This is not a complete address:", "\"10.0.0.300\"", "Type four numbers from 0 to 255."},
        {"This name cannot be found:", "\"nowhere.invalid\"", "Check it, or type the numeric address."}};
    // Compared as joined lines so a mismatch prints whole messages; one message per refused
    // address, in the order tried.
    EXPECT_EQ(MessageAnswerer::Joined(answers.seen), MessageAnswerer::Joined(told));
    // Only the address that was taken reached the settings and the history.
    EXPECT_EQ(m_store->QueryString(kServerIPKey, "IP", 260), "192.168.001.010");
    EXPECT_EQ(HistorySize(), 8u + CONNECT_INFO_RECORD_SIZE);
}

TEST_F(ConnectDlgTest, UnwritableHistoryDoesNotStopTheConnectionAndIsToldOnce)
{
    MessageAnswerer answers;
    // A plain file named blocked stands where the location folder would be, so its Log subfolder
    // cannot be created.
    std::ofstream(m_dir.path().toStdString() + "/blocked") << "x";
    m_env.location = fs::path(m_dir.path().toStdString()) / "blocked"; // no Log folder can exist here
    // Two dialogs in a row: each connects, but only the first raises the warning.
    for (int i = 0; i < 2; ++i) {
        CConnectDlg dlg(nullptr, 255, m_env);
        const int result = Run(dlg, [&] {
            dlg.AddressEdit().SetWindowText("10.0.0.5");
            Click(dlg, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetAddress(), "10.0.0.5");
    }
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].value(1), "Your data goes unrecorded.");
}

TEST_F(ConnectDlgTest, FullHistoryStillConnects)
{
    ConnectHistoryBook book;
    // Fill the history to its cap so that no new recorder can be added.
    for (int i = 0; i < MAX_CONNECT_HISTORY; ++i) {
        ConnectInfoRecord r;
        r.SetAddress("h" + std::to_string(i));
        r.nPort = 2000;
        r.nLastUse = 1;
        book.Append(r);
    }
    ASSERT_TRUE(book.SaveHistory(ConnectHistoryPath(m_env.location)));
    MessageAnswerer answers;
    CConnectDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        // newcomer matches none of h0 onwards, so it would need a new entry.
        TypeInto(dlg.AddressEdit(), "newcomer");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0], (QStringList{"Connection lists are Full...", "Your data goes unrecorded."}));
    // The file keeps its full size: nothing was appended.
    EXPECT_EQ(HistorySize(), 8u + MAX_CONNECT_HISTORY * CONNECT_INFO_RECORD_SIZE);
}

// A last server that cannot be stored is told, once, and the connection
// still goes ahead; the store keeps it for its next save, while the file
// keeps its old bytes.
TEST_F(ConnectDlgTest, AServerThatCannotBeStoredIsToldAndStillConnects)
{
    const QString path = m_dir.path() + "/settings.reg";
    // The old server is saved through the working store, and the file's bytes are read before any
    // failure is set up.
    SaveServerSetting(*m_store, "old.example", 2000, "u", "before");
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();
    // From here each save of the settings file fails with ENOSPC; the store over it replaces the
    // working one and the dialog is pointed at it.
    auto file = std::make_shared<FailingSettingsFile>(path);
    file->failWith = ENOSPC;
    m_store = std::make_unique<SettingsStore>(file);
    m_env.pStore = m_store.get();

    MessageAnswerer answers;
    CConnectDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        // Empty the address the stored server filled in before typing the new one.
        dlg.AddressEdit().SetWindowText(QString());
        TypeInto(dlg.AddressEdit(), "10.0.0.5");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // One save was tried, at OK, and the failure did not lead to another.
    EXPECT_EQ(file->saves, 1);
    ASSERT_EQ(answers.seen.size(), 1u);
    // The message's lines joined: the file's path and the system's text for ENOSPC.
    EXPECT_EQ(answers.seen[0].join(' ').toStdString(), "The settings could not be saved to " + path.toStdString()
                                                           + ": " + std::strerror(ENOSPC)
                                                           + ". They hold until the program ends.");
    // The store still holds the new address in memory, while the file below keeps its old bytes.
    EXPECT_EQ(m_store->QueryString(kServerIPKey, "IP", 260), "10.0.0.5");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
}

TEST_F(ConnectDlgTest, PassSaveNoKeepsIdAndPasswordEmpty)
{
    m_store->SetString(kServerIPKey, "ID", "admin"); // an ID is stored, but no port: the default-port state
    ConnectHistoryBook book;
    ConnectInfoRecord r;
    r.SetAddress("10.0.0.9");
    r.nPort = 2001;
    r.SetID("keeper");
    r.SetDescription("gate");
    r.nLastUse = 5;
    book.Append(r);
    ASSERT_TRUE(book.SaveHistory(ConnectHistoryPath(m_env.location)));
    // With passwords not saved, neither the stored ID nor the picked entry's ID is shown or
    // stored.
    m_env.bPassSave = false;

    CConnectDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.IdEdit().GetWindowText(), "");
        EXPECT_EQ(dlg.PasswordEdit().GetWindowText(), "");
        // Pick the entry from the address book.
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* list = qobject_cast<CConnectListDlg*>(w); list && list->isVisible()) {
                    // Three columns, the third holding the description.
                    EXPECT_EQ(list->List().GetColumnCount(), 3);
                    EXPECT_EQ(list->List().GetItemText(0, 2), "gate");
                    list->List().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                    keys::Press(list, Qt::Key_Return);
                }
            }
        });
        Click(dlg, CConnectDlg::IDC_HISTORY);
        EXPECT_EQ(dlg.AddressEdit().GetWindowText(), "10.0.0.9");
        // The field shows the port OK connects to: the entry's, which can be changed.
        EXPECT_EQ(dlg.PortEdit().GetWindowText(), "2001");
        EXPECT_TRUE(dlg.PortEdit().isEnabled());
        EXPECT_FALSE(dlg.IsDefaultPort());
        EXPECT_TRUE(dlg.Button(CConnectDlg::IDC_DEFAULT).isVisible());
        // The entry's ID, keeper, is left out as well.
        EXPECT_EQ(dlg.IdEdit().GetWindowText(), "");
        EXPECT_EQ(dlg.DescriptionEdit().GetWindowText(), "gate");
        Click(dlg, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dlg.GetPort(), 2001);
    EXPECT_EQ(dlg.GetID(), "");
    // OK wrote an empty ID over the stored admin.
    EXPECT_EQ(m_store->QueryString(kServerIPKey, "ID", 16), "");
    // The entry's recorder and port: its history entry is refreshed, not doubled.
    ASSERT_EQ(book.LoadHistory(ConnectHistoryPath(m_env.location)), ConnectHistoryBook::LoadResult::Loaded);
    // Address and port match the entry, so it is refreshed rather than added.
    ASSERT_EQ(book.Count(), 1);
    EXPECT_STREQ(book.Entry(0).szAddress, "10.0.0.9");
    EXPECT_EQ(book.Entry(0).nPort, 2001u);
}
