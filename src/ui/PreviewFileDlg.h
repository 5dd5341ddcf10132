#pragma once
// CPreviewFileDlg: the open-file dialog of the Load command, with a preview
// pane beside the file list: the picture of the file under the cursor,
// stretched into a 360 x 240 picture control inside a frame, and its size
// above as "(width x height)" (nothing while no picture is shown: before a
// file is picked, for a file that is no picture and after a change of folder).
//
// It is Qt's own (non-native) file dialog, so the pane can be placed inside
// it. The dialog is as wide as its texts need: the current folder's path in
// "Look in", the places of the side bar and the file types, each whole. UI
// thread only.
#include "ui/PictureCtrl.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QGroupBox;
class QLabel;

class CPreviewFileDlg : public QFileDialog {
    Q_OBJECT
public:
    // Control ids of the pane, as its template numbers them.
    enum { IDD_PANE = 102, IDC_SIZE = 390, IDC_FRAME = 391, IDC_PICTURE = 392 };
    static constexpr int kPaneWidth = 440, kPaneHeight = 340;
    static constexpr int kPictureWidth = 360, kPictureHeight = 240;
    static constexpr int kFrameWidth = 400, kFrameHeight = 280;

    // open: an open dialog (else a save dialog); defaultExt is added to a
    // typed name without an extension; filter pairs descriptions and patterns
    // as "text|patterns|text|patterns||".
    CPreviewFileDlg(bool open, const QString& defaultExt, const QString& fileName, const QString& filter,
                    QWidget* parent);

    // Runs the dialog: IDOK with a file chosen, else IDCANCEL.
    int DoModal();
    // The chosen file's path (empty before OK).
    QString GetPathName() const;

    // The selection moved to `path`: its picture and size are shown.
    void OnFileNameChange(const QString& path);
    // Another folder: the pane forgets its picture.
    void OnFolderChange();

    CPictureCtrl& PictureCtrl() { return *m_pPicture; }
    QString SizeText() const;
    QWidget* PreviewPane() const { return m_pPane; }

    // "text|patterns|..." to Qt's name filters "text (patterns)", the
    // patterns' semicolons becoming blanks.
    static QStringList ToNameFilters(const QString& filter);

    // Widens the controls whose texts would be cut (the folder's path, the
    // side bar's places, the file types) and the dialog with them; DoModal and
    // every change of folder do it.
    void FitToContent();

private:
    void SetSizeText(int width, int height);

    QWidget* m_pPane = nullptr;
    CPictureCtrl* m_pPicture = nullptr;
    QLabel* m_pSize = nullptr;
    QGroupBox* m_pFrame = nullptr;
};
