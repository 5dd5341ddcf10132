#include "ui/MessageDlg.h"

#include "platform/Resources.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace platform;

namespace {

const DialogTemplate kMessageTemplate{
    CMessageDlg::IDD, CMessageDlg::kWidth, CMessageDlg::kHeight, WS_POPUP, "",
    {
        {IDOK, ControlKind::Button, 50, 103, 100, 27, BS_OWNERDRAW, ""},
        {IDCANCEL, ControlKind::Button, 158, 103, 100, 27, BS_OWNERDRAW, ""},
        {790, ControlKind::Static, 0, 22, 10, 20, 0, ""},
        {791, ControlKind::Static, 0, 45, 10, 20, 0, ""},
        {792, ControlKind::Static, 0, 68, 10, 20, 0, ""},
    }};

constexpr COLORREF kWhite = RGB(255, 255, 255);

} // namespace

void SetupDialogTextButton(CTextImageButton& button, unsigned bitmapId, unsigned captionId, COLORREF hoverColor,
                           COLORREF disabledColor)
{
    const Rect place = Rect::FromQRect(button.geometry());
    button.SetBitmap(bitmapId);
    button.MoveWindow(place); // one frame, where the template put it
    button.SetFont(9, 0, FW_BOLD, "Arial Bold");
    button.m_crText[0] = kWhite;
    button.m_crText[1] = kWhite;
    button.m_crText[2] = hoverColor;
    button.m_crText[3] = disabledColor;
    button.SetText(0, Resources::Instance().LoadString(captionId), 1);
}

CMessageDlg::CMessageDlg(QWidget* parent, unsigned char opacity) : CMessageDlg(&kMessageTemplate, parent, opacity) {}

CMessageDlg::CMessageDlg(const DialogTemplate* tpl, QWidget* parent, unsigned char opacity)
    : Dialog(tpl, parent), m_nOpacity(opacity)
{
}

namespace {

const QChar kEllipsis(0x2026);

QFont LineFont()
{
    Font font;
    font.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
    return font.QtFont();
}

// The places where `text` may be cut without splitting a character.
std::vector<qsizetype> CharacterStarts(const QString& text)
{
    std::vector<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.push_back(at);
    return starts;
}

bool IsPath(const QString& word) { return word.contains(QLatin1Char('/')); }

// "\u2026" and the longest end of `path` that `fits`, begun at a folder
// separator where one is in it. Only the ellipsis when not even the last
// character fits.
QString ShortenFromLeft(const QString& path, const std::function<bool(const QString&)>& fits)
{
    for (qsizetype at : CharacterStarts(path)) {
        if (at == 0)
            continue;
        QString tail = path.mid(at);
        if (!fits(kEllipsis + tail))
            continue;
        const qsizetype slash = tail.indexOf(QLatin1Char('/'));
        if (slash > 0 && slash + 1 < tail.size())
            tail = tail.mid(slash); // "\u2026/Download/..." rather than a part of a name
        return kEllipsis + tail;
    }
    return QString(kEllipsis);
}

} // namespace

int CMessageDlg::MeasureLineWidth(const QString& text)
{
    return int(QFontMetrics(LineFont()).horizontalAdvance(text) * 1.2);
}

int CMessageDlg::TextWidth(const QString& text) { return QFontMetrics(LineFont()).horizontalAdvance(text); }

QStringList CMessageDlg::WrapText(const QString& text, bool fitted)
{
    const auto fits = [fitted](const QString& row) {
        return (fitted ? TextWidth(row) : MeasureLineWidth(row)) <= kRowRoom;
    };
    if (fits(text))
        return {text};
    QStringList rows;
    QString row;
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!row.isEmpty()) {
            const QString longer = row + QLatin1Char(' ') + word;
            if (fits(longer)) {
                row = longer;
                continue;
            }
            rows.push_back(row);
            row.clear();
        }
        if (!fits(word) && IsPath(word)) {
            word = ShortenFromLeft(word, fits);
        } else {
            // Any other word too wide for a row (a text without spaces) goes
            // on over as many rows as it needs, whole: each row the longest
            // run of whole characters that fits (at least one), ended after
            // a joining mark ("-", "_", ".") where one is in its second half.
            while (!fits(word)) {
                const std::vector<qsizetype> starts = CharacterStarts(word);
                qsizetype cut = starts.size() > 1 ? starts[1] : word.size();
                qsizetype joint = 0;
                for (std::size_t i = 2; i < starts.size() && fits(word.left(starts[i])); ++i) {
                    cut = starts[i];
                    const QChar before = word[cut - 1];
                    if (before == QLatin1Char('-') || before == QLatin1Char('_') || before == QLatin1Char('.'))
                        joint = cut;
                }
                if (joint * 2 > cut)
                    cut = joint;
                rows.push_back(word.left(cut));
                word = word.mid(cut);
            }
        }
        row = word;
    }
    if (!row.isEmpty() || rows.isEmpty())
        rows.push_back(row);
    return rows;
}

namespace {

// `text` in at most `maxBytes` bytes of UTF-8: its longest path shortened
// from the left when that is enough, else cut at the start of a character
// (chopping UTF-16 units could leave half a surrogate pair, shown as a
// replacement character).
QByteArray FitField(const QString& text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    const qsizetype over = bytes.size() - maxBytes;
    QStringList words = text.split(QLatin1Char(' '));
    int longest = -1;
    for (int i = 0; i < words.size(); ++i)
        if (IsPath(words[i]) && (longest < 0 || words[i].size() > words[longest].size()))
            longest = i;
    if (longest >= 0 && words[longest].toUtf8().size() > over + 3) { // 3: the ellipsis
        const qsizetype room = words[longest].toUtf8().size() - over - 3;
        words[longest] = ShortenFromLeft(words[longest], [room](const QString& s) {
            return s.toUtf8().size() - 3 <= room;
        });
        bytes = words.join(QLatin1Char(' ')).toUtf8();
        if (bytes.size() <= maxBytes)
            return bytes;
    }
    qsizetype end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

} // namespace

void CMessageDlg::SetLine(int index, const QString& text)
{
    if (index < 0 || index >= kMaxLines)
        return;
    const QByteArray bytes = FitField(text, kLineChars - 1); // always a terminator
    std::memset(m_szLines[index], 0, kLineChars);
    std::memcpy(m_szLines[index], bytes.constData(), size_t(bytes.size()));
    m_nLineWidths[index] = MeasureLineWidth(QString::fromUtf8(bytes));
}

std::vector<CMessageDlg::Row> CMessageDlg::Rows() const
{
    std::vector<Row> rows;
    const QFont font = LineFont();
    // A count outside 1..3 shows as many lines as there are slots.
    const int count = std::clamp(m_nLineCount, 0, kMaxLines);
    for (int i = 0; i < count; ++i) {
        const QString text = QString::fromUtf8(m_szLines[i], int(strnlen(m_szLines[i], kLineChars)));
        if (m_bFitLines) {
            for (const QString& row : WrapText(text, true))
                rows.push_back({row, std::min(TextWidth(row), kRowRoom)});
            continue;
        }
        const int width = m_nLineWidths[i];
        // The caller's width as it is where the label shows the whole text in
        // it (the label narrows its face before it shortens a text).
        if (width >= 0 && width <= kRowRoom && !FitTextToWidth(font, text, width).elided) {
            rows.push_back({text, width});
            continue;
        }
        for (const QString& row : WrapText(text))
            rows.push_back({row, std::min(MeasureLineWidth(row), kRowRoom)});
    }
    return rows;
}

CMessageDlg::LinePlace CMessageDlg::PlaceLine(int index, int count, int width)
{
    static const int kBitmaps[kMaxLines] = {1641, 1642, 1643};
    LinePlace place;
    place.x = (kWidth + 1 - width) / 2; // C division: truncates toward zero
    if (count <= 1) {
        place.y = 45;
        place.bitmap = 1642;
    } else if (count <= kMaxLines) {
        place.y = 22 + kRowPitch * index;
        place.bitmap = kBitmaps[std::clamp(index, 0, kMaxLines - 1)];
    } else {
        place.y = 22 + kRowPitch * index;
        place.bitmap = index <= 0 ? 1641 : index >= count - 1 ? 1643 : 1642;
    }
    return place;
}

int CMessageDlg::HeightFor(int count) { return kHeight + kRowPitch * std::max(0, count - kMaxLines); }

CSkinLabel& CMessageDlg::Line(int index)
{
    if (index >= kMaxLines && index - kMaxLines < int(m_extraRows.size()))
        return *m_extraRows[std::size_t(index - kMaxLines)];
    return m_lblLine[std::clamp(index, 0, kMaxLines - 1)];
}

void SetYesNoQuestion(CMessageDlg& dlg, const QString& question)
{
    // A sentence a line, so the question stands on a line of its own
    // ("The backup dup already exists." / "Replace it?").
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype at = question.indexOf(QLatin1String(". ")); at >= 0 && lines.size() < CMessageDlg::kMaxLines - 1;
         at = question.indexOf(QLatin1String(". "), from)) {
        lines << question.mid(from, at + 1 - from);
        from = at + 2;
    }
    lines << question.mid(from);
    dlg.m_nLineCount = int(lines.size());
    for (int i = 0; i < dlg.m_nLineCount; ++i)
        dlg.SetLine(i, lines[i]);
    dlg.m_nButtonMode = 0;
    dlg.m_nOkText = CMessageDlg::kYesText;
    dlg.m_nCancelText = CMessageDlg::kNoText;
    dlg.m_nDefaultButton = IDCANCEL;
    dlg.m_bFitLines = true;
}

int CMessageDlg::Show(QWidget* parent, unsigned char opacity, const QStringList& lines, int buttonMode,
                      bool fitLines)
{
    CMessageDlg dlg(parent, opacity);
    dlg.m_bFitLines = fitLines;
    dlg.m_nLineCount = int(std::min<qsizetype>(lines.size(), kMaxLines));
    for (int i = 0; i < dlg.m_nLineCount; ++i)
        dlg.SetLine(i, lines[i]);
    dlg.m_nButtonMode = buttonMode;
    return dlg.DoModal();
}

void CMessageDlg::DoDataExchange()
{
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
    for (int i = 0; i < kMaxLines; ++i)
        SubclassDlgItem(790 + i, &m_lblLine[i]);
}

bool CMessageDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_bmpSkin.LoadBitmap(1640);
    const std::vector<Row> rows = Rows();
    m_nRowCount = int(rows.size());
    const int below = HeightFor(m_nRowCount) - kHeight; // what the rows past the third add
    m_rcSkin = Rect(0, 0, kWidth, kHeight + below);

    // The template has a label for each of three rows; more are made here.
    while (int(m_extraRows.size()) < m_nRowCount - kMaxLines)
        m_extraRows.push_back(std::make_unique<CSkinLabel>());
    for (std::size_t i = 0; i < m_extraRows.size(); ++i)
        m_extraRows[i]->Create(QString(), WS_CHILD, Rect(0, 0, 10, kLineHeight), this, 790 + kMaxLines + int(i));

    for (int i = 0; i < std::max(m_nRowCount, kMaxLines); ++i) {
        CSkinLabel& label = Line(i);
        if (i >= m_nRowCount) {
            label.ShowWindow(SW_HIDE);
            continue;
        }
        const Row& row = rows[std::size_t(i)];
        const LinePlace place = PlaceLine(i, m_nRowCount, row.width);
        label.SetStyle(kWhite, kWhite, 0, false, true, 9, QStringLiteral("Arial Bold"));
        label.SetBitmap(0, unsigned(place.bitmap));
        label.SetText(row.text);
        label.MoveWindow(place.x, place.y, row.width, kLineHeight);
        label.ShowWindow(SW_SHOW);
    }

    SetupDialogTextButton(m_btnOK, 2009, m_nOkText, 0xFFFF00, 0xA6A6A6);
    SetupDialogTextButton(m_btnCancel, 2009, m_nCancelText, 0xFFFF00, 0xA6A6A6);
    const int top = 103 + below;
    if (m_nButtonMode == 1) {
        m_btnOK.MoveWindow(111, top, 100, 27);
        m_btnCancel.ShowWindow(SW_HIDE);
    } else if (m_nButtonMode == 2) {
        m_btnCancel.MoveWindow(111, top, 100, 27);
        m_btnOK.ShowWindow(SW_HIDE);
    } else {
        m_btnOK.MoveWindow(50, top, 100, 27);
        m_btnCancel.MoveWindow(158, top, 100, 27);
        m_btnOK.ShowWindow(SW_SHOW);
        m_btnCancel.ShowWindow(SW_SHOW);
    }

    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MoveWindow(0, 0, m_rcSkin.Width(), m_rcSkin.Height());
    SetDragRect(m_rcSkin);
    CenterWindow(parentWidget());
    CSkinHelper::SetWindowOpacity(this, m_nOpacity);
    Invalidate();
    // Space presses the button with the focus: the default one, so no key
    // answers what Enter would not.
    if (m_nDefaultButton == IDCANCEL && m_btnCancel.isVisibleTo(this)) {
        m_btnCancel.SetFocus();
        return false;
    }
    return true;
}

bool CMessageDlg::OnKeyDown(unsigned vk, bool sysKey)
{
    if (vk != VK_RETURN || sysKey || m_nDefaultButton != IDCANCEL)
        return Dialog::OnKeyDown(vk, sysKey);
    OnCancel();
    return true;
}

bool CMessageDlg::OnEraseBkgnd(Dc& dc)
{
    const int below = m_rcSkin.Height() - kHeight;
    if (below <= 0 || m_bmpSkin.IsNull()) {
        m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, m_rcSkin.left, m_rcSkin.top, m_rcSkin.right, m_rcSkin.bottom, false, 0);
        return true;
    }
    // A taller window: the skin's top down to the gap between the third row
    // and the buttons, that gap's last pixel row drawn out over the added
    // height, then the skin's bottom with the buttons' band and its corners.
    constexpr int kSplit = 96;
    dc.BitBlt(0, 0, kWidth, kSplit, m_bmpSkin, 0, 0, SRCCOPY);
    dc.StretchBlt(0, kSplit, kWidth, below, m_bmpSkin, 0, kSplit - 1, kWidth, 1, SRCCOPY);
    dc.BitBlt(0, kSplit + below, kWidth, kHeight - kSplit, m_bmpSkin, 0, kSplit, SRCCOPY);
    return true;
}
