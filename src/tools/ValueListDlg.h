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
#include "ui/ListPopupDlg.h"

class CLocalSetupDlg;

class CValueListDlg : public CListPopupDlg {
    Q_OBJECT
public:
    enum { IDD = 204 };
    static constexpr int kItems = 31;

    // Keeps page and row and copies the whole block.
    CValueListDlg(platform::Window* page, int row, const ListPopupParam* param, bool fourColumns);

    // Stores the frame and creates the list as a pop-up owned by it. False,
    // and no window, when the block's count lies outside 1..kItems.
    bool Create(CLocalSetupDlg* frame);

protected:
    bool OnInitDialog() override;
    void OnItemPicked(int index) override;
    void OnPopupGone() override;

private:
    platform::Window* m_pPage;
    CLocalSetupDlg* m_pFrame = nullptr;
    int m_nRow;
};
