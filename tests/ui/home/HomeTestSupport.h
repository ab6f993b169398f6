#pragma once
// What the home page's tests put in place of the main view and the main page: a
// recorder of the main view's requests, and the page with its navigation recorded.

#include "ui/home/CLXHomePageViewController.h"
#include "ui/mainpage/CLXMainPageSlots.h"

#include <QPair>
#include <QStringList>

struct RecordingMainView : CLXMainPageDelegate {
    int addCloud = 0;
    QStringList bound;
    int history = 0;
    int heads = 0;
    bool respondsToGotoAddCloudView() const override { return true; }
    void gotoAddCloudView(bool) override { ++addCloud; }
    bool respondsToGotoBindCloudView() const override { return true; }
    void gotoBindCloudView(const QString& id) override { bound << id; }
    bool respondsToGotoHistoryFileView() const override { return true; }
    void gotoHistoryFileView() override { ++history; }
    bool respondsToRefreshHeadImage() const override { return true; }
    void refreshHeadImage() override { ++heads; }
};

class RecordingHome : public CLXHomePageViewController {
public:
    using CLXHomePageViewController::CLXHomePageViewController;
    QList<QPair<QString, QString>> paths;
    QList<CLXDriveModelList> chains;
    QList<QPair<QList<CLXDriveModelPtr>, CLXDriveModelPtr>> previews;

protected:
    void enterFolderByPath(const QString& path, const QString& driveID) override { paths.append({path, driveID}); }
    void enterFolderByChain(const CLXDriveModelList& chain) override { chains.append(chain); }
    void showPreview(const QList<CLXDriveModelPtr>& images, const CLXDriveModelPtr& current) override
    {
        previews.append({images, current});
    }
};
