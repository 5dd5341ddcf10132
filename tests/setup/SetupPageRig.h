#pragma once
// A remote setup window offscreen on a fixture record, for the pages' tests:
// the recorder it talks about (channels, sub-product, firmware, logged in or
// no connection at all), the page opened through the window's own show
// method, clicks and pop-up choices as the user makes them, and the exact set
// of record bytes a step changed.
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopupDlg.h"
#include "setup/SetupPage.h"
#include "setup/SetupSliderPopupDlg.h"

#include "net/NetClient.h"
#include "platform/Edit.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace setuptest {

// The recorder a page is opened for.
struct Recorder {
    int channels = 16; // 0: no connection
    int subMajor = 0;
    int subMinor = 0;
    int fwMajor = 5;
    int fwMinor = 0;
};

inline Recorder Sub6(int channels = 16)
{
    Recorder r;
    r.channels = channels;
    r.subMajor = 6;
    return r;
}

inline Recorder Firmware(int major, int minor, int subMajor = 0)
{
    Recorder r;
    r.fwMajor = major;
    r.fwMinor = minor;
    r.subMajor = subMajor;
    return r;
}

// Every byte of the fixture is 128..255: no page value (0, 1, 2, 50 ...)
// can be written over one without showing up as a change.
inline void FillFixture(SetupDbRecord& record)
{
    for (std::size_t i = 0; i < SetupDbRecord::kSize; ++i)
        record.Data()[i] = std::uint8_t((i * 7 + 3) | 0x80);
}

class SetupPageRig {
public:
    SetupPageRig() { FillFixture(record); }
    ~SetupPageRig() { Close(); }

    // Opens the window for `rec` (the record's version bytes say its
    // firmware) and, through its show method, the page of `slot`.
    template <class Page>
    Page& Open(SetupPageId slot, const Recorder& rec = Recorder(), const SetupPageArgs& args = SetupPageArgs())
    {
        Close();
        record.Data()[0] = std::uint8_t(rec.fwMajor);
        record.Data()[1] = std::uint8_t(rec.fwMinor);
        client.reset();
        if (rec.channels > 0) {
            client = std::make_unique<CNetClient>(nullptr, nullptr);
            client->m_hello.channel_num = std::uint8_t(rec.channels);
            client->m_hello.sub_product_num_major = std::uint8_t(rec.subMajor);
            client->m_hello.sub_product_num_minor = std::uint8_t(rec.subMinor);
            client->m_bSubProduct6 = rec.subMajor == 6;
            client->m_bSub52 = rec.subMajor == 5 && rec.subMinor == 2;
        }
        RemoteSetupEnv env;
        env.client = [this] { return client.get(); };
        frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
        frame->Create(nullptr);
        QCoreApplication::sendPostedEvents();
        CSetupPage* page = frame->ShowPage(slot, args);
        QCoreApplication::sendPostedEvents();
        before = record;
        auto* typed = dynamic_cast<Page*>(page);
        EXPECT_NE(typed, nullptr) << "page of slot " << int(slot);
        return *typed;
    }

    void Close()
    {
        if (frame && frame->IsCreated())
            frame->DestroyWindow();
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The record offsets that differ from when the page opened (or from the last Mark).
    std::vector<int> Changed() const
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < SetupDbRecord::kSize; ++i)
            if (record.Data()[i] != before.Data()[i])
                out.push_back(int(i));
        return out;
    }
    void Mark() { before = record; }
    int At(int offset) const { return record.Data()[offset]; }
    void Put(int offset, int value) { record.Data()[offset] = std::uint8_t(value); }

    // A button pressed, a label clicked, as their owner hears it.
    static void Click(platform::Window& owner, int id)
    {
        owner.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
        QCoreApplication::sendPostedEvents();
    }
    // A list pop-up's item i chosen (false when no list is open).
    bool Choose(int item)
    {
        CSetupListPopupDlg* list = frame->ListPopup();
        if (!list)
            return false;
        Click(*list, CSetupListPopupDlg::IDC_ITEM0 + item);
        return true;
    }
    // The slider pop-up's row i dragged to `value` (false when none is open).
    bool Drag(int i, int value)
    {
        CSetupSliderPopupDlg* popup = frame->SliderPopup();
        if (!popup)
            return false;
        popup->Slider(i).SetPos(value);
        popup->SendMessage(WM_IMAGESLIDER_CHANGE, platform::WPARAM(CSetupSliderPopupDlg::IDC_SLIDER0 + i),
                           popup->Slider(i).GetPos());
        return true;
    }
    // A slider of a page dragged to `value`.
    static void Drag(platform::Window& page, CImageSlider& slider, int value)
    {
        slider.SetPos(value);
        page.SendMessage(WM_IMAGESLIDER_CHANGE, platform::WPARAM(slider.GetDlgCtrlID()), slider.GetPos());
    }

    SetupDbRecord record;
    SetupDbRecord before;
    std::unique_ptr<CNetClient> client;
    std::unique_ptr<CRemoteSetupDlg> frame;
};

// Keys typed into an edit, one character each (Backspace as '\b').
inline void Type(platform::Edit& edit, const QString& text)
{
    for (QChar c : text) {
        const int key = c == QLatin1Char('\b') ? int(Qt::Key_Backspace)
                        : c.isLetter() && c.unicode() < 128 ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                            : int(c.unicode());
        const QString chars = c == QLatin1Char('\b') ? QString(QChar(8)) : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(edit.LineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, chars);
        QCoreApplication::sendEvent(edit.LineEdit(), &release);
    }
}

inline QString Res(unsigned id)
{
    return platform::Resources::Instance().LoadString(id);
}

} // namespace setuptest
