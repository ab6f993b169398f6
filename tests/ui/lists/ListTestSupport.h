#pragma once
// Shared by the list tests: a page that records what the lists tell it, rows of
// drive models, a check that a model keeps Qt's model rules, and wheel turns.

#include "../UiTestSupport.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/CLXTableViewListener.h"

#include <QAbstractItemModelTester>
#include <QWheelEvent>

#include <set>

namespace listtest {

inline QList<CLXDriveModelPtr> makeRows(int count, const std::set<int>& forbidden = {})
{
    QList<CLXDriveModelPtr> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto m = std::make_shared<CLXDriveModel>();
        m->setFileName(QStringLiteral("file %1.txt").arg(i));
        m->setDisplayName(m->fileName());
        m->setFileSize(1024 * (i + 1));
        m->setExtension(QStringLiteral("txt"));
        m->setIsForbiddden(forbidden.count(i) > 0);
        rows << m;
    }
    return rows;
}

inline QString rowsText(const CLXIndexSet& rows)
{
    QStringList parts;
    for (int r : rows)
        parts << QString::number(r);
    return "[" + parts.join(",") + "]";
}

// The page behind a list: records every call in order.
class Page : public QObject, public CLXTableViewListener, public CLXImageRefreshCollectionListener {
public:
    CLXCustomTableView* table = nullptr;
    QStringList log;
    QList<CLXDriveModelPtr> models;
    QList<std::pair<CLXRowRange, CLXRowRange>> ranges;
    bool selectOnRightPress = false;

    QString selectedMark(qint64 row) const
    {
        return table && table->selectionModel()->isRowSelected(static_cast<int>(row), {}) ? " selected" : "";
    }
    void tableViewSingleClick(CLXCustomTableView*, qint64 row) override
    {
        log << QStringLiteral("single %1%2").arg(row).arg(selectedMark(row));
    }
    void tableViewDoubleClick(CLXCustomTableView*, qint64 row) override
    {
        log << QStringLiteral("double %1%2").arg(row).arg(selectedMark(row));
    }
    void tableViewRightDownrow(CLXCustomTableView* t, qint64 row) override
    {
        log << QStringLiteral("right %1%2").arg(row).arg(selectedMark(row));
        if (selectOnRightPress)
            t->selectRowIndexes({static_cast<int>(row)}, false);
    }
    void selectRowIndexes(const CLXIndexSet& indexes) override { log << "select " + rowsText(indexes); }
    QList<CLXDriveModelPtr> dataSourAryM() const override { return models; }
    void loadingCollectionThumbnilImage(CLXRowRange oldRange, CLXRowRange newRange) override
    {
        ranges << std::make_pair(oldRange, newRange);
    }
};

// Fails the test when a model breaks Qt's rules while the check lives.
class ModelCheck {
public:
    explicit ModelCheck(QAbstractItemModel* model)
    {
        s_messages().clear();
        m_previous = qInstallMessageHandler(&ModelCheck::handler);
        m_tester = std::make_unique<QAbstractItemModelTester>(model,
                                                              QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelCheck()
    {
        m_tester.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(s_messages().isEmpty()) << s_messages().join("\n").toStdString();
    }

private:
    static QStringList& s_messages()
    {
        static QStringList messages;
        return messages;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QByteArray(context.category).startsWith("qt.modeltest") && type != QtDebugMsg)
            s_messages() << message;
    }
    QtMessageHandler m_previous = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// One notch of the wheel (negative: towards the end) at a point of the widget.
inline void wheel(QWidget* widget, QPoint pos, int notches)
{
    const QPointF global = widget->mapToGlobal(QPointF(pos));
    QWheelEvent event(QPointF(pos), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace listtest

inline void PrintTo(const CLXRowRange& r, std::ostream* os)
{
    *os << "{" << r.location << ", " << r.length << "}";
}
