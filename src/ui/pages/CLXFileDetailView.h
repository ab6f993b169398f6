#pragma once
// The detail panel of a file page: a header (type icon and title) over a number of
// label and value rows, and a close button. Pages fill it (the folder view with
// four rows: location, size, created, modified or a cloud's space; the multi-cloud
// list with six); it never fills itself. Names, paths and every value are shown as
// plain text.
//
// Value layout: each value starts 5 points after its label's text and ends 209
// points right of the label's left edge, so a long label narrows its value.

#include <QImage>
#include <QList>
#include <QWidget>

class CLXDrawImageBtn;
class QLabel;
class QAbstractButton;

class CLXFileDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 260;
    static constexpr int labelX = 20;
    static constexpr int valueEnd = 209; // from the label's left edge
    static constexpr int valueGap = 5;
    static constexpr int firstRowY = 150;
    static constexpr int rowStep = 30;

    explicit CLXFileDetailView(int rows, QWidget* parent = nullptr);

    int rowCount() const { return int(m_labels.size()); }
    void setHeader(const QImage& icon, const QString& title);
    // The row's label is the localised text of labelKey followed by ":".
    void setRow(int row, const QString& labelKey, const QString& value);
    void setRowVisible(int row, bool visible);
    // Every row visible, the colours of the current skin applied.
    void prepareFill();
    // Places every value (hidden rows included) after its label's text.
    void layoutValues();

    QString title() const { return m_title; }
    QString rowLabel(int row) const;
    // The whole value (the row may show it shortened).
    QString rowValue(int row) const;
    bool rowVisible(int row) const;

    QLabel* detailImageView() const { return m_imageView; }
    QLabel* detailTitle() const { return m_titleLabel; }
    QLabel* detailLabel(int row) const { return m_labels.value(row); }
    QLabel* detailContent(int row) const { return m_values.value(row); }
    QAbstractButton* closeDetailBtn() const;

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTitle();
    void showValue(int row);

    CLXDrawImageBtn* m_closeBtn = nullptr;
    QLabel* m_imageView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QString m_title;
    QList<QLabel*> m_labels;
    QList<QLabel*> m_values;
    QStringList m_valueTexts;
};
