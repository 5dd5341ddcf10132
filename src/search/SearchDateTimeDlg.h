#pragma once
// CSearchDateTimeDlg: the first page of the Search menu. A start date and
// time, and on recorders that take one (product version 1.1 and later) an end
// date and time, are picked from lists; Play asks the recorder to play the
// window's channels from there (PLAY_ON_REQ, every kind) and closes the
// search window.
//
// UI thread only.
#include "search/DateRangePage.h"
#include "ui/ImageButton.h"

class CSearchDateTimeDlg : public CDateRangePage {
    Q_OBJECT
public:
    enum { IDD = 224, IDC_PLAY = 482 };

    explicit CSearchDateTimeDlg(const SearchPageArgs& args = SearchPageArgs());

    void OnPlay();
    bool HasEnd() const { return m_fields.HasEnd(); }
    CTextImageButton& PlayButton() { return m_btnPlay; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;

private:
    CTextImageButton m_btnPlay;
};
