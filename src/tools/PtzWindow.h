#pragma once
// CPtzWindow: what the three PTZ windows (panel, keypad, dome menu) share
// beyond being floating panels: one skin bitmap the window is sized to and
// dragged by, drawn as its face, and the owner whose connection keeps the
// window in a slot; the window that goes empties that slot. UI thread only.
#include "tools/PtzOwner.h"
#include "ui/FloatingPanel.h"

class CPtzWindow : public CFloatingPanel {
    Q_OBJECT
protected:
    // `slot` is the connection's window slot; the skin bitmap is width x height.
    CPtzWindow(const platform::DialogTemplate* tpl, QWidget* parent, PtzOwner* owner, unsigned char opacity, int slot,
               unsigned skin, int width, int height);

    // Loads the skin, sizes the window to it where it stands, drags it by its
    // whole face and turns the skinned-window keys off.
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void PostNcDestroy() override;

    PtzOwner* m_pOwner;
    platform::Bitmap m_bmpSkin;
    platform::Rect m_rcWindow;

private:
    int m_nSlot;
    unsigned m_nSkin;
};
