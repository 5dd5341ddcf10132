#pragma once
// CFileNameDlg: asks for a file name before snapshots are saved and before a
// backup is written; the caller takes the text (Escape leaves it empty). The
// field refuses the characters a file name may not hold.
#include "platform/Dialog.h"
#include "ui/FileNameEdit.h"
#include "ui/ImageButton.h"
#include "ui/PasswordDlg.h"

class CFileNameDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 1028, IDC_FILENAME = 383 };
    static constexpr int kPromptChars = 260;

    // `prompt` is shown beside the field (the program passes "File Name").
    CFileNameDlg(QWidget* parent, unsigned char opacity, const char* prompt);

    // Set before DoModal: the text the field opens with (empty unless a name
    // is offered again). Afterwards: what the field held at OK, empty after
    // Escape.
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
    PromptFace m_face;
    unsigned char m_nOpacity;
    QString m_strPrompt;
};
