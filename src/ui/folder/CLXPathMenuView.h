#pragma once
// The breadcrumb's overflow menu: one row per level above the folder shown (the
// cloud itself first, with its icon), opened by the compact trail's menu button.

#include "ui/pages/CLXMenuRow.h"

#include <QByteArray>
#include <QImage>
#include <QList>

class CLXPathItem : public CLXMenuRow {
    Q_OBJECT
public:
    explicit CLXPathItem(QWidget* parent = nullptr);

    QString pathTitle() const { return m_pathTitle; }
    void setPathTitle(const QString& title) { m_pathTitle = title; update(); }
    QImage pathImage() const { return m_pathImage; }
    void setPathImage(const QImage& image) { m_pathImage = image; update(); }

    // Where the icon and the title are drawn (Qt coordinates).
    QRectF iconRect() const;
    QRectF titleRect() const;

    static constexpr qreal maxTitleWidth = 112;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_pathTitle;
    QImage m_pathImage;
};

class CLXPathMenuView : public CLXMenuPanel {
    Q_OBJECT
public:
    static constexpr int menuWidth = 182;
    static constexpr int rowHeight = 48;
    // With n levels cached the menu holds n - 1 rows.
    static int menuHeight(int levels) { return rowHeight * levels - 28; }

    explicit CLXPathMenuView(QWidget* parent = nullptr);
    // Adds the row of a level (1 the top row), sending action to target.
    CLXPathItem* addRow(int level, const QString& title, const QImage& image, QObject* target, const QByteArray& action);
    QList<CLXPathItem*> items() const { return m_items; }

private:
    QList<CLXPathItem*> m_items;
};
