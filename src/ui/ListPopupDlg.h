#pragma once
// CListPopupDlg: the window of the small list pop-ups (the local setup's value
// list, the search window's list picker): the request block copied whole, the
// rows laid out by ListPopupGeometry under the press point, in one column or
// in four, the nine-piece frame and the row backgrounds, one label per item,
// always opaque. A click on an item calls OnItemPicked with its index and
// closes the pop-up; WM_CLOSE closes it without a choice. The owner makes it
// with new and Create; when its window goes it calls OnPopupGone and deletes
// itself.
//
// The frame and row drawing is shared with the search window's time picker.
//
// UI thread only.
#include "platform/Dialog.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <memory>

class CListPopupDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDC_ITEM0 = 790 };
    static constexpr int kMaxLabels = 39;

    // `labels` items at most (up to kMaxLabels); the template has as many
    // hidden item labels, ids IDC_ITEM0 upwards.
    CListPopupDlg(const platform::DialogTemplate* tpl, int labels, const ListPopupParam* param, bool fourColumns);
    ~CListPopupDlg() override;

    // Whether the block's count fits the labels (1..labels).
    bool CanOpen() const;
    int Width() const { return m_nWidth; }
    int ContentHeight() const { return m_nHeight; }
    int ItemCount() const { return m_nCount; }
    CSkinLabel& Item(int i) { return m_lblItem[i]; }

    // A pop-up template with `labels` hidden item labels.
    static platform::DialogTemplate MakeTemplate(int id, int labels);

    // The shared skin: the nine frame pieces (bitmaps 1710 to 1718) and the
    // three row pieces (1654 to 1656).
    static void LoadFrameSkin(platform::Bitmap* frame, platform::Bitmap* row);
    static void DrawFrame(platform::Dc& dc, CSkinHelper& skin, const platform::Bitmap* bitmaps,
                          const platform::Rect* pieces);
    // A row background: caps at their size, the middle stretched.
    static void DrawRow(platform::Dc& dc, CSkinHelper& skin, const platform::Bitmap* bitmaps,
                        const platform::Rect* pieces);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // Creates the pop-up as a window of `owner`, deleting itself on its
    // window's end; a block that does not fit opens nothing: OnPopupGone
    // runs as if the pop-up had closed and the pop-up is deleted.
    bool CreatePopup(QWidget* owner);

    // A click on item `index`; the pop-up closes right after.
    virtual void OnItemPicked(int index) = 0;
    // The pop-up's window is going (its owner clears its slot).
    virtual void OnPopupGone() = 0;

private:
    int m_nLabels;
    CSkinLabel m_lblItem[kMaxLabels];
    std::unique_ptr<ListPopupParam> m_param;
    bool m_bFourColumns;
    int m_nWidth = 150;
    int m_nHeight = 0;
    int m_nCount = 0; // items laid out (0: none)
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    platform::Rect m_rcFrame[POPUP_PIECES];
    platform::Bitmap m_bmpRow[3];
    platform::Rect m_rcRow[kMaxLabels][3];
    CSkinHelper m_skin;
};
