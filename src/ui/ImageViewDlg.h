#pragma once
// CImageViewDlg: a captioned tool window without a title that shows one
// picture file, sized to the picture where it stands. It has no buttons:
// Enter, Escape and the close box end it. A file that gives no picture
// (missing, of another kind, undecodable, too large) ends the viewer before
// it is ever shown.
//
// The caller sets m_strPath, runs DoModal and deletes the object. UI thread only.
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "ui/PictureCtrl.h"

#include <QString>

class CImageViewDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 106 };
    // The window is the picture plus this much in each direction.
    static constexpr int kExtraWidth = 44;
    static constexpr int kExtraHeight = 76;

    explicit CImageViewDlg(QWidget* parent);

    QString m_strPath; // the file to show, set before DoModal

    const platform::Bitmap& Picture() const { return m_bitmap; }
    int PictureWidth() const { return m_nWidth; }
    int PictureHeight() const { return m_nHeight; }

protected:
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;

private:
    platform::Bitmap m_bitmap;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
