#pragma once
// CStandInPage: the page of a slot whose own page is not built yet. It takes
// the slot's place like a real page (placed, self-clearing slot, routed
// results) and shows its template number with a line on what the window
// holds for it: the years or spans of the last answer, the bytes of a log or
// status answer, the day it was opened for, the last picker result or backup
// size routed to it. A calendar stand-in reports day 0 of its first year as
// the day picked.
//
// UI thread only.
#include "search/SearchPage.h"

#include <QString>

class CStandInPage : public CSearchPage {
    Q_OBJECT
public:
    CStandInPage(PageSlot slot, int templateId, const SearchPageArgs& args);

    int TemplateId() const { return m_nTemplateId; }
    const SearchPageArgs& Args() const { return m_args; }
    // What the page shows under its template number.
    QString Summary() const;
    // The last picker result or backup size routed to the page.
    const QString& LastResult() const { return m_strLast; }

    void SetPickedItem(int field, int index) override;
    void SetPickedTime(int field, int hour, int minute, int second) override;
    bool ShowBackupSize(std::uint32_t sizeKB) override;
    bool GetSelectedDay(int* year, int* month, int* day) const override;

protected:
    void PaintOver(platform::Dc& dc) override;

private:
    int m_nTemplateId;
    SearchPageArgs m_args;
    QString m_strLast; // the last result routed to the page
};
