#include "ui/MessageDlg.h"

#include "platform/Resources.h"

#include <QFontMetrics>
#include <cstring>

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

int CMessageDlg::MeasureLineWidth(const QString& text)
{
    Font font;
    font.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
    return int(QFontMetrics(font.QtFont()).horizontalAdvance(text) * 1.2);
}

QString CMessageDlg::FitLine(const QString& text)
{
    constexpr int kRoom = kWidth - 16; // a margin of 8 on either side
    if (MeasureLineWidth(text) <= kRoom)
        return text;
    Font font;
    font.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
    // MeasureLineWidth counts 1.2 times the advance.
    return QFontMetrics(font.QtFont()).elidedText(text, Qt::ElideMiddle, int(kRoom / 1.2));
}

void CMessageDlg::SetLine(int index, const QString& text)
{
    if (index < 0 || index >= kMaxLines)
        return;
    // Keep whole characters within the fixed field and always a terminator:
    // cut the UTF-8 bytes at the start of a character (chopping UTF-16 units
    // could leave half a surrogate pair, shown as a replacement character).
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > kLineChars - 1) {
        qsizetype end = kLineChars - 1;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    std::memset(m_szLines[index], 0, kLineChars);
    std::memcpy(m_szLines[index], bytes.constData(), size_t(bytes.size()));
    m_nLineWidths[index] = MeasureLineWidth(QString::fromUtf8(bytes));
}

CMessageDlg::LinePlace CMessageDlg::PlaceLine(int index, int count, int width)
{
    static const int kTops[kMaxLines] = {22, 45, 68};
    static const int kBitmaps[kMaxLines] = {1641, 1642, 1643};
    LinePlace place;
    place.x = (kWidth + 1 - width) / 2; // C division: truncates toward zero
    if (count <= 1) {
        place.y = 45;
        place.bitmap = 1642;
    } else {
        place.y = kTops[index];
        place.bitmap = kBitmaps[index];
    }
    return place;
}

int CMessageDlg::Show(QWidget* parent, unsigned char opacity, const QStringList& lines, int buttonMode)
{
    CMessageDlg dlg(parent, opacity);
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
    m_rcSkin = Rect(0, 0, kWidth, kHeight);

    // A count outside 1..3 shows as many lines as there are slots.
    const int count = std::clamp(m_nLineCount, 0, kMaxLines);
    for (int i = 0; i < kMaxLines; ++i) {
        CSkinLabel& label = m_lblLine[i];
        if (i >= count) {
            label.ShowWindow(SW_HIDE);
            continue;
        }
        const LinePlace place = PlaceLine(i, count, m_nLineWidths[i]);
        label.SetStyle(kWhite, kWhite, 0, false, true, 9, QStringLiteral("Arial Bold"));
        label.SetBitmap(0, unsigned(place.bitmap));
        label.SetText(QString::fromUtf8(m_szLines[i], int(strnlen(m_szLines[i], kLineChars))));
        label.MoveWindow(place.x, place.y, m_nLineWidths[i], kLineHeight);
        label.ShowWindow(SW_SHOW);
    }

    SetupDialogTextButton(m_btnOK, 2009, 5541, 0xFFFF00, 0xA6A6A6);
    SetupDialogTextButton(m_btnCancel, 2009, 5542, 0xFFFF00, 0xA6A6A6);
    if (m_nButtonMode == 1) {
        m_btnOK.MoveWindow(111, 103, 100, 27);
        m_btnCancel.ShowWindow(SW_HIDE);
    } else if (m_nButtonMode == 2) {
        m_btnCancel.MoveWindow(111, 103, 100, 27);
        m_btnOK.ShowWindow(SW_HIDE);
    } else {
        m_btnOK.MoveWindow(50, 103, 100, 27);
        m_btnCancel.MoveWindow(158, 103, 100, 27);
        m_btnOK.ShowWindow(SW_SHOW);
        m_btnCancel.ShowWindow(SW_SHOW);
    }

    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    MoveWindow(0, 0, m_rcSkin.Width(), m_rcSkin.Height());
    SetDragRect(m_rcSkin);
    CenterWindow(parentWidget());
    CSkinHelper::SetWindowOpacity(this, m_nOpacity);
    Invalidate();
    return true;
}

bool CMessageDlg::OnEraseBkgnd(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, m_rcSkin.left, m_rcSkin.top, m_rcSkin.right, m_rcSkin.bottom, false, 0);
    return true;
}
