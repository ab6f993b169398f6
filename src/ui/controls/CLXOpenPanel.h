#pragma once
// The open panel. With foldersToo it picks several files and folders at once: Qt's
// own dialog (a native one picks one kind only), whose confirmation takes any
// existing selection, a folder included, instead of opening the folder. The
// chosen paths are selectedFiles() once accepted() is emitted.

#include <QFileDialog>

class CLXOpenPanel : public QFileDialog {
    Q_OBJECT
public:
    CLXOpenPanel(QWidget* parent, bool foldersToo);
    void accept() override;

private:
    bool m_foldersToo;
};
