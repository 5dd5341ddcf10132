#pragma once
// Answers every modal message dialog that comes up and keeps its lines: with
// the given answers in order (true Enter, false Escape), then with Enter.
#include "support/KeyInput.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <string>
#include <vector>

class MessageAnswerer {
public:
    explicit MessageAnswerer(std::vector<bool> answers = {}) : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(1);
    }
    std::vector<QStringList> seen;

    // Each message as one text, its lines joined by " | " (what a failed
    // comparison prints readably).
    static std::vector<std::string> Joined(const std::vector<QStringList>& messages)
    {
        std::vector<std::string> out;
        for (const QStringList& lines : messages)
            out.push_back(lines.join(" | ").toStdString());
        return out;
    }

private:
    void Poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* msg = qobject_cast<CMessageDlg*>(w);
            if (!msg || !msg->isVisible() || !msg->IsModal())
                continue;
            QStringList lines;
            for (int i = 0; i < msg->m_nLineCount; ++i)
                lines << QString::fromUtf8(msg->m_szLines[i]);
            seen.push_back(lines);
            bool ok = true;
            if (!m_answers.empty()) {
                ok = m_answers.front();
                m_answers.erase(m_answers.begin());
            }
            keys::Press(msg, ok ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
    }
    QTimer m_timer;
    std::vector<bool> m_answers;
};
