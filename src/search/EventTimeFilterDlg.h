#pragma once
// CEventTimeFilterDlg: on recorders above product version 1.4 the Event
// buttons open this page first. It asks for the events of a time range and
// of the kinds ticked (Alarm, Motion; the Audio kind stays asked for and
// cannot be changed here); Next sends EVENT_TIME_REQ and the answer opens the
// event list page of the menu that is open.
//
// UI thread only.
#include "search/DateRangePage.h"
#include "ui/ImageButton.h"
#include "ui/ImageCheckBox.h"
#include "ui/SkinLabel.h"

class CEventTimeFilterDlg : public CDateRangePage {
    Q_OBJECT
public:
    enum {
        IDD = 1005,
        IDC_NEXT = 482,
        IDC_KIND_BOX0 = 490, // Alarm, Motion, Audio: 490 .. 492
        IDC_KINDS_CAPTION = 804,
        IDC_KIND_NAME0 = 805, // 805 .. 807
    };
    static constexpr int kKinds = 3;

    explicit CEventTimeFilterDlg(const SearchPageArgs& args = SearchPageArgs());

    // Next: the request, unless one is outstanding.
    void SendEventTimeReq();
    // A kind box pressed: its bit follows its tick.
    void OnKindBox(int kind);

    int KindMask() const { return m_nKindMask; }
    CImageCheckBox& KindBox(int kind) { return m_chkKind[kind]; }
    CTextImageButton& NextButton() { return m_btnNext; }

protected:
    void DoDataExchange() override;
    void SetupPage() override;
    void OnCommand(int id, int code) override;

private:
    CTextImageButton m_btnNext;
    CSkinLabel m_lblKindsCaption;
    CSkinLabel m_lblKindName[kKinds];
    CImageCheckBox m_chkKind[kKinds];
    // Bit 0 Alarm, 1 Motion, 2 Audio.
    int m_nKindMask = 7;
};
