#pragma once
// The real main window logged in to the recorder emulator on loopback, with
// temporary folders, a private settings file and no sound card: for driving
// the program's own windows as an operator would.
#include "RecorderEmulator.h"

#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "platform/Mixer.h"
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "support/ViewerEnv.h"
#include "ui/FileNameDlg.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace viewertest {

inline std::unique_ptr<platform::MixerBackend> NoCard() { return nullptr; }

// Answers every file-name prompt that opens while it lives, in turn: keeps
// the text the prompt opened with, types the next of `names` and presses OK
// (Escape() for a name: presses Escape as the prompt opened). A prompt past
// the last name fails the test and is closed.
class PromptAnswers {
public:
    static QString Escape() { return QStringLiteral("\x1b"); }
    explicit PromptAnswers(std::vector<QString> names) : m_names(std::move(names))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    // The text each prompt opened with, in turn.
    const std::vector<QString>& Offered() const { return m_offered; }

private:
    void Answer()
    {
        auto* prompt = qobject_cast<CFileNameDlg*>(QApplication::activeModalWidget());
        if (!prompt || prompt->property("answered").toBool())
            return;
        prompt->setProperty("answered", true);
        m_offered.push_back(prompt->FileNameEdit().GetWindowText());
        if (m_offered.size() > m_names.size()) {
            ADD_FAILURE() << "a prompt more than was answered";
            prompt->EndDialog(platform::IDCANCEL);
            return;
        }
        const QString& name = m_names[m_offered.size() - 1];
        if (name == Escape()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(prompt, &escape);
            return;
        }
        prompt->FileNameEdit().SetWindowText(name);
        prompt->SendMessage(platform::WM_COMMAND, platform::MAKELONG(platform::IDOK, platform::BN_CLICKED));
    }

    std::vector<QString> m_names;
    std::vector<QString> m_offered;
    QTimer m_timer;
};

struct ViewerRig {
    explicit ViewerRig(emu::EmulatorConfig config = Quiet()) : emulator(Prepare(config))
    {
        started = emulator.Start();
        env = TestViewerEnvironment(tmp.path());
        // The notices are answered at once and kept, first line each (and
        // every line in `messages`, every row the window shows in `shown`):
        // with the next of `answers` while there is one, else OK.
        env.messageDialog = [this](CMessageDlg& dlg) {
            notices.emplace_back(dlg.m_nLineCount > 0 ? dlg.m_szLines[0] : "");
            messages.emplace_back();
            for (int i = 0; i < dlg.m_nLineCount; ++i)
                messages.back().emplace_back(dlg.m_szLines[i]);
            shown.emplace_back();
            for (const CMessageDlg::Row& row : dlg.Rows())
                shown.back().push_back(row.text.toStdString());
            if (answers.empty())
                return platform::IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
        env.connectDialog = LoopbackConnectDialog(emulator.Port());
        platform::Mixer::SetFactoryForTests(&NoCard);
        platform::Resources::Instance().Open(platform::Resources::DefaultPath());
    }
    ~ViewerRig()
    {
        if (viewer) {
            viewer->OnQuit();
            viewer->DestroyWindow();
            viewer.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emulator.Stop();
        platform::Mixer::SetFactoryForTests(nullptr);
    }
    static emu::EmulatorConfig Quiet()
    {
        emu::EmulatorConfig c;
        c.media = false;
        c.channels = 4;
        return c;
    }
    static emu::EmulatorConfig Prepare(emu::EmulatorConfig c)
    {
        c.port = 0;
        return c;
    }

    // Starts the main window, which connects at once; true once live view runs.
    bool StartLive()
    {
        if (!started)
            return false;
        viewer = std::make_unique<CViewerDlg>(nullptr, env);
        viewer->Create(nullptr);
        if (!PumpUntil([&] { return Client() && Client()->m_bLive.load(); }))
            return false;
        // What the receive thread queued for the window on the way (the
        // layout buttons of live view among it) is handled now, as the event
        // loop would before the operator's next click; the wait above may
        // have found live view begun without handling any of it.
        QCoreApplication::sendPostedEvents();
        return true;
    }
    CNetClient* Client() const { return viewer ? viewer->m_pNetClient.Get() : nullptr; }

    // Before StartLive: a Replace question runs for real, and the recorder
    // closes the connection as it opens; every box is kept as before. A
    // question that stays without its connection is answered `onceGone`
    // (IDOK, IDCANCEL) when the connection has gone; with 0 it must close by
    // itself.
    void CloseConnectionAtQuestion(int onceGone = 0)
    {
        const auto keep = env.messageDialog;
        env.messageDialog = [this, keep, onceGone](CMessageDlg& dlg) {
            const int kept = keep(dlg);
            if (dlg.m_nCancelText != CMessageDlg::kNoText)
                return kept;
            QTimer::singleShot(0, [this] { emulator.CloseClient(); });
            if (onceGone != 0) {
                auto* gone = new QTimer(&dlg);
                QObject::connect(gone, &QTimer::timeout, &dlg, [this, &dlg, onceGone] {
                    if (!Client())
                        dlg.EndDialog(onceGone);
                });
                gone->start(5);
            }
            // Only a question left standing gets here: it fails instead of waiting.
            QTimer::singleShot(60000, &dlg, [&dlg] {
                ADD_FAILURE() << "the question outlived its connection";
                dlg.EndDialog(platform::IDOK);
            });
            return dlg.DoModal();
        };
    }

    // The payloads of every message of this id the recorder has received.
    std::vector<std::vector<std::uint8_t>> Payloads(int id) const
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& m : emulator.Received())
            if (m.Id() == id)
                out.emplace_back(m.Payload(), m.Payload() + m.PayloadSize());
        return out;
    }
    // Waits (pumping the UI) until `count` messages of the id have arrived.
    bool WaitReceived(int id, int count)
    {
        return PumpUntil([&] { return emulator.CountReceived(id) >= count; });
    }

    QTemporaryDir tmp;
    ViewerEnvironment env;
    emu::RecorderEmulator emulator;
    std::unique_ptr<CViewerDlg> viewer;
    bool started = false;
    std::vector<std::string> notices; // first line of each notice shown
    std::vector<std::vector<std::string>> messages; // every line of each notice shown
    std::vector<std::vector<std::string>> shown;    // the rows each notice's window shows
    std::deque<int> answers;                         // the next dialogs' answers (IDOK, IDCANCEL)
};

} // namespace viewertest
