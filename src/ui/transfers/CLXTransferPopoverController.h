#pragma once
// The content of the popover that asks before a whole list is cleared: a question
// and Yes / No, reported to the delegate. It never closes the popover itself; the
// list that opened it does.
//
// CLXTransferPopover is that popover: a frameless popup that closes when the user
// clicks elsewhere, shown under the button that opened it.

#include "ui/controls/PopoverRootView.h"

#include <QPointer>
#include <QWidget>

class CLXSelectedButton;
class QLabel;

// What a popover's owner answers; an owner without an answer gets nothing.
class CLXTransferPopoverDelegate {
public:
    virtual ~CLXTransferPopoverDelegate() = default;
    virtual void sureToDeleteAllTask(QObject* sender) { Q_UNUSED(sender); }
    virtual void cancelToDeleteAllTask(QObject* sender) { Q_UNUSED(sender); }
};

class CLXTransferPopoverController : public PopoverRootView {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 90;

    explicit CLXTransferPopoverController(QWidget* parent = nullptr);

    CLXTransferPopoverDelegate* delegate() const { return m_delegate; }
    void setDelegate(CLXTransferPopoverDelegate* delegate) { m_delegate = delegate; }

    QLabel* mainTitle = nullptr;
    CLXSelectedButton* okBtn = nullptr;
    CLXSelectedButton* cancelBtn = nullptr;

public slots:
    void okButtonClick(QObject* sender);
    void cancelButtonClick(QObject* sender);

private:
    CLXTransferPopoverDelegate* m_delegate = nullptr;
};

class CLXTransferPopover : public QWidget {
    Q_OBJECT
public:
    explicit CLXTransferPopover(QWidget* parent = nullptr);
    // A popover around other content (owned), as large as the content is.
    CLXTransferPopover(QWidget* content, QWidget* parent);
    // The clear-all question, or null for other content.
    CLXTransferPopoverController* contentViewController() const { return m_content; }
    QWidget* contentView() const { return m_contentView; }
    bool isShown() const { return isVisible(); }
    // Under the anchor, its right edge at the anchor's right edge.
    void showRelativeToRect(QWidget* anchor);

private:
    CLXTransferPopoverController* m_content = nullptr;
    QWidget* m_contentView = nullptr;
};
