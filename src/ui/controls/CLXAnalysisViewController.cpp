#include "ui/controls/CLXAnalysisViewController.h"

#include "core/SkinPalette.h"
#include "ui/controls/CLXAnalysisEntity.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/DesignFonts.h"

#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A row: the title over the progress line, plain text, on the page itself.
class AnalysisRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int inset = 24;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRectF row(option.rect);
        const QFont titleFont = DesignFonts::font(QStringLiteral("Helvetica Neue Medium"), 14);
        const QFont promptFont = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal promptHeight = QFontMetricsF(promptFont).height();
        const qreal gap = 8;
        const qreal top = row.top() + (row.height() - titleHeight - gap - promptHeight) / 2;
        const qreal width = std::max<qreal>(0, row.width() - 2 * inset);
        const auto line = [&](const QString& text, const QFont& font, const QColor& colour, qreal y, qreal h) {
            painter->setFont(font);
            painter->setPen(colour);
            painter->drawText(QRectF(row.left() + inset, y, width, h), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, width));
        };
        line(index.data(CLXAnalysisListModel::TitleRole).toString(), titleFont,
             SkinPalette(QStringLiteral("text_normalColor")), top, titleHeight);
        line(index.data(CLXAnalysisListModel::PromptRole).toString(), promptFont,
             SkinPalette(QStringLiteral("text_explainColor")), top + titleHeight + gap, promptHeight);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), CLXAnalysisViewController::rowHeight};
    }
};

} // namespace

// ---------------------------------------------------------------- model

CLXAnalysisListModel::CLXAnalysisListModel(QObject* parent) : QAbstractListModel(parent) { }

CLXAnalysisListModel::~CLXAnalysisListModel() = default;

int CLXAnalysisListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CLXAnalysisListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CLXAnalysisEntityPtr& entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return entry->titleName();
    case PromptRole: return entry->promptName();
    default: return {};
    }
}

QHash<int, QByteArray> CLXAnalysisListModel::roleNames() const
{
    return {{TitleRole, "titleName"}, {PromptRole, "promptName"}};
}

void CLXAnalysisListModel::watch(const CLXAnalysisEntityPtr& entry)
{
    const CLXAnalysisEntity* raw = entry.get();
    connect(raw, &CLXAnalysisEntity::titleNameChanged, this, [this, raw] { textChanged(raw); });
    connect(raw, &CLXAnalysisEntity::promptNameChanged, this, [this, raw] { textChanged(raw); });
}

void CLXAnalysisListModel::textChanged(const CLXAnalysisEntity* entry)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).get() == entry) {
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {Qt::DisplayRole, TitleRole, PromptRole});
        }
    }
}

void CLXAnalysisListModel::setEntries(const QList<CLXAnalysisEntityPtr>& entries)
{
    beginResetModel();
    for (const auto& e : m_entries)
        disconnect(e.get(), nullptr, this, nullptr);
    m_entries.clear();
    for (const auto& e : entries) {
        if (e && !m_entries.contains(e)) {
            m_entries << e;
            watch(e);
        }
    }
    endResetModel();
}

void CLXAnalysisListModel::insertEntry(int row, const CLXAnalysisEntityPtr& entry)
{
    if (!entry || m_entries.contains(entry))
        return;
    row = std::clamp(row, 0, static_cast<int>(m_entries.size()));
    beginInsertRows({}, row, row);
    m_entries.insert(row, entry);
    watch(entry);
    endInsertRows();
}

void CLXAnalysisListModel::removeEntry(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    beginRemoveRows({}, row, row);
    const CLXAnalysisEntityPtr entry = m_entries.takeAt(row);
    disconnect(entry.get(), nullptr, this, nullptr);
    endRemoveRows();
}

// ---------------------------------------------------------------- controller

CLXAnalysisViewController::CLXAnalysisViewController(QWidget* parent) : QWidget(parent)
{
    m_arrayController = new CLXAnalysisListModel(this);
    m_scrollView = new CLXScrollView(this);
    m_collectionView = new QListView;
    m_collectionView->setModel(m_arrayController);
    m_collectionView->setItemDelegate(new AnalysisRowDelegate(m_collectionView));
    m_collectionView->setUniformItemSizes(true);
    m_collectionView->setSelectionMode(QAbstractItemView::NoSelection);
    m_collectionView->setFocusPolicy(Qt::NoFocus);
    m_collectionView->setFrameShape(QFrame::NoFrame);
    m_collectionView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_collectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie directly on the page.
    m_collectionView->viewport()->setAutoFillBackground(false);
    QPalette p = m_collectionView->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    m_collectionView->setPalette(p);
    m_scrollView->setIsHaveBg(true);
    m_scrollView->setDocumentView(m_collectionView);
    m_scrollView->setGeometry(0, 0, width(), 0);
}

CLXAnalysisViewController::~CLXAnalysisViewController() = default;

const QList<CLXAnalysisEntityPtr>& CLXAnalysisViewController::dataAry() const
{
    return m_arrayController->entries();
}

void CLXAnalysisViewController::setDataAry(const QList<CLXAnalysisEntityPtr>& entries)
{
    m_arrayController->setEntries(entries);
}

void CLXAnalysisViewController::applyHeight(int height)
{
    m_scrollView->resize(m_scrollView->width(), height);
    resize(width(), height);
    m_scrollView->move(0, 0);
}

void CLXAnalysisViewController::resizeEvent(QResizeEvent*)
{
    // The list spans the view's width.
    m_scrollView->resize(width(), m_scrollView->height());
}

void CLXAnalysisViewController::loadDataItem(const CLXAnalysisEntityPtr& entry)
{
    if (!entry || dataAry().contains(entry))
        return;
    const qsizetype before = dataAry().size();
    if (before <= 2)
        applyHeight(static_cast<int>(before + 1) * rowHeight);
    m_arrayController->insertEntry(0, entry);
}

void CLXAnalysisViewController::removeDataItem(const CLXAnalysisEntityPtr& entry)
{
    const qsizetype at = entry ? dataAry().indexOf(entry) : -1;
    if (at >= 0)
        m_arrayController->removeEntry(static_cast<int>(at));
    const qsizetype left = dataAry().size();
    if (left <= 2)
        applyHeight(static_cast<int>(left) * rowHeight);
}
