/*
 * Wraps a Qt paged paint device (a printer or a PDF writer) as a print target. StartDoc only marks
 * the job open; the first StartPage creates and begins the painter and fixes the twips-to-device
 * transform, and each later StartPage asks the device for a new page. The drawing calls map twip
 * rectangles through that transform and do nothing without an active painter. EndDoc or AbortDoc
 * ends the painter, and the two factory functions pick the device.
 */
#include "platform/Print.h"

#include "platform/Gdi.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdlib>

namespace platform {

// Example: at 1200 dpi, 1440 twips (one inch) map to 1200 pixels, and y = -720 maps to +600, half
// an inch down the page.
QTransform TwipsTransform(int dpiX, int dpiY)
{
    // 1440 twips to the inch; y grows upwards, so page y values are negative.
    return QTransform(dpiX / 1440.0, 0, 0, -dpiY / 1440.0, 0, 0);
}

PainterPrintTarget::PainterPrintTarget(std::unique_ptr<QPagedPaintDevice> device) : m_device(std::move(device)) {}

PainterPrintTarget::~PainterPrintTarget()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

bool PainterPrintTarget::StartDoc(const QString& name)
{
    // Refuses a second StartDoc while a job is open, and any job when there is no device.
    if (!m_device || m_bOpen)
        return false;
    // The name becomes the printer's document name or the PDF title; other devices get no name.
    if (auto* printer = dynamic_cast<QPrinter*>(m_device.get()))
        printer->setDocName(name);
    else if (auto* pdf = dynamic_cast<QPdfWriter*>(m_device.get()))
        pdf->setTitle(name);
    m_bOpen = true;
    m_nPages = 0;
    return true;
}

bool PainterPrintTarget::StartPage()
{
    if (!m_bOpen)
        return false;
    // Beginning the painter opens the first page, so newPage is called only from the second page
    // on.
    if (m_nPages == 0) {
        // The painter begins on the first page.
        m_painter = std::make_unique<QPainter>();
        // On failure m_nPages stays 0, so a later StartPage tries begin again instead of newPage.
        if (!m_painter->begin(m_device.get()))
            return false;
        m_toDevice = TwipsTransform(m_device->logicalDpiX(), m_device->logicalDpiY());
    } else if (!m_device->newPage()) {
        return false;
    }
    ++m_nPages;
    return true;
}

// Makes no device call; it only reports whether the painter is still active.
bool PainterPrintTarget::EndPage() { return m_bOpen && m_painter && m_painter->isActive(); }

void PainterPrintTarget::EndDoc()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_bOpen = false;
}

void PainterPrintTarget::AbortDoc()
{
    if (auto* printer = dynamic_cast<QPrinter*>(m_device.get()))
        printer->abort();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_bOpen = false;
}

void PainterPrintTarget::Rectangle(const Rect& twips, int penWidth)
{
    if (!m_painter || !m_painter->isActive())
        return;
    // mapRect returns the bounding rectangle of the mapped corners, so any corner order and the y
    // flip still give a well-formed rectangle.
    const QRectF r = m_toDevice.mapRect(QRectF(QPointF(twips.left, twips.top), QPointF(twips.right, twips.bottom)));
    QPen pen(Qt::black);
    // Example: 10 twips at 96 dpi is about 0.67 pixels, so it is raised to the 1-pixel minimum.
    pen.setWidthF(std::max(1.0, std::abs(penWidth * m_toDevice.m11())));
    m_painter->setPen(pen);
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(r);
}

void PainterPrintTarget::DrawCentredText(const QString& text, const Rect& twips, const PrintFont& font)
{
    if (!m_painter || !m_painter->isActive() || text.isEmpty())
        return;
    const QRectF r = m_toDevice.mapRect(QRectF(QPointF(twips.left, twips.top), QPointF(twips.right, twips.bottom)));
    LogFont lf;
    // Example: a 200-twip font at 1200 dpi is 166.67 + 0.5, truncated to 167, giving lfHeight
    // -167.
    lf.lfHeight = -std::max(1, int(std::abs(font.height) * std::abs(m_toDevice.m22()) + 0.5));
    lf.lfWeight = font.weight;
    lf.lfFaceName = font.face;
    lf.lfQuality = ANTIALIASED_QUALITY;
    Font f;
    f.CreateFontIndirect(lf);
    m_painter->setFont(f.QtFont());
    m_painter->setPen(Qt::black);
    m_painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

std::unique_ptr<PrintTarget> OpenDefaultPrinter()
{
    // A machine without a print system has no default printer; KELM_PRINT_PDF
    // names a PDF file that takes the default printer's place (each job
    // writes it anew).
    const QString pdf = qEnvironmentVariable("KELM_PRINT_PDF");
    // The PDF file is used whenever the variable is set, even if a real printer exists.
    if (!pdf.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return std::make_unique<PainterPrintTarget>(std::move(printer));
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return std::make_unique<PainterPrintTarget>(std::move(printer));
}

std::unique_ptr<PrintTarget> OpenPdfPrinter(const QString& path)
{
    auto pdf = std::make_unique<QPdfWriter>(path);
    // Zero margins put the painter's origin at the corner of the A4 paper.
    pdf->setResolution(1200);
    pdf->setPageSize(QPageSize(QPageSize::A4));
    pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    return std::make_unique<PainterPrintTarget>(std::move(pdf));
}

} // namespace platform
