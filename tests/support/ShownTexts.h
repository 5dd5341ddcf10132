#pragma once
// What an operator reads on a window: its labels and text buttons that are
// shown, with their texts and whether each is shown whole in its place (in
// the program's font or its narrow face, not shortened, not lying under a
// control above it), and the cells of its lists. A caption (a label without
// a body bitmap, a text button) must have a text; fields may open empty.
// For the tests that go over every page of a window.
#include "platform/Window.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"
#include "ui/SkinListCtrl.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace shown {

struct Shown {
    QWidget* control;
    QString text;
    bool fits;
    bool caption; // a caption alone (a field or picture may show no text)
};

// The labels and text buttons of `window` that the operator sees.
inline std::vector<Shown> ShownTexts(QWidget& window)
{
    std::vector<Shown> out;
    for (CSkinLabel* label : window.findChildren<CSkinLabel*>())
        if (label->isVisibleTo(&window))
            out.push_back({label, label->GetWindowText(), label->TextFits(), !label->HasBodyBitmap()});
    for (CTextImageButton* button : window.findChildren<CTextImageButton*>())
        if (button->isVisibleTo(&window))
            out.push_back({button, button->Caption(), button->CaptionFits(), true});
    return out;
}

// Another control of the page lying over part of `control`.
inline bool Overlapped(QWidget& page, QWidget* control)
{
    for (QWidget* other : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == control || !other->isVisibleTo(&page) || other->isAncestorOf(control))
            continue;
        // Siblings created later lie above.
        const auto children = page.children();
        if (children.indexOf(other) > children.indexOf(control) && other->geometry().intersects(control->geometry()))
            return true;
    }
    return false;
}

inline std::string Describe(const Shown& s)
{
    const auto* w = static_cast<const platform::Window*>(s.control);
    return std::string(s.control->metaObject()->className()) + " " + std::to_string(w->GetDlgCtrlID()) + " \"" +
           s.text.toStdString() + "\"";
}

inline void CheckTexts(QWidget& page, const std::set<int>& textless)
{
    for (const Shown& s : ShownTexts(page)) {
        const int id = static_cast<platform::Window*>(s.control)->GetDlgCtrlID();
        SCOPED_TRACE(Describe(s));
        if (s.caption && !textless.count(id)) {
            EXPECT_FALSE(s.text.trimmed().isEmpty()) << "a label without its text";
        }
        EXPECT_TRUE(s.fits) << "a text cut short";
        if (s.control->parentWidget() == &page) {
            EXPECT_FALSE(Overlapped(page, s.control)) << "a text under another control";
        }
    }
    // Every cell of the lists shown: whole in its column.
    for (CSkinListCtrl* list : page.findChildren<CSkinListCtrl*>()) {
        if (!list->isVisibleTo(&page))
            continue;
        for (int row = 0; row < list->GetItemCount(); ++row) {
            for (int col = 0; col < list->GetDrawColumnCount(); ++col) {
                EXPECT_TRUE(list->CellTextFits(row, col)) << "list " << list->GetDlgCtrlID() << " row " << row << ": "
                                                          << list->GetItemText(row, col).toStdString();
            }
        }
    }
}

} // namespace shown
