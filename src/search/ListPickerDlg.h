#pragma once
// CListPickerDlg: the list pop-up a page of the remote search window asks for
// under a pressed date or range label (years, months, days ...), in one
// column or in four, centred under the press point, always opaque. A click on
// an item reports it to the window (OnListPicked with the asking page, its
// field id and the item's index) and closes the list; closing it any other
// way reports nothing. Enter and Escape only hide it until the window next
// closes its pickers.
//
// A frameless tool window owned by the search window (not a self-closing
// pop-up: the search window decides when it goes). When its window goes it
// clears its slot in the search window and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "search/RemoteSearchDlg.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <memory>

class CListPickerDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 241, IDC_ITEM0 = 790 };
    static constexpr int kItems = CRemoteSearchDlg::kListPickerItems;

    // Keeps page and field and copies the whole block.
    CListPickerDlg(platform::Window* page, int field, const ListPickerParam* param, int fourColumns);
    ~CListPickerDlg() override;

    // Stores the search window and creates the list owned by it. False, and
    // no window, when the block's count lies outside 1..39.
    bool Create(CRemoteSearchDlg* window);

    int Width() const { return m_nWidth; }
    int ContentHeight() const { return m_nHeight; }
    int ItemCount() const { return m_nCount; }
    CSkinLabel& Item(int i) { return m_lblItem[i]; }

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    CSkinLabel m_lblItem[kItems];
    CRemoteSearchDlg* m_pWindow = nullptr;
    platform::Window* m_pPage;
    int m_nField;
    std::unique_ptr<ListPickerParam> m_param;
    bool m_bFourColumns;
    int m_nWidth = 150;
    int m_nHeight = 0;
    int m_nCount = 0; // items laid out
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    platform::Rect m_rcFrame[POPUP_PIECES];
    platform::Bitmap m_bmpRow[3]; // left cap, middle, right cap
    platform::Rect m_rcRow[kItems][3];
    CSkinHelper m_skin;
};

// The skin both pickers share: the nine frame pieces and the row pieces.
void DrawPickerFrame(platform::Dc& dc, CSkinHelper& skin, const platform::Bitmap* bitmaps,
                     const platform::Rect* pieces);
// A row background of three pieces: caps at their size, the middle stretched.
void DrawPickerRow(platform::Dc& dc, CSkinHelper& skin, const platform::Bitmap* bitmaps,
                   const platform::Rect* pieces);
void LoadPickerSkin(platform::Bitmap* frame, platform::Bitmap* row);
// Makes a picker a frameless tool window of its owner, before it is shown.
void MakePickerWindow(platform::Dialog* picker);
