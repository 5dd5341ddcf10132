#pragma once
// CFloatingPanel: what the small modeless skinned windows that float over the
// video share: they are seen through at the opacity they were made with, stay
// inside the video area when dragged, Enter and Escape close nothing, and
// WM_CLOSE destroys the window (what goes with it is the window's
// PostNcDestroy). UI thread only.
#include "platform/Dialog.h"
#include "ui/SkinHelper.h"

class CFloatingPanel : public platform::Dialog {
    Q_OBJECT
protected:
    CFloatingPanel(const platform::DialogTemplate* tpl, QWidget* parent, unsigned char opacity);

    // The window seen through at the panel's opacity.
    void ApplyOpacity() { CSkinHelper::SetWindowOpacity(this, m_nOpacity); }

    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;
    void OnWindowPosChanging(platform::WindowPos& pos) override;
    void OnOK() override {}
    void OnCancel() override {}

    unsigned char m_nOpacity;
    CSkinHelper m_skin;
};
