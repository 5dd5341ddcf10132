#pragma once
// The e-mail pages of the remote setup window.
//
// CSetupEmailDlg: four mail strings (128 bytes each from record byte 3512),
// the e-mail mode (byte 4024: 0, 1 or 2, picked from a list), Send Test Mail
// and, from firmware 5, Change, which opens the schedule page for the mode.
// A string can be typed up to 120 characters of an ID edit's set; one the
// recorder sent longer, or without its terminator, shows at most 127
// characters and an edit writes at most 127 and the terminator, so nothing
// spills into the mode byte. A mode the list has no text for shows a neutral
// text and stays until a mode is chosen.
//
// Send Test Mail sends the record's bytes 3512-4027 as they stand now (the
// strings as edited, not yet sent with OK) in SEND_TEST_MAIL_REQ, through the
// connection's socket, only while logged in; it waits for nothing. The
// recorder's answer is the connection's. The strings go to the recorder as
// the protocol has them; the page never traces them.
//
// CSetupEmailScheduleDlg: the times of the mode it was opened for (record
// bytes 6744-6756): mode 0 two times, mode 1 one time, any other mode a
// weekday choice and a time. Times come from the time slider pop-up; Prev
// hands an open one's values over and returns to the e-mail page.
//
// UI thread only.
#include "setup/SetupPage.h"
#include "ui/IdEdit.h"

#include <array>

class CSetupEmailDlg : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 185, IDC_STRING0 = 530, IDC_CAPTION0 = 790, IDC_MODE = 795,
        IDC_CHANGE = 480, IDC_TEST_MAIL = 482,
    };
    static constexpr unsigned kBackground = 1689;
    static constexpr int kStrings = 4;
    static constexpr int kTypedChars = 120;
    static constexpr int kShownChars = 127;
    static constexpr int kTestMailLength = 516;

    CSetupEmailDlg();

    CIdEdit& StringEdit(int i) { return m_edt[std::size_t(i)]; }
    CSkinLabel& Caption(int i) { return m_lblCaption[std::size_t(i)]; }
    CSkinLabel& ModeLabel() { return m_lblMode; }
    CTextImageButton& ChangeButton() { return m_btnChange; }
    CTextImageButton& TestMailButton() { return m_btnTestMail; }
    // Sends the test mail request when logged in; true when it was handed to the socket.
    bool SendTestMail();

    void ApplyListChoice(int row, int index) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<CIdEdit, kStrings> m_edt;
    std::array<CSkinLabel, 5> m_lblCaption;
    CSkinLabel m_lblMode;
    CTextImageButton m_btnChange;
    CTextImageButton m_btnTestMail;
    QStringList m_modes;
    bool m_bReady = false;
};

class CSetupEmailScheduleDlg : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDD = 1003, IDC_LABEL0 = 790, IDC_FIRST = 792, IDC_SECOND = 793, IDC_DAILY = 794, IDC_CHOICE = 795,
        IDC_WEEKLY = 796, IDC_PREV = 482,
    };
    static constexpr unsigned kBackground = 1751;
    // The pop-up rows of the four times and of the weekday choice.
    enum { ROW_FIRST = 3, ROW_SECOND = 4, ROW_DAILY = 5, ROW_CHOICE = 6, ROW_WEEKLY = 7 };

    CSetupEmailScheduleDlg();

    int Mode() const { return m_nMode; }
    CSkinLabel& Label(int id) { return m_lbl[std::size_t(id - IDC_LABEL0)]; }
    CTextImageButton& PrevButton() { return m_btnPrev; }
    // "hh : mm : ss"
    static QString TimeText(int hour, int minute, int second);

    void ApplyListChoice(int row, int index) override;
    void ApplySliderValue(int row, int hour, int minute, int second) override;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnMouseMove(unsigned flags, const QPoint& pt) override;
    void PaintOver(platform::Dc& dc) override;

private:
    // The record offset of the time behind a pop-up row, or -1.
    static int TimeOffset(int row);
    void ShowTime(int row);
    void AskTimeOf(int row);

    int m_nMode = 0;
    std::array<CSkinLabel, 7> m_lbl; // 790..796
    CTextImageButton m_btnPrev;
    QStringList m_choices;
    platform::Bitmap m_bmpBarTwo;
    platform::Bitmap m_bmpBarOne;
};
