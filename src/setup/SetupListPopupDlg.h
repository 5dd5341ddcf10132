#pragma once
// CSetupListPopupDlg: the remote setup window's option list. It hangs under
// the point where a page's value label was pressed and shows the block's
// items (at most 31; the rest are cut) in one column, or in four. A click on
// item i tells the frame (OnListPopupSelect with the asking page, its row and
// i) and closes the list; closed any other way it tells nothing.
//
// It is a frameless top-level window owned by the frame, not a Qt pop-up: a
// pop-up would grab the mouse and eat the click meant for the menu or page
// underneath, which must both close the list and do its own work. The asking
// page is held through a guarded pointer, so a page that went meanwhile is
// handed over as null and receives nothing. When its window goes the list
// clears its slot in the frame and deletes itself.
//
// UI thread only.
#include "platform/Dialog.h"
#include "ui/ListPopupGeometry.h"
#include "ui/SkinHelper.h"
#include "ui/SkinLabel.h"

#include <QPointer>

#include <array>
#include <memory>

class CRemoteSetupDlg;
class CSetupPage;

class CSetupListPopupDlg : public platform::Dialog {
    Q_OBJECT
public:
    enum { IDD = 189, IDC_ITEM0 = 790 };
    static constexpr int kItems = 31;

    // Keeps the page and row and copies the whole block (its count clamped).
    CSetupListPopupDlg(CSetupPage* page, int row, const ListPopupParam* param, bool fourColumns);
    ~CSetupListPopupDlg() override;

    // Stores the frame and creates the list, placed and shown. False, and
    // no window, when the block has no item to show.
    bool Create(CRemoteSetupDlg* frame);

    int Count() const { return m_nCount; }
    int ContentHeight() const { return m_nHeight; }
    bool IsFourColumns() const { return m_bFourColumns; }
    CSkinLabel& Item(int i) { return m_lblItem[std::size_t(i)]; }
    // Clicks item i as the operator would.
    void Choose(int i);

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnCommand(int id, int code) override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

private:
    std::array<CSkinLabel, kItems> m_lblItem;
    QPointer<CSetupPage> m_pPage;
    CRemoteSetupDlg* m_pFrame = nullptr;
    int m_nRow;
    std::unique_ptr<ListPopupParam> m_param;
    bool m_bFourColumns;
    int m_nCount = 0;
    int m_nHeight = 0;
    platform::Bitmap m_bmpFrame[POPUP_PIECES];
    platform::Rect m_rcFrame[POPUP_PIECES];
    platform::Bitmap m_bmpRow[3];
    std::array<std::array<platform::Rect, 3>, kItems> m_rcRow{};
    CSkinHelper m_skin;
};
