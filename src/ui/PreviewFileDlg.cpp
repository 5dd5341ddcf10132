/*
 * Builds a Qt file dialog with a preview pane added as an extra column of its grid layout. Each
 * change of the current item loads that path into the picture control and writes its size into the
 * label. Each folder entered clears both and refits the dialog to the new path. DoModal fits once
 * and runs it modally, and GetPathName then reads the first selected file.
 */
#include "ui/PreviewFileDlg.h"

#include "platform/Window.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QStyle>
#include <QStyleOptionComboBox>

CPreviewFileDlg::CPreviewFileDlg(bool open, const QString& defaultExt, const QString& fileName,
                                 const QString& filter, QWidget* parent)
    : QFileDialog(parent)
{
    // Qt's own widget dialog is needed, because the pane is placed into its grid layout below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setDefaultSuffix(defaultExt);
    // The names alone, in columns as wide as they need: the details' columns
    // would share the room left beside the pane and cut their texts.
    setViewMode(QFileDialog::List);
    // The descriptions name their patterns already: the list shows them alone.
    setOption(QFileDialog::HideNameFilterDetails, true);
    setNameFilters(ToNameFilters(filter));
    if (!fileName.isEmpty())
        selectFile(fileName);

    // The pane: the frame and the picture centred in it, the size label
    // centred above the frame.
    m_pPane = new QWidget(this);
    m_pPane->setObjectName(QStringLiteral("preview"));
    m_pPane->setFixedSize(kPaneWidth, kPaneHeight);
    m_pFrame = new QGroupBox(m_pPane);
    // The frame sits at (20, 30) and the picture at (40, 50) in the 440 x 340 pane; the 19-high
    // label at (140, 10) ends just above the frame's top.
    m_pFrame->setGeometry((kPaneWidth - kFrameWidth) / 2, (kPaneHeight - kFrameHeight) / 2, kFrameWidth,
                          kFrameHeight);
    m_pPicture = new CPictureCtrl(m_pPane);
    m_pPicture->setGeometry((kPaneWidth - kPictureWidth) / 2, (kPaneHeight - kPictureHeight) / 2, kPictureWidth,
                            kPictureHeight);
    m_pSize = new QLabel(m_pPane);
    m_pSize->setAlignment(Qt::AlignCenter);
    m_pSize->setGeometry((kPaneWidth - 160) / 2, 10, 160, 19);
    SetSizeText(0, 0);
    // The pane goes into a new column right of every existing one and spans all rows; without a
    // grid layout the pane stays unplaced.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_pPane, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &CPreviewFileDlg::OnFileNameChange);
    // A new folder shows a new path in "Look in", so the dialog is fitted again.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) {
        OnFolderChange();
        FitToContent();
    });
}

int CPreviewFileDlg::DoModal()
{
    FitToContent();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CPreviewFileDlg::FitToContent()
{
    // "Look in" shows the folder's path beside its icon, shortened to the
    // room the box leaves (to nothing when the box is narrow).
    if (auto* look = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        // The edit field is measured in a nominal 1000-pixel box. What the style takes around it
        // is the difference, which is added to the icon, the path's width and a few pixels of
        // margin.
        QStyleOptionComboBox opt;
        opt.initFrom(look);
        opt.rect = QRect(0, 0, 1000, look->sizeHint().height());
        const QRect field = look->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, look);
        const QString path = QDir::toNativeSeparators(directory().absolutePath());
        const int frame = opt.rect.width() - field.width();
        look->setMinimumWidth(frame + look->iconSize().width() + 4 + look->fontMetrics().horizontalAdvance(path) + 2);
    }
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        types->setMinimumWidth(types->sizeHint().width());
    }
    if (auto* places = findChild<QListView*>(QStringLiteral("sidebar"))) {
        const int widest = places->sizeHintForColumn(0);
        // A zero width hint, as for an empty side bar, leaves its minimum alone.
        if (widest > 0)
            places->setMinimumWidth(widest + 2 * places->frameWidth() + 2 * places->spacing() + 4);
    }
    // Activating first makes minimumSizeHint reflect the new minimums; expandedTo only grows the
    // dialog and never shrinks a size the user chose.
    if (QLayout* l = layout())
        l->activate();
    resize(size().expandedTo(minimumSizeHint()));
}

QString CPreviewFileDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    // Cancelled or not yet run, result() is not Accepted and the path is empty.
    return result() == QDialog::Accepted && !files.isEmpty() ? files.front() : QString();
}

void CPreviewFileDlg::OnFileNameChange(const QString& path)
{
    // A path that gives no picture leaves the control at 0 x 0, which empties the label.
    m_pPicture->ShowFile(path);
    SetSizeText(m_pPicture->PictureWidth(), m_pPicture->PictureHeight());
}

void CPreviewFileDlg::OnFolderChange()
{
    m_pPicture->ShowFile(QString());
    SetSizeText(0, 0);
}

QString CPreviewFileDlg::SizeText() const
{
    return m_pSize->text();
}

void CPreviewFileDlg::SetSizeText(int width, int height)
{
    m_pSize->setText(width > 0 && height > 0 ? QStringLiteral("(%1 x %2)").arg(width).arg(height) : QString());
}

QStringList CPreviewFileDlg::ToNameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // The loop takes description and patterns in pairs, and a lone trailing description is
    // ignored. Example: "Pictures|*.bmp;*.jpg||" splits into "Pictures", "*.bmp;*.jpg", "", "" and
    // yields only "Pictures (*.bmp *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break; // the closing "||"
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return out;
}
