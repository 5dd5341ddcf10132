/*
 * Tests the connection history dialog against a history file that lives in a fresh temporary
 * folder for each test. The fixture writes a history book there, runs the modal dialog, and reads
 * the file back afterwards to see what the dialog saved. Run queues each test's checks on the
 * event loop, so they run while DoModal is active; they must end the dialog themselves with Enter,
 * Escape or a click. Clicks arrive as command messages and rows are chosen through the list's item
 * state, the same paths user input takes. A separate test checks that ToFieldText cuts UTF-8 only
 * at whole characters.
 */
#include "tools/ConnectListDlg.h"

#include "ui/MessageDlg.h"

#include "MessageAnswerer.h"
#include "support/KeyInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace platform;

namespace {

void Click(Window& dlg, int id)
{
    // The low word holds the control id and the high word BN_CLICKED, so the dialog's own command
    // handling runs, just as it would for a real button press.
    dlg.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED));
}

void Select(CConnectListDlg& dlg, int row)
{
    // The selected and focused bits are set through their mask, which triggers the dialog's
    // selection handling; the tests depend on that to enable OK and to drop an unsaved edit.
    dlg.List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The ID is "id" plus the address, so Record("Cam.Lan", ...) gets "idCam.Lan". nLastUse sets the
// row order, with the highest value on top.
ConnectInfoRecord Record(const std::string& address, std::uint32_t port, std::uint32_t lastUse,
                         const std::string& desc = "")
{
    ConnectInfoRecord r;
    r.SetAddress(address);
    r.nPort = port;
    r.SetID("id" + address);
    r.SetDescription(desc);
    r.nLastUse = lastUse;
    return r;
}

class ConnectListDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetHistoryWarning();
        // Every test starts with an empty folder, so no history file exists until WriteHistory or
        // the dialog creates one.
        m_env.location = fs::path(m_dir.path().toStdString());
    }
    void WriteHistory(std::initializer_list<ConnectInfoRecord> records)
    {
        ConnectHistoryBook book;
        for (const ConnectInfoRecord& r : records)
            book.Append(r);
        // Entries are saved in the order given, but the dialog lists them by last use: in the pick
        // test "old" is written first yet shown second.
        ASSERT_TRUE(book.SaveHistory(History()));
    }
    fs::path History() const { return ConnectHistoryPath(m_env.location); }
    ConnectHistoryBook ReadHistory() const
    {
        ConnectHistoryBook book;
        // The load result goes unchecked here; callers check Count and the entries instead.
        book.LoadHistory(History());
        return book;
    }
    int Run(CConnectListDlg& dlg, std::function<void()> inside)
    {
        // A zero-delay timer fires only once DoModal's event loop is running, so the checks see a
        // dialog that is already shown. Capturing dlg by reference works because Run does not
        // return until the dialog ends.
        QTimer::singleShot(0, [inside, &dlg] {
            inside();
            // A failed assertion returns before the dialog is answered: end it,
            // so the test reports the failure instead of waiting for ever.
            if (testing::Test::HasFatalFailure())
                dlg.EndDialog(-1);
        });
        // Gives back the dialog's end code: IDOK, IDCANCEL, or -1 from the failure path above.
        return dlg.DoModal();
    }

    QTemporaryDir m_dir;
    ConnectDlgEnv m_env;
};

} // namespace

TEST(ConnectFieldText, CutsOnWholeCharacters)
{
    // One code point but two QChars, so a cut made by UTF-16 units could split the pair.
    const QString emoji = QString::fromUcs4(U"\U0001F600"); // four UTF-8 bytes, a surrogate pair in UTF-16
    // 252 + 4 = 256 bytes is over 255, so the whole emoji is dropped rather than three of its
    // bytes.
    EXPECT_EQ(ToFieldText(QString(252, QChar('a')) + emoji, 255), std::string(252, 'a'));
    // 251 + 4 = 255 bytes fits exactly, so the emoji is kept.
    EXPECT_EQ(ToFieldText(QString(251, QChar('a')) + emoji, 255), std::string(251, 'a') + "\xF0\x9F\x98\x80");
    // Each é takes two bytes; three need 6, which is over 5, so two are kept (4 bytes) and no half
    // character is written.
    EXPECT_EQ(ToFieldText(QString(3, QChar(0x00E9)), 5), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(ToFieldText("short", 255), "short");
    EXPECT_EQ(ToFieldText("abc", 0), "");
}

TEST_F(ConnectListDlgTest, PickHandsOverTheEntryWithoutPassword)
{
    WriteHistory({Record("old", 2000, 1, "first"), Record("Cam.Lan", 3001, 9, "newest")});
    CConnectListDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        // Column 0 holds the address, column 2 the ID and column 3 the description, as the checks
        // below read them.
        EXPECT_EQ(dlg.size(), QSize(433, 457));
        EXPECT_EQ(dlg.List().geometry(), QRect(10, 12, 414, 370));
        EXPECT_EQ(dlg.List().GetColumnCount(), 4);
        EXPECT_EQ(dlg.List().GetItemText(0, 0), "Cam.Lan"); // newest first
        EXPECT_EQ(dlg.List().GetItemText(0, 2), "idCam.Lan");
        EXPECT_FALSE(dlg.Button(IDOK).IsButtonEnabled());
        EXPECT_FALSE(dlg.Button(CConnectListDlg::IDC_SAVE).isVisible());
        // OK is disabled while no row is chosen, so Enter leaves the dialog open.
        keys::Press(&dlg, Qt::Key_Return); // nothing chosen: Enter hands nothing over
        EXPECT_TRUE(dlg.isVisible());
        Select(dlg, 0);
        EXPECT_TRUE(dlg.Button(IDOK).IsButtonEnabled());
        keys::Press(&dlg, Qt::Key_Return);
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_strAddress, "Cam.Lan");
    EXPECT_EQ(dlg.m_strPort, "3001");
    EXPECT_EQ(dlg.m_strID, "idCam.Lan");
    // The password comes back empty, and the port comes back as decimal text.
    EXPECT_EQ(dlg.m_strPassword, "");
    EXPECT_EQ(dlg.m_strDescription, "newest");
}

TEST_F(ConnectListDlgTest, DeleteAndEditAreKeptEvenOnCancel)
{
    WriteHistory({Record("a", 1, 5), Record("b", 1, 4), Record("c", 1, 3), Record("d", 1, 2)});
    CConnectListDlg dlg(nullptr, 255, m_env);
    const int result = Run(dlg, [&] {
        // A middle row: the same index stays chosen, now the entry that followed.
        Select(dlg, 1);
        // With rows a, b, c, d, deleting b shifts c up to index 1.
        Click(dlg, CConnectListDlg::IDC_DELETE);
        EXPECT_EQ(dlg.SelectedIndex(), 1);
        EXPECT_EQ(dlg.List().GetItemText(1, 0), "c");
        // The bottom row: the new bottom row is chosen.
        Select(dlg, 2);
        // Rows are now a, c, d; deleting d, the bottom row, moves the selection up to the new
        // bottom row, c, at index 1.
        Click(dlg, CConnectListDlg::IDC_DELETE);
        EXPECT_EQ(dlg.SelectedIndex(), 1);
        EXPECT_TRUE(dlg.Button(CConnectListDlg::IDC_DELETE).IsButtonEnabled());

        // A new description: Edit, type, Save.
        Select(dlg, 0);
        Click(dlg, CConnectListDlg::IDC_EDIT);
        EXPECT_TRUE(dlg.DescriptionEdit().isEnabled());
        EXPECT_TRUE(dlg.Button(CConnectListDlg::IDC_SAVE).isVisible());
        dlg.DescriptionEdit().SetWindowText("front door");
        Click(dlg, CConnectListDlg::IDC_SAVE);
        EXPECT_FALSE(dlg.DescriptionEdit().isEnabled());
        EXPECT_EQ(dlg.List().GetItemText(0, 3), "front door");

        // Choosing another row while editing drops the edit unsaved.
        Click(dlg, CConnectListDlg::IDC_EDIT);
        dlg.DescriptionEdit().SetWindowText("never saved");
        // Changing the selection ends the edit, leaving the box disabled and empty.
        Select(dlg, 1);
        EXPECT_FALSE(dlg.DescriptionEdit().isEnabled());
        EXPECT_EQ(dlg.DescriptionEdit().GetWindowText(), "");
        keys::Press(&dlg, Qt::Key_Escape);
    });
    // Escape still returns IDCANCEL, yet the file below shows both the deletes and the saved
    // description, so those changes are written as they happen.
    EXPECT_EQ(result, IDCANCEL);
    const ConnectHistoryBook saved = ReadHistory();
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_STREQ(saved.Entry(0).szAddress, "a");
    EXPECT_STREQ(saved.Entry(0).szDescription, "front door");
    EXPECT_STREQ(saved.Entry(1).szAddress, "c");
}

TEST_F(ConnectListDlgTest, DeletingTheLastRowDisablesTheButtonsAndAMissingFileIsCreated)
{
    CConnectListDlg empty(nullptr, 255, m_env);
    Run(empty, [&] { keys::Press(&empty, Qt::Key_Escape); });
    // Opening the dialog with no history file creates one that holds only its 8-byte header.
    EXPECT_EQ(fs::file_size(History()), 8u); // the header alone

    WriteHistory({Record("only", 2000, 1)});
    CConnectListDlg dlg(nullptr, 255, m_env);
    Run(dlg, [&] {
        Select(dlg, 0);
        Click(dlg, CConnectListDlg::IDC_DELETE);
        EXPECT_EQ(dlg.List().GetItemCount(), 0);
        EXPECT_FALSE(dlg.Button(IDOK).IsButtonEnabled());
        EXPECT_FALSE(dlg.Button(CConnectListDlg::IDC_DELETE).IsButtonEnabled());
        EXPECT_FALSE(dlg.Button(CConnectListDlg::IDC_EDIT).IsButtonEnabled());
        keys::Press(&dlg, Qt::Key_Escape);
    });
    // Deleting the only record shrinks the file back to the bare header.
    EXPECT_EQ(fs::file_size(History()), 8u);
}

TEST_F(ConnectListDlgTest, EntryWithEmptyAddressHasItsOwnRow)
{
    // Only a foreign file holds such an entry; it is still listed, so rows and
    // entries stay in step and Delete removes the entry shown.
    WriteHistory({Record("first", 1, 9), Record("", 2, 8), Record("third", 3, 7)});
    CConnectListDlg dlg(nullptr, 255, m_env);
    Run(dlg, [&] {
        ASSERT_EQ(dlg.List().GetItemCount(), 3);
        // The entry with an empty address keeps row 1, so choosing row 2 hands over "third".
        EXPECT_EQ(dlg.List().GetItemText(1, 0), "");
        Select(dlg, 2);
        keys::Press(&dlg, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.m_strAddress, "third");
}

TEST_F(ConnectListDlgTest, ImportAsksOnceThenPerDuplicate)
{
    WriteHistory({Record("10.0.0.1", 2000, 50, "mine"), Record("cam", 2000, 40, "mine too")});
    ConnectHistoryBook other;
    other.Append(Record("10.0.0.1", 2000, 60, "theirs"));
    other.Append(Record("CAM", 2000, 70, "theirs too"));
    other.Append(Record("fresh", 2000, 99, "newest"));
    const fs::path otherFile = fs::path(m_dir.path().toStdString()) / "other.log";
    ASSERT_TRUE(other.SaveHistory(otherFile));
    m_env.chooseFile = [&](bool save, const QString& folder) {
        EXPECT_FALSE(save);
        EXPECT_EQ(folder.toStdString(), ConnectHistoryFolder(m_env.location).string());
        return QString::fromStdString(otherFile.string());
    };

    // Cancel to "overwrite all?", then Cancel for the first duplicate and OK for the second.
    MessageAnswerer answers({false, false, true});
    CConnectListDlg dlg(nullptr, 255, m_env);
    Run(dlg, [&] {
        Click(dlg, CConnectListDlg::IDC_IMPORT);
        ASSERT_EQ(dlg.List().GetItemCount(), 3);
        EXPECT_EQ(dlg.List().GetItemText(0, 0), "fresh"); // newest on top
        EXPECT_EQ(dlg.List().GetItemText(1, 3), "theirs too");
        EXPECT_EQ(dlg.List().GetItemText(2, 3), "mine");
        keys::Press(&dlg, Qt::Key_Escape);
    });
    ASSERT_EQ(answers.seen.size(), 3u);
    // The first prompt, the overwrite-all question, is a single part; each prompt for a duplicate
    // lists the address, the port and the question.
    EXPECT_EQ(answers.seen[0].size(), 1);
    EXPECT_EQ(answers.seen[1], (QStringList{"10.0.0.1", "2000", "is already listed. Overwrite it?"}));
    // The prompt shows the stored spelling "cam", not the imported "CAM".
    EXPECT_EQ(answers.seen[2].value(0), "cam");
    EXPECT_EQ(ReadHistory().Count(), 3);
}

TEST_F(ConnectListDlgTest, TornHistoryListsItsWholeRecordsAndIsWrittenBackClean)
{
    // A foreign header, one whole record and the start of a second one.
    WriteHistory({Record("10.0.0.7", 2000, 5, "kept")});
    const fs::path file = History();
    {
        // The first 8 bytes, the header, are overwritten with junk, and 8 more bytes are added
        // past the record as the start of a torn second record.
        std::FILE* f = std::fopen(file.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const unsigned char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        std::fwrite(junk, 1, sizeof junk, f);
        std::fseek(f, 0, SEEK_END);
        std::fwrite(junk, 1, sizeof junk, f);
        std::fclose(f);
    }
    MessageAnswerer answers({true});
    CConnectListDlg dlg(nullptr, 255, m_env);
    Run(dlg, [&] {
        ASSERT_EQ(dlg.List().GetItemCount(), 1);
        EXPECT_EQ(dlg.List().GetItemText(0, 0), "10.0.0.7");
        keys::Press(&dlg, Qt::Key_Escape);
    });
    // The prepared answer is never used, because loading the torn file shows no message.
    EXPECT_TRUE(answers.seen.empty());
    // On close the file is written back as a valid header plus exactly one whole record.
    EXPECT_EQ(fs::file_size(file), 8u + CONNECT_INFO_RECORD_SIZE);
    ASSERT_EQ(ReadHistory().Count(), 1);
    // A new entry can then be appended to the rewritten file.
    EXPECT_EQ(RecordConnectHistory(ConnectHistoryFolder(m_env.location), Record("10.0.0.8", 2000, 6), 9),
              HistoryWriteResult::Appended);
}
