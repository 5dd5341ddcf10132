#pragma once
// Three record pages made of value labels that open the window's list pop-up:
//
//   CRecModeSlotDlg: five slots, each holding one record mode (0-5) or none
//     (6); a mode sits in at most one slot (choosing it for one slot empties
//     any other slot that held it). Mode 4 is never offered, mode 5 only in
//     slot 1; a stored value no list holds shows by its name, or a neutral
//     text beyond the names, and is kept until that slot is changed.
//   CAudioInputMapDlg: which channel each of the recorder's four audio
//     inputs records; a list offers the channels no other input holds.
//   CAlarmPresetDlg: for each alarm item (a channel, or a sensor on
//     sub-product 6) four slots of camera, action and preset number (1-999);
//     a camera sits in at most one slot of an item.
//
// UI thread only.
#include "setup/SetupPage.h"
#include "ui/DigitEdit.h"

#include <array>

class CRecModeSlotDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 169, IDC_CAPTION0 = 790, IDC_VALUE0 = 795 };
    static constexpr int kSlots = 5, kNone = 6;
    CRecModeSlotDlg();

    void ApplyListChoice(int row, int index) override;
    CSkinLabel& Value(int slot) { return m_lblValue[std::size_t(slot)]; }
    // The modes a slot's list offers, in list order.
    static std::vector<int> Offered(int slot);
    QString ModeName(int value) const;

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;

private:
    QStringList m_names;
    std::array<CSkinLabel, kSlots> m_lblCaption;
    std::array<CSkinLabel, kSlots> m_lblValue;
};

class CAudioInputMapDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 10032, IDC_LABEL0 = 790, IDC_PREV = 482 };
    static constexpr int kInputs = 4;
    CAudioInputMapDlg();

    void ApplyListChoice(int row, int index) override;
    CSkinLabel& Value(int input) { return m_lbl[std::size_t(2 * input + 1)]; }
    // The channels input `input` may take (its own included), ascending.
    std::vector<int> FreeChannels(int input) const;
    // The list's length: the channel count less three (the other inputs hold at most three).
    int OfferedCount() const { return std::max(ChannelCount() - 3, 0); }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void PaintOver(platform::Dc& dc) override;

private:
    QString ChannelText(int channel) const;
    QString m_channelWord;
    std::vector<int> m_free; // the list last opened
    std::array<CSkinLabel, 8> m_lbl;
    CTextImageButton m_btnPrev;
};

// A number edit that tells its page when it loses the input focus.
class CPresetNumberEdit : public CDigitEdit {
    Q_OBJECT
public:
    static constexpr int kFocusLost = 0x0200;
    explicit CPresetNumberEdit(QWidget* parent = nullptr) : CDigitEdit(parent) {}
    // Off while the page goes: a focus change then tells no one.
    bool m_bNotify = true;

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

class CAlarmPresetDlg : public CSetupPage {
    Q_OBJECT
public:
    enum { IDD = 998, IDC_ITEM0 = 550, IDC_NUMBER0 = 530, IDC_VALUE0 = 790, IDC_CAPTION0 = 798, IDC_PREV = 482 };
    static constexpr int kItems = 16, kSlots = 4;
    CAlarmPresetDlg();

    void ApplyListChoice(int row, int index) override;
    void SelectItem(int item);
    int CurrentItem() const { return m_nItem; }
    bool SingleItem() const { return m_bSingleItem; }
    bool ThreeActions() const { return m_bThreeActions; }
    // Reads a slot's edit into the record (also done when the edit loses the focus).
    void CommitNumber(int slot);
    // What a typed preset number stores: the number when it is 1-999, else 1.
    static int ParsePresetNumber(const QString& text);

    CTextImageButton& ItemButton(int k) { return m_btnItem[std::size_t(k)]; }
    CSkinLabel& CameraLabel(int s) { return m_lblValue[std::size_t(s)]; }
    CSkinLabel& ActionLabel(int s) { return m_lblValue[std::size_t(4 + s)]; }
    CPresetNumberEdit& NumberEdit(int s) { return m_edit[std::size_t(s)]; }

protected:
    void DoDataExchange() override;
    void SetupControls() override;
    void OnCommand(int id, int code) override;
    void OnDestroy() override;

private:
    int ItemCount() const;
    QString CameraText(int camera) const;
    QString ActionText(int action) const;

    int m_nItem = 0;
    bool m_bSingleItem = false;
    bool m_bThreeActions = false;
    bool m_bSensors = false;
    QStringList m_cameras;
    QStringList m_actions;
    std::array<CTextImageButton, kItems> m_btnItem;
    std::array<CSkinLabel, 8> m_lblValue;
    std::array<CSkinLabel, kSlots> m_lblCaption;
    std::array<CPresetNumberEdit, kSlots> m_edit;
    CTextImageButton m_btnPrev;
};
