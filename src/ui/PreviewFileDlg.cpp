#include "ui/PreviewFileDlg.h"

#include "platform/Window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

CPreviewFileDlg::CPreviewFileDlg(bool open, const QString& defaultExt, const QString& fileName,
                                 const QString& filter, QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setDefaultSuffix(defaultExt);
    setNameFilters(ToNameFilters(filter));
    if (!fileName.isEmpty())
        selectFile(fileName);

    // The pane: the frame and the picture centred in it, the size label
    // centred above the frame.
    m_pPane = new QWidget(this);
    m_pPane->setObjectName(QStringLiteral("preview"));
    m_pPane->setFixedSize(kPaneWidth, kPaneHeight);
    m_pFrame = new QGroupBox(m_pPane);
    m_pFrame->setGeometry((kPaneWidth - kFrameWidth) / 2, (kPaneHeight - kFrameHeight) / 2, kFrameWidth,
                          kFrameHeight);
    m_pPicture = new CPictureCtrl(m_pPane);
    m_pPicture->setGeometry((kPaneWidth - kPictureWidth) / 2, (kPaneHeight - kPictureHeight) / 2, kPictureWidth,
                            kPictureHeight);
    m_pSize = new QLabel(m_pPane);
    m_pSize->setAlignment(Qt::AlignCenter);
    m_pSize->setGeometry((kPaneWidth - 160) / 2, 10, 160, 19);
    SetSizeText(0, 0);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_pPane, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &CPreviewFileDlg::OnFileNameChange);
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString&) { OnFolderChange(); });
}

int CPreviewFileDlg::DoModal()
{
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

QString CPreviewFileDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    return result() == QDialog::Accepted && !files.isEmpty() ? files.front() : QString();
}

void CPreviewFileDlg::OnFileNameChange(const QString& path)
{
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
    m_pSize->setText(QStringLiteral("(%1 x %2)").arg(width).arg(height));
}

QStringList CPreviewFileDlg::ToNameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break; // the closing "||"
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return out;
}
