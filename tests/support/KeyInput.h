#pragma once
// Keys and text sent straight to a widget, as the keyboard would send them
// (no window system involved).
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace keys {

// The key a typed character comes with: a letter's key, else the character's code.
inline int KeyOf(QChar c) { return c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode(); }

// A key pressed; no release follows.
inline void Press(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
}

// A key pressed and released.
inline void Stroke(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Press(target, key, text, mods);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &release);
}

// Text typed a character at a time, each a press.
inline void Type(QWidget* target, const QString& text)
{
    for (QChar c : text)
        Press(target, KeyOf(c), QString(c));
}

// Text typed a character at a time, each a press and a release.
inline void TypeStrokes(QWidget* target, const QString& text)
{
    for (QChar c : text)
        Stroke(target, KeyOf(c), QString(c));
}

} // namespace keys
