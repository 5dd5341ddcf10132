#pragma once
// A print target that records what a print job does: documents, pages and,
// per page, the rectangles and texts drawn (twips).
#include "platform/Print.h"

#include <QString>

#include <vector>

class RecordingPrintTarget : public platform::PrintTarget {
public:
    struct Text {
        QString text;
        platform::Rect rect;
        int height = 0;
        int weight = 0;
        QString face;
    };
    struct Page {
        std::vector<platform::Rect> boxes;
        std::vector<Text> texts;
        bool ended = false;
    };

    bool StartDoc(const QString& name) override
    {
        docName = name;
        ++docsStarted;
        return startDocResult;
    }
    bool StartPage() override
    {
        pages.emplace_back();
        return true;
    }
    bool EndPage() override
    {
        if (!pages.empty())
            pages.back().ended = true;
        return failEndPageAt < 0 || int(pages.size()) != failEndPageAt;
    }
    void EndDoc() override { ++docsEnded; }
    void AbortDoc() override { ++docsAborted; }
    void Rectangle(const platform::Rect& twips, int penWidth) override
    {
        pen = penWidth;
        if (!pages.empty())
            pages.back().boxes.push_back(twips);
    }
    void DrawCentredText(const QString& text, const platform::Rect& twips, const platform::PrintFont& font) override
    {
        if (!pages.empty())
            pages.back().texts.push_back({text, twips, font.height, font.weight, font.face});
    }

    // The texts of a page drawn inside the given x range (a column), top to bottom.
    std::vector<QString> Column(std::size_t page, int left, int right) const
    {
        std::vector<QString> out;
        for (const Text& t : pages.at(page).texts)
            if (t.rect.left == left && t.rect.right == right)
                out.push_back(t.text);
        return out;
    }

    QString docName;
    int docsStarted = 0, docsEnded = 0, docsAborted = 0;
    int pen = 0;
    bool startDocResult = true;
    int failEndPageAt = -1; // the page (from 1) whose end fails
    std::vector<Page> pages;
};
