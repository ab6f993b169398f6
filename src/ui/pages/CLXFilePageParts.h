#pragma once
// Pieces the folder view and the multi-cloud list build alike: the no-data page's
// picture and text, the layout of that page and of the loading overlay, a list
// row's check box applied to the selection, where a more menu opens, and the
// right-click menu after a right button is released over the grid or the list.

#include "ui/controls/CLXTableViewListener.h"

#include <QPoint>
#include <QRect>
#include <QString>

class CLXBaseViewController;
class CLXCanClickText;
class QEvent;
class QLabel;
class QObject;
class QWidget;

namespace CLXFilePageParts {

// The picture and the text (with its one link, or none) in the pages' colours and font.
void dressNoData(QLabel* image, CLXCanClickText* text, const QString& imageName, const QString& line,
                 const QString& link);
// The no-data page over the body, its picture and text centred, and the loading
// overlay (its background and turning view) over the same body.
void placeNoDataAndOverlay(const QRect& body, QWidget* noDataView, QLabel* image, CLXCanClickText* text,
                           QWidget* loadingBox, QWidget* loadingBg, QWidget* animation);
// The selection with a row checked or unchecked, ascending.
CLXIndexSet withRow(CLXIndexSet rows, int row, bool checked);
// Where a more menu opens for its button (page coordinates): the button's last click, else below it.
QPoint moreMenuAnchor(QWidget* page, QWidget* button);
// A right button released over the page's grid or list opens its right-click menu
// once the press has settled the selection.
void rightClickOnRelease(CLXBaseViewController* page, QObject* watched, QEvent* event);

} // namespace CLXFilePageParts
