#include "ui/home/CLXHomeFileViewController.h"

#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXDriveListModel.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/home/CLXHomeTileCard.h"
#include "ui/home/HomeTiles.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int kIconSide = 64;
constexpr int kButtonSide = 24;

QImage image(const QString& name)
{
    return Bundle::imageNamed(name);
}

// The four images of a bar button: "<base>", "<base>2", "<base>3", "<base>4".
void setImages(CLXToolBarButton* button, const QString& base)
{
    button->setMouseExitedImg(image(base), image(base + QLatin1Char('2')), image(base + QLatin1Char('3')),
                              image(base + QLatin1Char('4')));
}

QString buttonImageBase(int tag)
{
    switch (tag) {
    case CLXFileItemView::Share: return QStringLiteral("list_share");
    case CLXFileItemView::Sync: return QStringLiteral("list_sync");
    case CLXFileItemView::Download: return QStringLiteral("list_downlaod");
    default: return QStringLiteral("list_star");
    }
}

QString moreTitle()
{
    return LocalizedText(QStringLiteral("Menu_MoreCloud_Tips"));
}

bool isStarred(const CLXDriveModel& entry)
{
    const CLXDriveModelList& stars = CLXCloudManager::singleton().starAry();
    return std::any_of(stars.cbegin(), stars.cend(), [&](const CLXDriveModelPtr& star) {
        return star && star->itemIDOrPath() == entry.itemIDOrPath();
    });
}

} // namespace

// ---------------------------------------------------------------- the face

CLXFileItemView::CLXFileItemView(QWidget* parent) : QWidget(parent)
{
    m_titleTextField = HomeTiles::label(this, 13, QStringLiteral("text_normalColor"), true);
    m_subTextField = HomeTiles::label(this, 11, QStringLiteral("text_explainColor"), true);
    m_subTextField->setProperty("tag", kSubTag);
    m_idTextField = new QLabel(this);
    m_idTextField->setTextFormat(Qt::PlainText);
    m_idTextField->setProperty("tag", kIDTag);
    m_idTextField->hide();
    for (int tag : {Star, Share, Sync, Download}) {
        auto* button = new CLXToolBarButton(this);
        button->setTag(tag);
        button->setObjectName(buttonImageBase(tag));
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, button] { emit buttonClicked(button); });
        m_buttons.append(button);
    }
}

void CLXFileItemView::setModel(const CLXDriveModelPtr& model)
{
    m_model = model;
    const int w = width();
    const int h = height();
    m_titleTextField->setGeometry(8, 96, w - 16, 20);
    m_subTextField->setGeometry(8, h - kBarHeight + (kBarHeight - 16) / 2, w - 16, 16);
    const int slot = w / 4;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(i * slot + (slot - kButtonSide) / 2, h - kBarHeight + (kBarHeight - kButtonSide) / 2,
                                  kButtonSide, kButtonSide);
    if (model) {
        HomeTiles::setElided(m_titleTextField, model->fileName());
        m_subTextField->setText(model->createdDateString());
        m_idTextField->setText(model->itemIDOrPath());
    }
    applyBar();
}

bool CLXFileItemView::isMoreTile() const
{
    return m_idTextField->text() == CLXCollectionItemView::moreHistoryID;
}

CLXToolBarButton* CLXFileItemView::button(int tag) const
{
    for (CLXToolBarButton* b : m_buttons) {
        if (b->tag() == tag)
            return b;
    }
    return nullptr;
}

void CLXFileItemView::setBottomBtn()
{
    // A tile without its entry shows the plain star.
    const bool starred = m_model && m_model->isStar();
    for (CLXToolBarButton* b : m_buttons) {
        const bool unset = b->mouseExitedImage().isNull();
        if (b->tag() == Star) {
            if (unset || m_isSaveStar != starred) {
                setImages(b, starred ? QStringLiteral("list_starComplete") : QStringLiteral("list_star"));
                m_isSaveStar = starred;
                b->update();
            }
        } else if (unset) {
            setImages(b, buttonImageBase(b->tag()));
        }
    }
}

bool CLXFileItemView::isBarShown() const
{
    if (isMoreTile())
        return false;
    return m_isOpenMenu || m_mouseType == MouseState::Entered || m_mouseType == MouseState::Down
        || m_mouseType == MouseState::Up;
}

void CLXFileItemView::applyBar()
{
    if (isMoreTile()) {
        m_subTextField->setVisible(true);
        for (CLXToolBarButton* b : m_buttons)
            b->hide();
        update();
        return;
    }
    setBottomBtn();
    const bool bar = isBarShown();
    m_subTextField->setVisible(!bar);
    for (CLXToolBarButton* b : m_buttons)
        b->setVisible(bar);
    update();
}

void CLXFileItemView::setIsOpenMenu(bool open)
{
    m_isOpenMenu = open;
    applyBar();
}

void CLXFileItemView::setState(MouseState state)
{
    m_mouseType = state;
    applyBar();
}

void CLXFileItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_model) {
        const QRectF icon((width() - kIconSide) / 2.0, 22, kIconSide, kIconSide);
        ControlImages::drawFilling(painter, m_model->iConimage(), icon);
        if (!m_model->cloudBgImage().isNull()) {
            // The cloud's badge hangs from the top right corner.
            const QRectF badge(width() - 36, 0, 28, 32);
            ControlImages::drawFilling(painter, m_model->cloudBgImage(), badge);
            ControlImages::drawFilling(painter, m_model->cloudImage(), QRectF(badge.x() + 6, 6, 16, 16));
        }
    }
    if (!isBarShown())
        return;
    // The bar: rounded along the bottom edge only.
    const qreal w = width();
    const qreal top = height() - kBarHeight;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, top, w, kBarHeight), 3, 3);
    bar.addRect(QRectF(0, top, w, kBarHeight - 4));
    bar.setFillRule(Qt::WindingFill);
    painter.fillPath(bar, SkinPalette(QStringLiteral("AddCloud_bg_AnimationColor")));
}

void CLXFileItemView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setState(MouseState::Entered);
}

void CLXFileItemView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setState(MouseState::Exited);
}

void CLXFileItemView::mousePressEvent(QMouseEvent* event)
{
    setState(MouseState::Down);
    event->ignore();
}

void CLXFileItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    setState(MouseState::Down);
    event->ignore();
}

void CLXFileItemView::mouseReleaseEvent(QMouseEvent* event)
{
    setState(MouseState::Up);
    event->ignore();
}

// ---------------------------------------------------------------- the grid

CLXHomeFileViewController::CLXHomeFileViewController(CLXHomeFileDelegate* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate)
{
    setObjectName(QStringLiteral("collectionView"));
    for (const QString& name : {CloudHubNotification::StarDriveFileSuccessed, CloudHubNotification::AddStarSuccessed,
                                CloudHubNotification::DeleteStarSuccessed})
        m_observers.add(name, [this](const Notification&) { changeStarState(); });
    QPointer<CLXHomeFileViewController> self(this);
    m_observers.add(QStringLiteral("change_all_language"), [self](const Notification&) {
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
    m_observers.add(CloudHubNotification::HomePageHistoryReload, [this](const Notification&) {
        if (m_delegate)
            m_delegate->fileHistoryChanged();
    });
}

CLXHomeFileViewController::~CLXHomeFileViewController() = default;

void CLXHomeFileViewController::loadDataAry(qint32 count)
{
    QList<CLXDriveModelPtr> entries;
    if (auto table = CLXCloudManager::singleton().userTable()) {
        const auto& history = table->fileHisArray();
        for (qint32 i = 0; i < count && i < qint32(history.size()); ++i) {
            const CLXDriveModelPtr& entry = history[i];
            if (!entry)
                continue;
            entry->setCloudImage(CLXUserHistoryTable::cloudImageForType(entry->driveType()));
            entry->setCloudBgImage(image(QStringLiteral("other_menudown")));
            entries.append(entry);
        }
    }
    auto more = std::make_shared<CLXDriveModel>();
    more->setIConimage(image(QStringLiteral("def_morefiles")));
    more->setFileName(moreTitle());
    more->setCreatedDateString(QString());
    more->setItemIDOrPath(CLXCollectionItemView::moreHistoryID);
    entries.append(more);
    m_dataAry = entries;
    // Marks of entries that are new since the favourites were loaded.
    for (const CLXDriveModelPtr& entry : std::as_const(m_dataAry)) {
        if (entry != more)
            entry->setIsStar(isStarred(*entry));
    }
    reloadTiles();
}

void CLXHomeFileViewController::changeStarState()
{
    for (const CLXDriveModelPtr& entry : std::as_const(m_dataAry)) {
        if (entry->itemIDOrPath() != CLXCollectionItemView::moreHistoryID)
            entry->setIsStar(isStarred(*entry));
    }
    for (int i = 0; i < m_items.size(); ++i) {
        if (CLXFileItemView* f = face(i)) {
            f->setBottomBtn();
            f->update();
        }
    }
}

void CLXHomeFileViewController::doChangeLanguage()
{
    for (int i = 0; i < m_dataAry.size(); ++i) {
        if (m_dataAry[i]->itemIDOrPath() != CLXCollectionItemView::moreHistoryID)
            continue;
        m_dataAry[i]->setFileName(moreTitle());
        if (CLXFileItemView* f = face(i))
            f->setModel(m_dataAry[i]);
        return;
    }
}

CLXDriveModelPtr CLXHomeFileViewController::entryForButton(QWidget* button) const
{
    QWidget* face = button ? button->parentWidget() : nullptr;
    if (!face)
        return nullptr;
    QString id;
    bool found = false;
    for (QObject* child : face->children()) {
        auto* field = qobject_cast<QLabel*>(child);
        if (field && field->property("tag").toInt() == CLXFileItemView::kIDTag) {
            id = field->text();
            found = true;
            break;
        }
    }
    if (!found)
        return nullptr;
    for (const CLXDriveModelPtr& entry : m_dataAry) {
        if (entry->itemIDOrPath() == id)
            return entry;
    }
    return nullptr;
}

void CLXHomeFileViewController::operationFile(CLXToolBarButton* button)
{
    if (m_delegate)
        m_delegate->fileHistoryButtonClick(button, entryForButton(button));
}

void CLXHomeFileViewController::reloadTiles()
{
    qDeleteAll(m_items);
    m_items.clear();
    for (const CLXDriveModelPtr& entry : std::as_const(m_dataAry)) {
        auto* item = new CLXCollectionItemView(this);
        item->resize(kItemWidth, kItemHeight);
        auto* card = new CLXFileHistoryView(item);
        card->setProperty("tag", CLXCollectionItemView::kTileTag);
        card->setGeometry(item->rect());
        auto* face = new CLXFileItemView(card);
        face->setGeometry(card->rect().adjusted(5, 5, -5, -5));
        face->setModel(entry);
        connect(face, &CLXFileItemView::buttonClicked, this, &CLXHomeFileViewController::operationFile);
        item->setTitleTextField(face->titleTextField());
        item->setNumberTextField(face->subTextField());
        item->show();
        m_items.append(item);
    }
    arrange();
}

void CLXHomeFileViewController::arrange()
{
    HomeTiles::arrange(m_items, width(), kItemWidth, kItemHeight);
}

void CLXHomeFileViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

CLXCollectionItemView* CLXHomeFileViewController::itemView(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

CLXFileHistoryView* CLXHomeFileViewController::card(int index) const
{
    CLXCollectionItemView* item = itemView(index);
    return item ? item->findChild<CLXFileHistoryView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CLXFileItemView* CLXHomeFileViewController::face(int index) const
{
    CLXFileHistoryView* c = card(index);
    return c ? c->findChild<CLXFileItemView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QVariantList CLXHomeFileViewController::content() const
{
    QVariantList list;
    for (const CLXDriveModelPtr& entry : m_dataAry)
        list.append(QVariant::fromValue(entry));
    return list;
}

int CLXHomeFileViewController::indexAtPoint(const QPointF& point) const
{
    return HomeTiles::indexAtPoint(m_items, point);
}
