#pragma once
// The two pages that mark a part of each channel's picture on a cell grid
// laid over that channel's current picture:
//
//   CMotionAreaDlg: the motion cells (10 x 8 cells of 36 pixels) of each
//     channel, written straight into the record's motion area (the record
//     keeps 11 x 9 per channel; the last column and row stay as received).
//   CRegionRectDlg: one rectangle per channel on a grid of 4-pixel cells,
//     tall (73 rows) or short (61 rows) by the recorder, kept as LEFT,
//     RIGHT, TOP and BOTTOM cell indices; a rectangle one cell wide or
//     high is none, all four 0.
//
// A row of channel buttons picks the channel; the picture under the grid is
// grabbed from the main window every 100 ms (TIMER_GRID_FRAME) while the page
// is open, and a channel the main window does not show leaves the grid's
// no-picture background. Prev returns to the page that opened the editor.
//
// UI thread only.
#include "net/NetClient.h"
#include "setup/SetupPage.h"
#include "ui/MaskGridCtrl.h"
#include "ui/MotionGridCtrl.h"

#include <array>
#include <vector>

class CGridEditorPage : public CSetupPage {
    Q_OBJECT
public:
    enum {
        IDC_ALL_CHECK = 480,
        IDC_RETURN_ALL = 481,
        IDC_PREV = 482,
        IDC_CHANNEL0 = 550,
    };
    static constexpr int kChannels = 16;

    int CurrentChannel() const { return m_nChannel; }
    void SelectChannel(int channel);
    CTextImageButton& ChannelButton(int i) { return m_btnChannel[std::size_t(i)]; }
    CTextImageButton& AllCheckButton() { return m_btnAllCheck; }
    CTextImageButton& ReturnAllButton() { return m_btnReturnAll; }
    CTextImageButton& PrevButton() { return m_btnPrev; }
    bool IsRefreshing() const { return HasTimer(TIMER_GRID_FRAME); }
    // TIMER_GRID_FRAME grabs the current channel's picture again and repaints the grid.
    void OnTimer(unsigned id) override;

    // A template with the grid control `gridId` and the page's buttons.
    static platform::DialogTemplate MakeTemplate(int idd, int gridId);

protected:
    CGridEditorPage(const platform::DialogTemplate* tpl, unsigned background);

    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override;

    // The member's grid: set up (bitmaps, array, place, cells), and per channel.
    virtual void SetupGrid() = 0;
    virtual CPictureGridCtrl& Grid() = 0;
    // Grabs the channel's picture into the grid (after clearing its flag).
    virtual void GrabPicture() = 0;
    // Marks the cells the record holds for the current channel.
    virtual void ShowChannelCells() = 0;
    virtual void OnAllCheck() {}
    virtual void OnReturnAll() = 0;
    virtual void OnPrev() = 0;

    int m_nChannel = 0;
    std::array<CTextImageButton, kChannels> m_btnChannel;
    CTextImageButton m_btnAllCheck;
    CTextImageButton m_btnReturnAll;
    CTextImageButton m_btnPrev;
};

class CMotionAreaDlg : public CGridEditorPage {
    Q_OBJECT
public:
    enum { IDD = 170, IDC_GRID = 437 };
    static constexpr int kColumns = 10, kRows = 8;
    CMotionAreaDlg();
    CMotionGridCtrl& MotionGrid() { return m_grid; }
    // The cell of a column and row, in grid pixels.
    static platform::Rect Cell(int column, int row);

protected:
    void SetupGrid() override;
    CPictureGridCtrl& Grid() override { return m_grid; }
    void GrabPicture() override;
    void ShowChannelCells() override;
    void OnAllCheck() override;
    void OnReturnAll() override;
    void OnPrev() override;

private:
    CMotionGridCtrl m_grid;
};

class CRegionRectDlg : public CGridEditorPage {
    Q_OBJECT
public:
    enum { IDD = 995, IDC_GRID = 996 };
    CRegionRectDlg();
    // The tall grid: without a connection, or when the recorder's first DB_CHANGE word is not 0.
    static bool TallGrid(const DbChangeRecord* change);
    CMaskGridCtrl& MaskGrid() { return m_grid; }
    bool IsTall() const { return m_grid.m_bTall == 1; }
    // The text strip under the grid for the current channel.
    QString StripText() const;
    platform::Rect StripRect() const;

protected:
    void SetupGrid() override;
    CPictureGridCtrl& Grid() override { return m_grid; }
    void GrabPicture() override;
    void ShowChannelCells() override;
    void OnReturnAll() override;
    void OnPrev() override;
    void PaintOver(platform::Dc& dc) override;
    void OnDestroy() override;

private:
    CMaskGridCtrl m_grid;
    std::vector<unsigned char> m_cells; // the grid's working states, 16 channels
};
