#pragma once
// The rows of the task list: a scheduled task (edit and delete links), a running
// task (bar, progress and count sentences, cancel link) and a completed task
// (times, result sentence, failed-items link). A row holds no task logic: the list
// fills its values and wires its links; the row colours and labels its captions,
// places values after them, renders its sentences and follows language changes.
// Expanded or collapsed is the task's isShow, so it survives row reuse. Every link
// is a direct child of its row, so the list finds a clicked link's task through the
// link's parent.

#include "hub/CLXOfflineTaskEntity.h"
#include "platform/NotificationCenter.h"

#include <QLabel>
#include <QWidget>

#include <memory>

class CLXAnimateProgressBar;
class CLXArrowButton;
class CLXLineView;
class CLXStyledTextField;
class CLXTextLinkButton;

// The tabs of the task list.
enum class TaskListTab : int { Scheduled = 0, Running = 1, Completed = 2 };

class SyncTaskRowDelegate {
public:
    virtual ~SyncTaskRowDelegate() = default;
    // A row flipped its task's isShow: that tab's table reloads.
    virtual void reloadTableViewWithTaskStateEnum(int tab) { Q_UNUSED(tab); }
};

class SyncTaskRowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedHeight = 62;
    static constexpr int kCaptionX = 20;
    static constexpr int kPairTop = 64;
    static constexpr int kPairStep = 22;
    static constexpr int kLinkHeight = 18;

    ~SyncTaskRowView() override;

    virtual TaskListTab tab() const = 0;
    void setOfflineTaskEntity(const std::shared_ptr<CLXOfflineTaskEntity>& entity);
    std::shared_ptr<CLXOfflineTaskEntity> getOfflineTaskEntity() const { return m_taskEntity; }
    void setDelegate(SyncTaskRowDelegate* delegate) { m_delegate = delegate; }
    void setCellRow(qint64 row) { m_cellRow = row; }
    qint64 cellRow() const { return m_cellRow; }

    // Places the value fields after their captions (only x changes).
    void placeValuesAfterCaptions();

    QLabel* icon = nullptr;
    QLabel* titleField = nullptr;
    CLXArrowButton* arrowButton = nullptr;
    QLabel* sourceLabel = nullptr;
    QLabel* sourceImage = nullptr;
    CLXStyledTextField* sourceName = nullptr;
    QLabel* targetLabel = nullptr;
    QLabel* targetImage = nullptr;
    CLXStyledTextField* targetName = nullptr;
    QLabel* modeLabel = nullptr;
    QLabel* modeName = nullptr;
    QLabel* pathLabel = nullptr;
    QLabel* pathName = nullptr;

public slots:
    void arrowButtonClick(QObject* sender);

protected:
    explicit SyncTaskRowView(QWidget* parent);
    // Caption texts and colours of every field (the common ones and the member's).
    virtual void applyCaptions();
    // The member's own (caption, value) pairs after source, target, mode and channel.
    virtual QList<std::pair<QLabel*, QWidget*>> ownPairs() const = 0;
    // What a language change redoes.
    virtual void doChangeLanguage();
    void resizeEvent(QResizeEvent* event) override;
    virtual void layoutFields();

    QLabel* makeLabel(const QString& colourKey, qreal size = 12);
    CLXTextLinkButton* makeLink();
    static void setColour(QLabel* label, const QString& key);
    int valueWidth() const;

    std::shared_ptr<CLXOfflineTaskEntity> m_taskEntity;
    SyncTaskRowDelegate* m_delegate = nullptr;
    qint64 m_cellRow = 0;

private:
    NotificationObservers m_observers;
};

class SyncTaskCellView : public SyncTaskRowView {
    Q_OBJECT
public:
    static constexpr int kDeleteTag = 101;
    static constexpr int kLinksTop = 180;

    explicit SyncTaskCellView(QWidget* parent = nullptr);
    TaskListTab tab() const override { return TaskListTab::Scheduled; }
    // YES: links hidden, the state text shown; NO: the other way round.
    void setTaskButtonHidden(bool hidden);
    void layoutLinks();

    QLabel* timeField = nullptr;
    QLabel* frequencyLabel = nullptr;
    QLabel* frequencyName = nullptr;
    QLabel* actionText = nullptr;
    CLXTextLinkButton* editTaskButton = nullptr;
    CLXLineView* buttonLineView = nullptr;
    CLXTextLinkButton* deleteTaskButton = nullptr;

protected:
    void applyCaptions() override;
    QList<std::pair<QLabel*, QWidget*>> ownPairs() const override;
    void doChangeLanguage() override;
    void layoutFields() override;
};

class SyncListCellView : public SyncTaskRowView {
    Q_OBJECT
public:
    static constexpr int kCancelTag = 102;
    static constexpr int kCancelPlacementMs = 500;

    explicit SyncListCellView(QWidget* parent = nullptr);
    TaskListTab tab() const override { return TaskListTab::Running; }
    // The percentage as digits (ignored while the task is analysed).
    void setProgressFieldStr(const QString& percent);
    // The count sentence the list made.
    void setCountProgressContent(const QString& sentence);
    // The cancel link at design y 7 in an expanded row, -171 in a collapsed one.
    void showChangeCancelButtonFrame();

    CLXStyledTextField* progressField = nullptr;
    CLXAnimateProgressBar* progressBar = nullptr;
    CLXStyledTextField* countProgressStr = nullptr;
    QLabel* startLabel = nullptr;
    QLabel* startTime = nullptr;
    CLXTextLinkButton* deleteTaskButton = nullptr;

protected:
    void applyCaptions() override;
    QList<std::pair<QLabel*, QWidget*>> ownPairs() const override;
    void doChangeLanguage() override;
    void layoutFields() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sizeCancelLink();
};

class SyncCompleteCellView : public SyncTaskRowView {
    Q_OBJECT
public:
    static constexpr int kResultTop = 198;

    explicit SyncCompleteCellView(QWidget* parent = nullptr);
    TaskListTab tab() const override { return TaskListTab::Completed; }
    // The result sentence the list made.
    void setCompleteTextContent(const QString& sentence);
    // Lays out the result lines after the list set their visibility.
    void placeResultLines();

    QLabel* timeField = nullptr;
    QLabel* startLabel = nullptr;
    QLabel* startTime = nullptr;
    QLabel* endLabel = nullptr;
    QLabel* endTime = nullptr;
    CLXStyledTextField* completeText = nullptr;
    CLXTextLinkButton* failedButton = nullptr;
    QLabel* completeText1 = nullptr;
    QLabel* completeResultFiled = nullptr;

protected:
    void applyCaptions() override;
    QList<std::pair<QLabel*, QWidget*>> ownPairs() const override;
    void doChangeLanguage() override;
    void layoutFields() override;
};
