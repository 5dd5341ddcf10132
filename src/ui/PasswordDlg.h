#pragma once
// CPasswordDlg: asks for a password of at most eight characters before a
// guarded action; the caller compares the text. The field shows masking
// characters only. Enter answers OK, Escape Cancel.
#include "platform/Dialog.h"
#include "ui/IdEdit.h"
#include "ui/ImageButton.h"
#include "ui/SkinHelper.h"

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
    CSkinHelper m_skin;
    platform::Bitmap m_bmpSkin;
    platform::Bitmap m_bmpPrompt;
    platform::Rect m_rcSkin{0, 0, 356, 86};
    platform::Rect m_rcPrompt{14, 22, 120, 37};
    unsigned char m_nOpacity;
};

// The face both prompts share: the skin, then the prompt background with the
// prompt text centred on it in white bold 9-point "Arial Bold".
void DrawPromptFace(platform::Dc& dc, CSkinHelper& skin, const platform::Bitmap& bmpSkin,
                    const platform::Bitmap& bmpPrompt, const platform::Rect& rcSkin, const platform::Rect& rcPrompt,
                    const QString& prompt);
