/*
 * Builds the panel's header, close button and label/value rows, and keeps each value's whole text
 * apart from what its label shows. Every title and value is drawn elided in the middle to its
 * label's current width, with the whole text as tooltip, so showTitle and showValue run again
 * whenever a text or a width changes. Rows start with each value over its label at full width;
 * layoutValues then measures each label's text and moves its value after it, so labels should be
 * set before it runs.
 */
#include "ui/pages/CLXFileDetailView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

QFont rowFont()
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
}

void setTextColour(QLabel* label, const char* key)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QString::fromLatin1(key)));
    label->setPalette(p);
}

QLabel* plainLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

CLXFileDetailView::CLXFileDetailView(int rows, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    m_closeBtn = new CLXDrawImageBtn(this);
    m_closeBtn->setObjectName(QStringLiteral("closeDetailBtn"));
    m_closeBtn->mouseDownImage(Bundle::imageNamed(QStringLiteral("close3")), Bundle::imageNamed(QStringLiteral("close")),
                               Bundle::imageNamed(QStringLiteral("close")), Bundle::imageNamed(QStringLiteral("close2")));
    m_closeBtn->setText(QString());
    connect(m_closeBtn, &QPushButton::clicked, this, &CLXFileDetailView::closeClicked);
    m_imageView = new QLabel(this);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_titleLabel = plainLabel(this, DesignFonts::font(QStringLiteral("Helvetica Neue Medium"), 14));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    for (int row = 0; row < rows; ++row) {
        m_labels << plainLabel(this, rowFont());
        m_values << plainLabel(this, rowFont());
        m_valueTexts << QString();
        // Row y grows by rowStep, e.g. row 2 sits at 150 + 2 * 30 = 210; label and value share
        // this place until layoutValues separates them.
        m_labels.last()->setGeometry(labelX, firstRowY + row * rowStep, valueEnd, 20);
        m_values.last()->setGeometry(labelX, firstRowY + row * rowStep, valueEnd, 20);
    }
    resize(panelWidth, 480);
    prepareFill();
}

QAbstractButton* CLXFileDetailView::closeDetailBtn() const
{
    return m_closeBtn;
}

void CLXFileDetailView::prepareFill()
{
    // Shows every row again, undoing any hiding from an earlier fill, and reapplies the skin's
    // colours.
    for (int row = 0; row < rowCount(); ++row) {
        setRowVisible(row, true);
        setTextColour(m_labels[row], "text_explainColor");
        setTextColour(m_values[row], "text_normalColor");
    }
    setTextColour(m_titleLabel, "text_normalColor");
}

void CLXFileDetailView::setHeader(const QImage& icon, const QString& title)
{
    LabelImage::set(m_imageView, icon, QSize(64, 64));
    m_title = title;
    showTitle();
}

void CLXFileDetailView::setRow(int row, const QString& labelKey, const QString& value)
{
    if (row < 0 || row >= rowCount())
        return;
    m_labels[row]->setText(LocalizedText(labelKey) + QLatin1Char(':'));
    // The whole value is kept here so rowValue can return it even when the label shows it
    // shortened.
    m_valueTexts[row] = value;
    showValue(row);
}

void CLXFileDetailView::setRowVisible(int row, bool visible)
{
    if (row < 0 || row >= rowCount())
        return;
    m_labels[row]->setVisible(visible);
    m_values[row]->setVisible(visible);
}

QString CLXFileDetailView::rowLabel(int row) const
{
    return row >= 0 && row < rowCount() ? m_labels[row]->text() : QString();
}

QString CLXFileDetailView::rowValue(int row) const
{
    // QStringList::value gives an empty string for a row out of range, so no bounds check is
    // needed.
    return m_valueTexts.value(row);
}

bool CLXFileDetailView::rowVisible(int row) const
{
    // isVisibleTo(this) answers relative to the panel, so a row still counts as visible while the
    // panel itself is hidden.
    return row >= 0 && row < rowCount() && m_labels[row]->isVisibleTo(this);
}

void CLXFileDetailView::layoutValues()
{
    for (int row = 0; row < rowCount(); ++row) {
        QLabel* label = m_labels[row];
        QLabel* value = m_values[row];
        // Example: a label text 60.3 points wide gives the label width ceil(60.3) + 2 = 63, the
        // value x ceil(20 + 60.3 + 5) = 86 and width ceil(209 - 60.3 - 5) = 144; labels wider than
        // 204 points leave the value width 0.
        const qreal w = StringHelper::calcuTextBounds(label->text(), rowFont()).width();
        label->setGeometry(label->x(), label->y(), int(std::ceil(w)) + 2, label->height());
        value->setGeometry(int(std::ceil(label->x() + w + valueGap)), value->y(),
                           std::max(0, int(std::ceil(valueEnd - w - valueGap))), value->height());
        // The value's width has just changed, so its text is elided again to fit it.
        showValue(row);
    }
}

void CLXFileDetailView::showTitle()
{
    const QFontMetricsF metrics(m_titleLabel->font());
    // Elides to the title label's width, so it must run after resizeEvent sets that width.
    m_titleLabel->setText(metrics.elidedText(m_title, Qt::ElideMiddle, m_titleLabel->width()));
    m_titleLabel->setToolTip(m_title);
}

void CLXFileDetailView::showValue(int row)
{
    QLabel* value = m_values[row];
    const QFontMetricsF metrics(value->font());
    value->setText(metrics.elidedText(m_valueTexts[row], Qt::ElideMiddle, value->width()));
    value->setToolTip(m_valueTexts[row]);
}

void CLXFileDetailView::resizeEvent(QResizeEvent*)
{
    m_closeBtn->setGeometry(width() - 30, 12, 18, 18);
    m_imageView->setGeometry(0, 36, width(), 68);
    m_titleLabel->setGeometry(16, 112, std::max(0, width() - 32), 22);
    showTitle();
}

void CLXFileDetailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), SkinPalette(QStringLiteral("mainView_bgColor")));
    painter.setPen(SkinPalette(QStringLiteral("line_windowColor")));
    // A one-point line down the left edge parts the panel from the content beside it.
    painter.drawLine(0, 0, 0, height());
}
