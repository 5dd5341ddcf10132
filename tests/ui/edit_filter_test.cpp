#include "ui/EditFilters.h"

#include "support/KeyInput.h"

#include <gtest/gtest.h>

using namespace EditFilters;

namespace {

struct FilterCase {
    char32_t code;
    bool id, digit, color, fileName;
};

// One row per character: what each edit does with it, typed.
const FilterCase kCases[] = {
    {8, true, true, true, true},     // Backspace
    {127, true, true, true, true},   // Ctrl+Backspace
    {3, false, false, true, true},   // Ctrl+C
    {22, false, false, true, true},  // Ctrl+V
    {24, false, false, true, true},  // Ctrl+X
    {' ', true, false, true, true},
    {'!', false, false, true, true},
    {'"', false, false, true, false},
    {'#', false, false, true, true},
    {'*', false, false, true, false},
    {'+', false, false, true, true},
    {'-', true, false, true, true},
    {'.', true, false, true, true},
    {'/', true, false, true, false},
    {'0', true, true, true, true},
    {'9', true, true, true, true},
    {':', false, false, true, false},
    {'<', false, false, true, false},
    {'>', false, false, true, false},
    {'?', false, false, true, false},
    {'@', true, false, true, true},
    {'A', true, false, true, true},
    {'Z', true, false, true, true},
    {'[', false, false, true, true},
    {'\\', false, false, true, false},
    {'_', true, false, true, true},
    {'`', false, false, true, true},
    {'a', true, false, true, true},
    {'z', true, false, true, true},
    {'{', false, false, true, true},
    {'|', false, false, true, false},
    {U'\u00e9', false, false, true, true}, // é
    {U'\u4e2d', false, false, true, true}, // a CJK letter
};

} // namespace

TEST(EditFilterTest, TypedCharacters)
{
    for (const FilterCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code " << unsigned(c.code));
        EXPECT_EQ(IdEditAccepts(c.code), c.id);
        EXPECT_EQ(DigitEditAccepts(c.code), c.digit);
        EXPECT_EQ(ColorEditAccepts(c.code), c.color);
        EXPECT_EQ(FileNameEditAccepts(c.code), c.fileName);
    }
}

TEST(EditFilterTest, PastedTextKeepsOnlyAcceptedCharacters)
{
    const QString pasted = QString::fromUtf8("a:b/c-1.2 é!\"*?|<>\\x");
    EXPECT_EQ(FilterText(pasted, IdEditAccepts), QString("ab/c-1.2 x"));
    EXPECT_EQ(FilterText(pasted, DigitEditAccepts), QString("12"));
    EXPECT_EQ(FilterText(pasted, ColorEditAccepts), pasted);
    EXPECT_EQ(FilterText(pasted, FileNameEditAccepts), QString::fromUtf8("abc-1.2 é!x"));
    // A character outside the basic plane stays whole or goes whole.
    const QString emoji = QString::fromUtf8("x\xF0\x9F\x98\x80y");
    EXPECT_EQ(FilterText(emoji, FileNameEditAccepts), emoji);
    EXPECT_EQ(FilterText(emoji, IdEditAccepts), QString("xy"));
}

// --- The edit controls: the filter sits between the keyboard (or a paste) and the field.

#include "platform/Dialog.h"
#include "ui/ColorEdit.h"
#include "ui/DigitEdit.h"
#include "ui/FileNameEdit.h"
#include "ui/IdEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

void Paste(platform::Edit& edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    edit.LineEdit()->paste(); // as the context menu's Paste does
}

// Counts the EN_CHANGE notifications its child edits send.
class ChangeCounter : public platform::Window {
public:
    int changes = 0;

protected:
    void OnCommand(int, int code) override
    {
        if (code == platform::EN_CHANGE)
            ++changes;
    }
};

} // namespace

TEST(EditControlTest, TypedAndPastedTextPassTheFilter)
{
    CIdEdit id;
    keys::TypeStrokes(id.LineEdit(), "ab!c#1.x");
    EXPECT_EQ(id.GetWindowText(), "abc1.x");
    // The copy/paste chords are swallowed in the ID and digit edits...
    QApplication::clipboard()->setText("zz");
    keys::Stroke(id.LineEdit(), Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    EXPECT_EQ(id.GetWindowText(), "abc1.x");
    // ...while a paste from the context menu is filtered like typing.
    Paste(id, "+y:z");
    EXPECT_EQ(id.GetWindowText(), "abc1.xyz");

    CDigitEdit digits;
    Paste(digits, "12-3.4a");
    EXPECT_EQ(digits.GetWindowText(), "1234");
    keys::Stroke(digits.LineEdit(), Qt::Key_Backspace, QString(QChar(8)), Qt::NoModifier);
    EXPECT_EQ(digits.GetWindowText(), "123");

    CFileNameEdit name;
    Paste(name, QString::fromUtf8("a\"b*c/d:e<f>g?h\\i|j k.é"));
    EXPECT_EQ(name.GetWindowText(), QString::fromUtf8("abcdefghij k.é"));
    keys::Stroke(name.LineEdit(), Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    // The file-name edit lets the paste chord through, and the pasted text is filtered.
    EXPECT_EQ(name.GetWindowText(), QString::fromUtf8("abcdefghij k.éabcdefghij k.é"));
}

TEST(EditControlTest, CtrlASelectsAllInEveryEdit)
{
    CIdEdit id;
    CDigitEdit digits;
    CColorEdit colour;
    CFileNameEdit name;
    platform::Edit* edits[] = {&id, &digits, &colour, &name};
    for (platform::Edit* edit : edits) {
        SCOPED_TRACE(edit->metaObject()->className());
        edit->SetWindowText("1234");
        edit->LineEdit()->setCursorPosition(2);
        keys::Stroke(edit->LineEdit(), Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        EXPECT_EQ(edit->LineEdit()->selectedText(), "1234");
        keys::TypeStrokes(edit->LineEdit(), "5"); // typing replaces what Ctrl+A selected
        EXPECT_EQ(edit->GetWindowText(), "5");
    }
}

TEST(EditControlTest, PasswordStyleLimitAndChangeNotices)
{
    ChangeCounter parent;
    CIdEdit password(&parent);
    password.SetPasswordStyle(true);
    password.SetLimitText(8);
    keys::TypeStrokes(password.LineEdit(), "abcdefghij");
    EXPECT_EQ(password.GetWindowText(), "abcdefgh");
    EXPECT_EQ(password.LineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_NE(password.LineEdit()->displayText(), password.GetWindowText());
    EXPECT_EQ(parent.changes, 8);

    // Rewriting the text notifies even when it stays the same.
    password.SetWindowText("abc");
    password.SetWindowText("abc");
    EXPECT_EQ(parent.changes, 10);

    CColorEdit color(&parent);
    color.SetTextColor(platform::RGB(60, 60, 120));
    EXPECT_EQ(color.LineEdit()->palette().color(QPalette::Active, QPalette::Text), QColor(60, 60, 120));
    EXPECT_EQ(color.LineEdit()->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));
}

TEST(EditControlTest, TheLimitHoldsWhatIsTypedOrPastedNotWhatTheProgramSets)
{
    ChangeCounter parent;
    CIdEdit edit(&parent);
    edit.SetLimitText(5);
    edit.SetWindowText("abcdefg"); // longer than the limit: shown whole
    EXPECT_EQ(edit.GetWindowText(), "abcdefg");
    const int changes = parent.changes;
    keys::TypeStrokes(edit.LineEdit(), "x"); // full: refused, nothing changes
    EXPECT_EQ(edit.GetWindowText(), "abcdefg");
    EXPECT_EQ(parent.changes, changes);
    keys::Stroke(edit.LineEdit(), Qt::Key_Backspace, QString(QChar(8)), Qt::NoModifier);
    EXPECT_EQ(edit.GetWindowText(), "abcdef");
    Paste(edit, "12"); // still too long: nothing of it fits
    EXPECT_EQ(edit.GetWindowText(), "abcdef");

    // Typing over a selection: the selection goes first.
    edit.SetWindowText("abcde");
    edit.SetSel(1, 3);
    keys::TypeStrokes(edit.LineEdit(), "x");
    EXPECT_EQ(edit.GetWindowText(), "axde");
    // A paste keeps as much as fits, where it went in.
    edit.LineEdit()->setCursorPosition(1);
    Paste(edit, "123");
    EXPECT_EQ(edit.GetWindowText(), "a1xde");
    EXPECT_EQ(edit.LineEdit()->cursorPosition(), 2);

    // Characters the program set that the filter would refuse stay when the
    // rest is edited; only what is typed or pasted is filtered.
    edit.SetLimitText(0);
    edit.SetWindowText(QString::fromUtf8("a#é"));
    edit.LineEdit()->end(false);
    keys::TypeStrokes(edit.LineEdit(), "b");
    Paste(edit, "!c");
    EXPECT_EQ(edit.GetWindowText(), QString::fromUtf8("a#ébc"));
}
