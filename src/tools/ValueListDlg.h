#pragma once
// CValueListDlg: the local setup's pop-up list of choices. The Global page
// fills a ListPopupParam (count, texts, the pressed label's screen rectangle,
// the press point inside it, the width) and asks the frame; the list opens
// centred under the press point, always opaque, in one column or in four. A
// click on an item tells the frame (OnValueListSelect with the asking page,
// its row and the item's index) and closes the list. The frame owns it; when
// its window goes it clears the frame's slot and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <memory>

class CLocalSetupDlg;

class CValueListDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 204, IDC_ITEM0 = 790 };
    static constexpr int kItems = 31;

    // Keeps page and row and copies the whole block.
    CValueListDlg(platform::Window* page, int row, const ListPopupParam* param, bool fourColumns);
    ~CValueListDlg() override;

    // Stores the frame and creates the list as a pop-up owned by it. False,
    // and no window, when the block's count lies outside 1..kItems.
    bool Create(CLocalSetupDlg* frame);

    int Width() const { return m_nWidth; }
    int ContentHeight() const { return m_nHeight; }
    CSkinLabel& Item(int i) { return m_lblItem[i]; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    // WM_CLOSE destroys the list.
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    CSkinLabel m_lblItem[kItems];
    platform::Window* m_pPage;
    CLocalSetupDlg* m_pFrame = nullptr;
    platform::Bitmap m_bmpBorder[POPUP_PIECES];
    platform::Rect m_rcBorder[POPUP_PIECES];
    platform::Bitmap m_bmpItem[3]; // left cap, middle, right cap
    platform::Rect m_rcItem[kItems][3];
    CSkinLabel* m_pItems[kItems] = {};
    int m_nRow;
    std::unique_ptr<ListPopupParam> m_param;
    int m_nWidth = 150;
    int m_nHeight = 0;
    bool m_bFourColumns;
    int m_nCount = 0; // items laid out (0: none)
    CSkinHelper m_skin;
};
