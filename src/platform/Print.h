#pragma once
// Printing: a print job as the program drives it (start a document, start and
// end pages, end or abort the document), drawing in twips with y running
// upwards (1440 units to the inch; a page's y values are negative, its top
// edge at 0), the way the program lays out its printed listings.
//
// PrintTarget is the seam: PainterPrintTarget prints on a real paint device
// (the default printer, or a PDF file), and tests put a recording target in
// its place. OpenDefaultPrinter gives no target when the system has no
// default printer, and the program then prints nothing; no dialog is shown.
//
// UI thread only.
#include "platform/Types.h"

#include <QString>
#include <QTransform>

#include <memory>

class QPagedPaintDevice;
class QPainter;

namespace platform {

// A font of a print job: height in twips (negative: the character height),
// weight (FW_NORMAL, FW_BOLD) and face.
struct PrintFont {
    int height = -200;
    int weight = 400;
    QString face = QStringLiteral("Arial Bold");
};

class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // False when the job cannot start (nothing is printed then).
    virtual bool StartDoc(const QString& name) = 0;
    virtual bool StartPage() = 0;
    // False when the page could not be finished; the caller aborts the job.
    virtual bool EndPage() = 0;
    virtual void EndDoc() = 0;
    virtual void AbortDoc() = 0;
    // The outline of a rectangle (twips, any corner order) with a solid black pen.
    virtual void Rectangle(const Rect& twips, int penWidth) = 0;
    // Text on one line, centred both ways in the rectangle (twips), black.
    virtual void DrawCentredText(const QString& text, const Rect& twips, const PrintFont& font) = 0;
};

// The map from twips (y upwards) to the device pixels of a page.
QTransform TwipsTransform(int dpiX, int dpiY);

// Prints on a paged paint device it owns. Nothing is drawn on the device
// until the first page starts, so a document without pages leaves the
// printer (or the file) untouched.
class PainterPrintTarget : public PrintTarget {
public:
    explicit PainterPrintTarget(std::unique_ptr<QPagedPaintDevice> device);
    ~PainterPrintTarget() override;

    bool StartDoc(const QString& name) override;
    bool StartPage() override;
    bool EndPage() override;
    void EndDoc() override;
    void AbortDoc() override;
    void Rectangle(const Rect& twips, int penWidth) override;
    void DrawCentredText(const QString& text, const Rect& twips, const PrintFont& font) override;

    int PagesStarted() const { return m_nPages; }

private:
    std::unique_ptr<QPagedPaintDevice> m_device;
    std::unique_ptr<QPainter> m_painter;
    QTransform m_toDevice;
    bool m_bOpen = false;
    int m_nPages = 0;
};

// The system's default printer, or null when there is none. When the
// environment names a PDF file (KELM_PRINT_PDF), a PDF printer writing it.
std::unique_ptr<PrintTarget> OpenDefaultPrinter();
// A PDF file of A4 pages at 1200 dots per inch.
std::unique_ptr<PrintTarget> OpenPdfPrinter(const QString& path);

} // namespace platform
