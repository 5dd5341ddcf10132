#pragma once
// The remote setup window over a record of the test's own, on a page of the
// Rec menu, with a connection object of chosen channel count and product (or
// none), and the record's changes as (offset, new value) pairs.
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPage.h"

#include "net/NetClient.h"
#include "ui/ImageSlider.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace rectest {

struct Recorder {
    int channels = 4; // 0: no connection object
    int major = 0;    // sub_product_num_major
    int minor = 1;    // sub_product_num_minor
    bool a3 = false;
    bool b0 = false;
    int a2 = 0;
    bool sub6 = false;
};

class RecPageRig {
public:
    ~RecPageRig() { Close(); }

    void Close()
    {
        if (frame)
            frame->DestroyWindow();
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the window on `slot`; the record as the test left it is the base of Changes().
    template <class Page>
    Page* Open(SetupPageId slot, const Recorder& r = Recorder())
    {
        Close();
        client.reset();
        if (r.channels > 0) {
            client = std::make_unique<CNetClient>(nullptr, nullptr);
            client->m_hello.channel_num = std::uint8_t(r.channels);
            client->m_hello.sub_product_num_major = std::uint8_t(r.major);
            client->m_hello.sub_product_num_minor = std::uint8_t(r.minor);
            client->m_bFeatureA3 = r.a3;
            client->m_bFeatureB0 = r.b0;
            client->m_nFeatureA2 = r.a2;
            client->m_bSubProduct6 = r.sub6;
        }
        env.client = [this] { return client.get(); };
        frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
        frame->Create(nullptr);
        frame->m_bSubProduct6 = r.sub6 ? 1 : 0;
        base = Bytes();
        return static_cast<Page*>(frame->ShowPage(slot));
    }

    std::vector<std::uint8_t> Bytes() const { return {record.Data(), record.Data() + SetupDbRecord::kSize}; }
    // Every byte that differs from the record at opening.
    std::map<int, int> Changes() const
    {
        std::map<int, int> diff;
        const std::vector<std::uint8_t> now = Bytes();
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != base[i])
                diff[int(i)] = now[i];
        return diff;
    }
    // Bytes `offset` .. `offset + n - 1`.
    std::vector<int> Range(int offset, int n) const
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(record.Data()[offset + i]);
        return v;
    }
    void Fill(int offset, const std::vector<int>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            record.Data()[std::size_t(offset) + i] = std::uint8_t(values[i]);
    }

    static void Click(platform::Window& parent, int id)
    {
        parent.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
        QCoreApplication::sendPostedEvents();
    }
    // Drags a slider to `pos` (clamped by the slider) and tells its page.
    static void Drag(platform::Window& page, CImageSlider& slider, int pos)
    {
        slider.SetPos(pos);
        page.SendMessage(WM_IMAGESLIDER_CHANGE, platform::WPARAM(slider.GetDlgCtrlID()), pos);
    }

    std::unique_ptr<CNetClient> client;
    RemoteSetupEnv env;
    SetupDbRecord record;
    std::unique_ptr<CRemoteSetupDlg> frame;
    std::vector<std::uint8_t> base;
};

} // namespace rectest
