#pragma once
// CSetupCamNameDlg: the camera name page of the remote setup window. One edit
// per camera channel holds the name in the record's slot for it (32 bytes at
// 88 + 32 x i). A name can be typed up to 30 characters, of the characters an
// ID edit takes; a longer name or other characters as the recorder sent them
// are shown and kept until the row is edited.
//
// An edit writes its text and terminator over the front of the slot at once
// (the bytes behind the terminator stay as they were); opening the page
// writes nothing. A slot without a terminator is read to its 32 bytes and
// never past them, and an edited name is written as at most 31 bytes and its
// terminator, so nothing spills into the next slot.
//
// UI thread only.
#include "setup/SetupPage.h"
#include "ui/IdEdit.h"

#include <array>

class CSetupCamNameDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 157, IDC_NAME0 = 530, IDC_CAPTION0 = 790 };
    static constexpr unsigned kBackground = 1657;
    static constexpr int kTypedChars = 30;
    static constexpr int kRows = 16;

    CSetupCamNameDlg();

    CIdEdit& NameEdit(int row) { return m_edtName[std::size_t(row)]; }
    CSkinLabel& Caption(int row) { return m_lblCaption[std::size_t(row)]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    std::array<CIdEdit, kRows> m_edtName;
    std::array<CSkinLabel, kRows> m_lblCaption;
    bool m_bReady = false; // the edits' own set-up writes nothing
};
