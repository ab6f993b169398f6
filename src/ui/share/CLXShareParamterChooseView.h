#pragma once
// The option pull-down of the share dialog's settings: one panel for the three
// option lists (share type, validity, download limit), a row per option stacked
// from the bottom (the list's first option lowest), 30 points a row plus 5. A row
// sends its option to the panel's target on release, wherever the pointer is then.
// The panel keeps the list of each kind it last showed (with the mark of the last
// choice) for as long as it lives.

#include "ui/controls/MouseState.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

// One option of a pull-down list; only the code field of its kind is used.
class CLXShareParamterItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    qint32 shareType = 0;
    qint32 dateType = 0;
    qint32 downType = 0;
    QString title;
    bool isSelected = false;
};
using CLXShareParamterItemPtr = std::shared_ptr<CLXShareParamterItem>;
using CLXShareParamterList = QList<CLXShareParamterItemPtr>;

class CLXSharePullDownItem : public QWidget {
    Q_OBJECT
public:
    explicit CLXSharePullDownItem(QWidget* parent = nullptr);

    void setTarget(QObject* target) { m_target = target; }
    void setAction(const QByteArray& action) { m_action = action; }
    void setParamterItem(const CLXShareParamterItemPtr& item);
    CLXShareParamterItemPtr paramterItem() const { return m_paramterItem; }
    MouseState buttonType() const { return m_buttonType; }

    static constexpr int kHeight = 30;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> m_target;
    QByteArray m_action;
    MouseState m_buttonType = MouseState::None;
    CLXShareParamterItemPtr m_paramterItem;
};

class CLXShareParamterChooseView : public QWidget {
    Q_OBJECT
public:
    explicit CLXShareParamterChooseView(QWidget* parent = nullptr);

    void setTarget(QObject* target) { m_target = target; }
    void setAction(const QByteArray& action) { m_action = action; }
    QObject* target() const { return m_target; }

    // Keep the list of that kind and rebuild the rows for it.
    void setTypeAry(const CLXShareParamterList& list);
    void setTimeAry(const CLXShareParamterList& list);
    void setdownloadLimitAry(const CLXShareParamterList& list);
    const CLXShareParamterList& typeDataArr() const { return m_typeDataArr; }
    const CLXShareParamterList& timeDataArr() const { return m_timeDataArr; }
    const CLXShareParamterList& downDataArr() const { return m_downDataArr; }
    CLXShareParamterList& typeDataArr() { return m_typeDataArr; }
    CLXShareParamterList& timeDataArr() { return m_timeDataArr; }
    CLXShareParamterList& downDataArr() { return m_downDataArr; }

    QList<CLXSharePullDownItem*> rows() const;

    static constexpr int kRowHeight = CLXSharePullDownItem::kHeight;
    static constexpr int kMargin = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild(CLXShareParamterList& kept, const CLXShareParamterList& list);

    QPointer<QObject> m_target;
    QByteArray m_action;
    CLXShareParamterList m_typeDataArr;
    CLXShareParamterList m_timeDataArr;
    CLXShareParamterList m_downDataArr;
};
