#include "ui/home/CLXHomeCloudViewController.h"

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXControlButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/home/HomeTiles.h"
#include "ui/home/CLXHomeTileCard.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

const QString CLXHomeCloudViewController::addTileID = QStringLiteral("HomeAddID");

namespace {

constexpr int kIconSide = 40;

QString lt(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

void dressAddTile(CLXCloudEntity& entity)
{
    entity.setName(lt("AddCloud_Classify_My"));
    entity.setEmail(lt("HomeView_MyCloudTips"));
}

} // namespace

// ---------------------------------------------------------------- the face

CLXCloudItemView::CLXCloudItemView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameTextField = HomeTiles::label(this, 14, QStringLiteral("text_normalColor"));
    m_emailTextField = HomeTiles::label(this, 11, QStringLiteral("text_explainColor"));
    m_sizeTextField = HomeTiles::label(this, 11, QStringLiteral("text_explainColor"));
    m_nameTextField->setGeometry(70, 20, 180, 20);
    m_emailTextField->setGeometry(70, 42, 180, 16);
    m_sizeTextField->setGeometry(70, 60, 180, 16);
}

void CLXCloudItemView::setEntity(const CLXCloudEntityPtr& entity)
{
    m_entity = entity;
    if (!entity)
        return;
    HomeTiles::setElided(m_nameTextField, entity->name());
    HomeTiles::setElided(m_emailTextField, entity->email());
    m_sizeTextField->setText(entity->showSize());
    m_sizeTextField->setHidden(entity->isHidden());
    // The add tile names its purpose a little lower, where the cloud tiles show space.
    const bool add = isCloudHistoryAdd();
    m_nameTextField->move(70, add ? 28 : 20);
    m_emailTextField->move(70, add ? 50 : 42);
    update();
}

void CLXCloudItemView::paintEvent(QPaintEvent*)
{
    if (!m_entity)
        return;
    QPainter painter(this);
    const QRectF icon(16, (height() - kIconSide) / 2.0, kIconSide, kIconSide);
    if (isCloudHistoryAdd())
        ControlImages::drawFilling(painter, Bundle::imageNamed(QStringLiteral("addcloud_add")), icon);
    else
        ControlImages::drawFilling(painter, m_entity->image(), icon);
}

// ---------------------------------------------------------------- the grid

CLXHomeCloudViewController::CLXHomeCloudViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("collectionView"));
    m_observers.add(CloudHubNotification::RefreshLoginCloud,
                    [this](const Notification& n) { refreshLoginCloud(n); });
    QPointer<CLXHomeCloudViewController> self(this);
    m_observers.add(QStringLiteral("change_all_language"), [self](const Notification&) {
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
}

CLXHomeCloudViewController::~CLXHomeCloudViewController() = default;

QString CLXHomeCloudViewController::sizeText(qint64 total, qint64 used)
{
    const QString none = QStringLiteral("--");
    const QString usedText = used ? StringHelper::getFileSizeString(used, 2) : none;
    const QString totalText = total ? StringHelper::getFileSizeString(total, 2) : none;
    return usedText + QLatin1Char('/') + totalText;
}

void CLXHomeCloudViewController::loadDataAry(qint32 count)
{
    QList<CLXCloudEntityPtr> tiles;
    auto session = CLXCloudManager::singleton().driveManager();
    if (session) {
        const auto& drives = session->driveArray();
        for (qint32 i = 0; i < count && i < qint32(drives.size()); ++i) {
            const auto& drive = drives[size_t(i)];
            if (!drive)
                continue;
            auto entity = std::make_shared<CLXCloudEntity>();
            CLXCloudEntity::setDriveDefultImage(*drive, *entity);
            const QString email = drive->driveEmail();
            entity->setEmail(StringHelper::stringIsNilOrEmpty(email) ? QStringLiteral("...") : email);
            entity->setShowSize(sizeText(drive->totalCapacity(), drive->usedCapacity()));
            entity->setIsHidden(false);
            entity->setIsAddHidden(true);
            tiles.append(entity);
        }
    }
    auto add = std::make_shared<CLXCloudEntity>();
    add->setDriveID(addTileID);
    dressAddTile(*add);
    add->setShowSize(QString());
    add->setIsHidden(true);
    add->setIsAddHidden(false);
    tiles.append(add);
    m_dataAry = tiles;
    reloadTiles();
}

void CLXHomeCloudViewController::refreshLoginCloud(const Notification& notification)
{
    const auto drive = qvariant_cast<std::shared_ptr<BaseDrive>>(notification.object);
    if (!drive)
        return;
    for (int i = 0; i < m_dataAry.size(); ++i) {
        const CLXCloudEntityPtr& entity = m_dataAry[i];
        if (entity->driveID() != drive->driveID())
            continue;
        entity->setShowSize(sizeText(drive->totalCapacity(), drive->usedCapacity()));
        entity->setName(drive->displayName());
        if (CLXCloudItemView* f = face(i))
            f->setEntity(entity);
        return;
    }
}

void CLXHomeCloudViewController::doChangeLanguage()
{
    for (int i = 0; i < m_dataAry.size(); ++i) {
        if (m_dataAry[i]->driveID() != addTileID)
            continue;
        dressAddTile(*m_dataAry[i]);
        if (CLXCloudItemView* f = face(i))
            f->setEntity(m_dataAry[i]);
        return;
    }
}

void CLXHomeCloudViewController::reloadTiles()
{
    qDeleteAll(m_items);
    m_items.clear();
    for (const CLXCloudEntityPtr& entity : std::as_const(m_dataAry)) {
        auto* item = new CLXCollectionItemView(this);
        item->resize(kItemWidth, kItemHeight);
        auto* card = new CLXCloudHistoryView(item);
        card->setProperty("tag", CLXCollectionItemView::kTileTag);
        card->setGeometry(item->rect());
        auto* face = new CLXCloudItemView(card);
        face->setGeometry(card->rect().adjusted(5, 5, -5, -5));
        face->setEntity(entity);
        item->setTitleTextField(face->nameTextField());
        item->setNumberTextField(face->emailTextField());
        item->show();
        m_items.append(item);
    }
    arrange();
}

void CLXHomeCloudViewController::arrange()
{
    HomeTiles::arrange(m_items, width(), kItemWidth, kItemHeight);
}

void CLXHomeCloudViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

CLXCollectionItemView* CLXHomeCloudViewController::itemView(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

CLXCloudHistoryView* CLXHomeCloudViewController::card(int index) const
{
    CLXCollectionItemView* item = itemView(index);
    return item ? item->findChild<CLXCloudHistoryView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

CLXCloudItemView* CLXHomeCloudViewController::face(int index) const
{
    CLXCloudHistoryView* c = card(index);
    return c ? c->findChild<CLXCloudItemView*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QVariantList CLXHomeCloudViewController::content() const
{
    QVariantList list;
    for (const CLXCloudEntityPtr& entity : m_dataAry)
        list.append(QVariant::fromValue(entity));
    return list;
}

int CLXHomeCloudViewController::indexAtPoint(const QPointF& point) const
{
    return HomeTiles::indexAtPoint(m_items, point);
}
