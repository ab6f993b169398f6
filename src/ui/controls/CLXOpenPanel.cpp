#include "ui/controls/CLXOpenPanel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

CLXOpenPanel::CLXOpenPanel(QWidget* parent, bool foldersToo)
    : QFileDialog(parent, QString(), QDir::homePath()), m_foldersToo(foldersToo)
{
    if (foldersToo) {
        setOption(QFileDialog::DontUseNativeDialog, true);
        setFileMode(QFileDialog::ExistingFiles);
    }
}

void CLXOpenPanel::accept()
{
    const QStringList files = selectedFiles();
    const bool allThere = !files.isEmpty() && std::all_of(files.cbegin(), files.cend(), [](const QString& f) {
        return QFileInfo::exists(f);
    });
    if (m_foldersToo && allThere)
        QDialog::accept();
    else
        QFileDialog::accept();
}
