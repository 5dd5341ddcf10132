#pragma once
// CFileNameDlg: asks for a file name before snapshots are saved and before a
// backup is written; the caller takes the text (Escape leaves it empty). The
// field refuses the characters a file name may not hold.
#include "platform/Dialog.h"
#include "ui/FileNameEdit.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

class CFileNameDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 1028, IDC_FILENAME = 383 };
    static constexpr int kPromptChars = 260;

    // `prompt` is shown beside the field (the program passes "File Name").
    CFileNameDlg(QWidget* parent, unsigned char opacity, const char* prompt);

    QString m_strFileName;

    CFileNameEdit& FileNameEdit() { return m_edtFileName; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnOK() override;

private:
    CFileNameEdit m_edtFileName;
    CTextImageButton m_btnOK;
    CSkinHelper m_skin;
    platform::Bitmap m_bmpSkin;
    platform::Bitmap m_bmpPrompt;
    platform::Rect m_rcSkin{0, 0, 356, 86};
    platform::Rect m_rcPrompt{14, 22, 120, 37};
    unsigned char m_nOpacity;
    QString m_strPrompt;
};
