#pragma once
// Test doubles of the main page's pages, list panels and tip bubble: each shows its
// name and keeps a log of what the main page asked of it. Tests of the main page
// register them (registerFactories) and then the real pages they need.

#include "ui/mainpage/CLXMainPageSlots.h"
#include "ui/mainpage/CLXMainPageViewController.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace CLXStandIns {
// Every page kind, both list panels and the tip bubble get their stand-in.
void registerFactories();
} // namespace CLXStandIns

class CLXStandInPage : public QWidget, public CLXDetailPage {
    Q_OBJECT
public:
    CLXStandInPage(const CLXPageRequest& request, const QString& title, QWidget* parent = nullptr);

    const CLXPageRequest& request() const { return m_request; }
    CLXMainPageViewController* displayDelegate() const { return m_displayDelegate; }
    // What the main page asked, one operation name each.
    QStringList calls;

    void releaseData() override { calls << QStringLiteral("releaseData"); }
    void setDisplayDelegate(CLXMainPageViewController* page) override;
    void configRecentlyVisitsView() override { calls << QStringLiteral("configRecentlyVisitsView"); }
    void reloadVisitsView() override { calls << QStringLiteral("reloadVisitsView"); }
    void reloadData() override { calls << QStringLiteral("reloadData"); }
    void loadFileStarRecordsSuccessed() override { calls << QStringLiteral("loadFileStarRecordsSuccessed"); }
    void changeStarSate() override { calls << QStringLiteral("changeStarSate"); }
    void createFolder(QObject*) override { calls << QStringLiteral("createFolder"); }
    void uploadFile(QObject*) override { calls << QStringLiteral("uploadFile"); }
    void uploadFolder(QObject*) override { calls << QStringLiteral("uploadFolder"); }
    void uploadFileNeedAlertView(QObject*) override { calls << QStringLiteral("uploadFileNeedAlertView"); }
    void uploadFolderNeedAlertView(QObject*) override { calls << QStringLiteral("uploadFolderNeedAlertView"); }
    void sync(QObject*) override { calls << QStringLiteral("sync"); }
    void copyToPasteboard() override { calls << QStringLiteral("copyToPasteboard"); }
    void pasteboardCopyToDetailView() override { calls << QStringLiteral("pasteboardCopyToDetailView"); }

protected:
    CLXPageRequest m_request;
    QPointer<CLXMainPageViewController> m_displayDelegate;
    QLabel* m_title = nullptr;
};

// A cloud's folder page, from the sidebar or from a search hit.
class CLXStandInFolderPage : public CLXStandInPage {
    Q_OBJECT
public:
    CLXStandInFolderPage(const CLXPageRequest& request, QWidget* parent = nullptr);

    bool isCloudFolderPage() const override { return true; }
    void setSearchDoubleClickCount(int count) override { m_searchDoubleClickCount = count; }
    int searchDoubleClickCount() const { return m_searchDoubleClickCount; }
    int doubleclickCount() const override { return m_doubleclickCount; }
    void setParentModels(const CLXDriveModelList& models) override { m_parentModels = models; }
    const CLXDriveModelList& parentModels() const { return m_parentModels; }
    // Enters the folder: its depth becomes the number of parent models.
    void SearchCollectionViewDoubleClick(const CLXDriveModelPtr& model) override;

private:
    void showFolder();

    int m_searchDoubleClickCount = 0;
    int m_doubleclickCount = 0;
    CLXDriveModelList m_parentModels;
};

// The transfer list and the task list.
class CLXStandInListPanel : public QWidget, public CLXListPanel {
    Q_OBJECT
public:
    CLXStandInListPanel(const QString& title, QWidget* parent = nullptr);
    QStringList calls;
    void loadSyncData() override { calls << QStringLiteral("loadSyncData"); }
    void setAllCloudDic(CLXPageDictionary* pages) override { m_pages = pages; }
    CLXPageDictionary* allCloudDic() const { return m_pages; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CLXPageDictionary* m_pages = nullptr;
};

// The tip bubble: a rounded label; a click closes it.
class CLXStandInTransferTip : public QWidget, public CLXTransferTip {
    Q_OBJECT
public:
    explicit CLXStandInTransferTip(CLXMainPageViewController* page, QWidget* parent = nullptr);
    void setShowString(const QString& text) override;
    QString showString() const override { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<CLXMainPageViewController> m_page;
    QString m_text;
};
