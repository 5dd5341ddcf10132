#include "platform/Edit.h"

#include <algorithm>

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>

namespace platform {

namespace {
constexpr int kNoLimit = 32767; // QLineEdit's own default

// The character code a key press stands for, as the filtered edits judge it;
// 0 for keys that are not characters (moves, Delete, Enter ...).
QList<char32_t> CharCodes(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    if (e->key() == Qt::Key_Backspace)
        return {ctrl ? char32_t(127) : char32_t(8)};
    // Select all is a command of the field, as on every Linux desktop, not a
    // character a filter could refuse.
    if (e->matches(QKeySequence::SelectAll))
        return {};
    if (ctrl && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return {char32_t(e->key() - Qt::Key_A + 1)}; // Ctrl+C = 3, Ctrl+V = 22, Ctrl+X = 24 ...
    if (e->matches(QKeySequence::Paste))
        return {char32_t(22)};
    if (e->matches(QKeySequence::Copy))
        return {char32_t(3)};
    if (e->matches(QKeySequence::Cut))
        return {char32_t(24)};
    QList<char32_t> codes;
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
        return codes;
    for (uint c : text.toUcs4())
        codes.push_back(char32_t(c));
    return codes;
}
} // namespace

Edit::Edit(QWidget* parent) : Window(parent)
{
    m_line = new QLineEdit(this);
    m_line->setFrame(false);
    m_line->setMaxLength(kNoLimit);
    m_line->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_line);
    connect(m_line, &QLineEdit::textEdited, this, &Edit::OnUserEdit);
    ApplyColors();
}

Edit::~Edit() = default;

void Edit::SetWindowText(const QString& text)
{
    m_line->blockSignals(true);
    m_line->setText(text);
    m_line->blockSignals(false);
    NotifyChange();
}

QString Edit::GetWindowText() const { return m_line->text(); }

void Edit::SetLimitText(int chars)
{
    // The limit holds what can be typed or pasted, not what the program sets:
    // the line edit keeps no limit of its own, which would cut a longer text
    // the program puts in (a name as the recorder sent it).
    m_limit = chars > 0 ? chars : 0;
}

void Edit::SetPasswordStyle(bool on)
{
    ModifyStyle(on ? 0 : ES_PASSWORD, on ? ES_PASSWORD : 0);
    m_line->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

bool Edit::IsPasswordStyle() const { return m_line->echoMode() == QLineEdit::Password; }

void Edit::SetReadOnly(bool on)
{
    ModifyStyle(on ? 0 : ES_READONLY, on ? ES_READONLY : 0);
    m_line->setReadOnly(on);
}

void Edit::SetEditColors(COLORREF text, COLORREF background)
{
    m_textColor = text;
    m_backColor = background;
    ApplyColors();
}

void Edit::SetSel(int start, int end)
{
    if (end < 0)
        end = int(m_line->text().size());
    m_line->setSelection(start, end - start);
}

bool Edit::OnChar(char32_t) { return true; }

void Edit::PreSubclassWindow()
{
    // A template control hands over its text and style as it becomes this edit.
    SetPasswordStyle(GetStyle() & ES_PASSWORD);
    m_line->setReadOnly(GetStyle() & ES_READONLY);
    m_line->blockSignals(true);
    m_line->setText(Window::GetWindowText());
    m_line->blockSignals(false);
    m_lastText = m_line->text();
    if (HasWindowFont()) {
        LogFont lf;
        GetWindowLogFont(&lf);
        Font f;
        f.CreateFontIndirect(lf);
        m_line->setFont(f.QtFont());
    }
    m_line->setGeometry(rect());
}

void Edit::resizeEvent(QResizeEvent* e)
{
    m_line->setGeometry(rect());
    Window::resizeEvent(e);
}

void Edit::focusInEvent(QFocusEvent* e)
{
    m_line->setFocus(e->reason());
}

void Edit::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        m_line->setFont(font());
    Window::changeEvent(e);
}

bool Edit::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_line && e->type() == QEvent::KeyPress) {
        for (char32_t code : CharCodes(static_cast<QKeyEvent*>(e))) {
            if (!OnChar(code))
                return true; // swallowed before the field sees it
            if (code >= 32 && code != 127 && !RoomForTyped())
                return true; // full: a typed character is refused
        }
    }
    return Window::eventFilter(watched, e);
}

bool Edit::RoomForTyped() const
{
    if (m_limit <= 0)
        return true;
    const qsizetype kept = m_line->text().size() - m_line->selectedText().size();
    return kept + 1 <= m_limit;
}

QString Edit::AcceptUserEdit(const QString& before, const QString& after, int& cursor)
{
    // What the edit put in: the part of `after` between what both share at
    // the front and at the back (never splitting a surrogate pair).
    qsizetype front = 0;
    while (front < before.size() && front < after.size() && before[front] == after[front])
        ++front;
    if (front > 0 && front < after.size() && after[front].isLowSurrogate())
        --front;
    qsizetype back = 0;
    while (back < before.size() - front && back < after.size() - front
           && before[before.size() - 1 - back] == after[after.size() - 1 - back])
        ++back;
    if (back > 0 && after.size() - back - 1 >= front && after[after.size() - back - 1].isHighSurrogate())
        --back;
    const QString added = after.mid(front, after.size() - front - back);
    if (added.isEmpty())
        return after; // something was only taken away

    // Only what was put in passes the filter (text the program set stays as
    // it is) and the limit (a longer text the program set can only shrink).
    QString kept;
    for (uint c : added.toUcs4()) {
        const char32_t code = char32_t(c);
        if (OnChar(code))
            kept += QString::fromUcs4(&code, 1);
    }
    const qsizetype removed = before.size() - front - back;
    if (m_limit > 0)
        kept.truncate(std::max<qsizetype>(0, m_limit - (before.size() - removed)));
    if (kept.isEmpty() && m_limit > 0 && before.size() - removed >= m_limit)
        return before; // full: nothing fits, the edit is refused whole
    cursor = int(front + kept.size());
    return after.left(front) + kept + after.right(back);
}

void Edit::OnUserEdit(const QString& text)
{
    if (m_fixing)
        return;
    int cursor = m_line->cursorPosition();
    const QString kept = AcceptUserEdit(m_lastText, text, cursor);
    if (kept != text) {
        m_fixing = true;
        m_line->blockSignals(true);
        m_line->setText(kept);
        m_line->setCursorPosition(qBound(0, cursor, int(kept.size())));
        m_line->blockSignals(false);
        m_fixing = false;
    }
    if (kept != m_lastText)
        NotifyChange();
}

void Edit::NotifyChange()
{
    m_lastText = m_line->text();
    Window::SetWindowText(m_lastText);
    if (Window* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(GetDlgCtrlID()), std::uint16_t(EN_CHANGE)),
                            LPARAM(GetSafeHwnd()));
}

void Edit::ApplyColors()
{
    QPalette pal = m_line->palette();
    pal.setColor(QPalette::Active, QPalette::Text, ToQColor(m_textColor));
    pal.setColor(QPalette::Inactive, QPalette::Text, ToQColor(m_textColor));
    pal.setColor(QPalette::Active, QPalette::Base, ToQColor(m_backColor));
    pal.setColor(QPalette::Inactive, QPalette::Base, ToQColor(m_backColor));
    // A disabled field reads as such: greyed, as the system's edits are.
    pal.setColor(QPalette::Disabled, QPalette::Base, QColor(200, 204, 208));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    m_line->setPalette(pal);
}

} // namespace platform
