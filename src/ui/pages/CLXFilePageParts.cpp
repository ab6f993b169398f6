#include "ui/pages/CLXFilePageParts.h"

#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXCustomTableView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"
#include "ui/pages/CLXBaseViewController.h"
#include "ui/pages/CLXBlankDraggableCollectionView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace CLXFilePageParts {

void dressNoData(QLabel* image, CLXCanClickText* text, const QString& imageName, const QString& line,
                 const QString& link)
{
    const QImage picture = Bundle::imageNamed(imageName);
    LabelImage::set(image, picture);
    text->setNormalString(line, link, QString(), QString(), SkinPalette(QStringLiteral("text_normalColor")),
                          SkinPalette(QStringLiteral("text_click_normalColor")),
                          SkinPalette(QStringLiteral("text_click_enterColor")),
                          SkinPalette(QStringLiteral("text_click_downColor")),
                          DesignFonts::font(QStringLiteral("Helvetica Neue"), 14));
}

void placeNoDataAndOverlay(const QRect& body, QWidget* noDataView, QLabel* image, CLXCanClickText* text,
                           QWidget* loadingBox, QWidget* loadingBg, QWidget* animation)
{
    noDataView->setGeometry(body);
    const int imageHeight = 120;
    const int top = std::max(0, body.height() / 2 - imageHeight - 20);
    image->setGeometry(0, top, body.width(), imageHeight);
    text->setGeometry(40, top + imageHeight + 16, std::max(0, body.width() - 80), 60);
    // The overlay covers whatever shows, header included.
    loadingBox->setGeometry(body);
    loadingBg->setGeometry(loadingBox->rect());
    const int side = 40;
    animation->setGeometry((body.width() - side) / 2, (body.height() - side) / 2, side, side);
}

CLXIndexSet withRow(CLXIndexSet rows, int row, bool checked)
{
    if (checked) {
        if (!rows.contains(row))
            rows.append(row);
    } else {
        rows.removeAll(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

QPoint moreMenuAnchor(QWidget* page, QWidget* button)
{
    QPoint anchor = button ? button->mapTo(page, QPoint(0, button->height())) : QPoint();
    if (auto* toolButton = qobject_cast<CLXToolBarButton*>(button); toolButton && !toolButton->curEventPoint().isNull())
        anchor = page->mapFrom(page->window(), toolButton->curEventPoint().toPoint());
    return anchor;
}

void rightClickOnRelease(CLXBaseViewController* page, QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease
        || (watched != page->collectionView()->viewport() && watched != page->itemTableView()->viewport()))
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return;
    const QPoint global = mouse->globalPosition().toPoint();
    QPointer<CLXBaseViewController> kept(page);
    QTimer::singleShot(0, page, [kept, global] {
        if (kept)
            kept->rightMouseUp(global);
    });
}

} // namespace CLXFilePageParts
