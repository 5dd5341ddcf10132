#pragma once
// The basic settings page's model: the language of the recorder's screen
// (record byte 2660, a slot of the recorder's language table), the date
// format (2661), the video standard (2, with the even split of the record
// modes' rates and resolutions a change brings) and the identifier (3).
#include "setup/system/SetupPageHost.h"

#include <optional>
#include <vector>

class BasicPageModel {
public:
    // Pop-up rows.
    enum Row { ROW_LANGUAGE = 0, ROW_DATE_FORMAT = 1, ROW_STANDARD = 2, ROW_ID_LIST = 3, ROW_ID_SLIDER = 8 };
    static constexpr int kListLimit = 31; // rows of the frame's list pop-up

    explicit BasicPageModel(SetupPageHost& host);

    // The shown texts of the four rows (empty where the record holds no valid value).
    QString LanguageText() const;
    QString DateFormatText() const;
    QString StandardText() const;
    QString IdText() const;
    // Caption of the identifier row: 6130 on sub-products 5 and 6, else 5482.
    unsigned IdCaption() const;

    // The name shown for a language slot (0-63): with the recorder's own
    // names, its English name translated (or as it stands); without them the
    // client's name at the slot's table position. Empty for an empty slot,
    // a position above 13 or a slot outside 0-63.
    QString LanguageName(int slot) const;
    // The slots behind the language list's entries, in slot order, at most 31.
    std::vector<int> LanguageSlots() const;

    // The pop-up of a row (ROW_LANGUAGE ... ROW_ID_LIST; the identifier's
    // kind is decided here); nothing when its text is empty.
    std::optional<SetupPopupRequest> PopupFor(int row) const;
    void ApplyListChoice(int row, int index);
    void ApplySliderValue(int row, int value);

    // The standard change of a recorder with the host's channel count.
    void ChangeStandard(int standard);

private:
    SetupPageHost& m_host;
    mutable std::vector<int> m_shownSlots; // the slots of the list last opened
};
