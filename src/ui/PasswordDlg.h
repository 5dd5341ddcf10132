#pragma once
// CPasswordDlg: asks for a password of at most eight characters before a
// guarded action; the caller compares the text. The field shows masking
// characters only. Enter answers OK, Escape Cancel.
#include "platform/Dialog.h"
#include "ui/IdEdit.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

// The face both prompts (password, file name) share: the 356 x 86 skin, then
// the prompt background with the prompt text centred on it in white bold
// 9-point "Arial Bold"; the dialog is as large as the skin, dragged by it and
// centred on its parent.
class PromptFace {
public:
    // OnInitDialog: loads the bitmaps, sizes and centres the dialog and sets its drag area.
    void Setup(platform::Dialog& dialog);
    // OnEraseBkgnd.
    void Draw(platform::Dc& dc, const QString& prompt);

private:
    CSkinHelper m_skin;
    platform::Bitmap m_bmpSkin;
    platform::Bitmap m_bmpPrompt;
    platform::Rect m_rcSkin{0, 0, 356, 86};
    platform::Rect m_rcPrompt{14, 22, 120, 37};
};

class CPasswordDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 112, IDC_PASSWORD = 383 };
    static constexpr int kMaxChars = 8;

    CPasswordDlg(QWidget* parent, unsigned char opacity);

    // The text typed, taken over on OK; empty at start. The caller clears it
    // once compared.
    QString m_strPassword;

    CIdEdit& PasswordEdit() { return m_edtPassword; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnOK() override;

private:
    CIdEdit m_edtPassword;
    CTextImageButton m_btnOK;
    CTextImageButton m_btnCancel;
    PromptFace m_face;
    unsigned char m_nOpacity;
};
