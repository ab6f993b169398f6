#include "ui/controls/CLXSyncOutCellView.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QPixmap>

CLXSyncOutCellView::CLXSyncOutCellView(QWidget* parent) : QWidget(parent)
{
    m_triangleView = new CLXOutlineTriangleView(this);
    m_checkButton = new CLXCheckButton(this);
    m_checkButton->setTarget(this);
    m_checkButton->setAction("cellSelectClick");
    m_imgView = new QLabel(this);
    m_imgView->setScaledContents(true);
    m_name = new QLabel(this);
    // Names come from clouds: always plain text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    QPalette p = m_name->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    m_name->setPalette(p);
    // Presses on the icon and name reach the tree, which selects the row.
    m_imgView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
}

CLXSyncOutCellView::~CLXSyncOutCellView() = default;

CLXSyncOutCellDelegate* CLXSyncOutCellView::cellDelegate() const
{
    return dynamic_cast<CLXSyncOutCellDelegate*>(m_delegate.data());
}

void CLXSyncOutCellView::setModel(const std::shared_ptr<CLXDriveModel>& model)
{
    m_model = model;
    m_name->setText(model ? model->fileName() : QString());
    const QImage icon = model ? model->iConimage() : QImage();
    LabelImage::set(m_imgView, icon);
    m_checkButton->setState(model ? model->checkState() : 0);
    m_triangleView->setShowType(model ? model->showType() : CLXOutlineTriangleView::NoChildren);
    m_triangleView->setTarget(this);
    m_triangleView->setAction("changeTriangleState");
    m_triangleView->update();
}

void CLXSyncOutCellView::cellSelectClick(QObject*)
{
    if (auto* d = cellDelegate())
        d->cellSelectClick(m_checkButton, this);
}

void CLXSyncOutCellView::changeTriangleState()
{
    if (auto* d = cellDelegate())
        d->changeDriveState(m_model, this);
}

void CLXSyncOutCellView::resizeEvent(QResizeEvent*)
{
    const int h = height();
    m_triangleView->setGeometry(0, 0, triangleWidth, h);
    const int checkX = triangleWidth + 2;
    m_checkButton->setGeometry(checkX, (h - checkSize) / 2, checkSize, checkSize);
    const int iconX = checkX + checkSize + 6;
    m_imgView->setGeometry(iconX, (h - iconSize) / 2, iconSize, iconSize);
    const int nameX = iconX + iconSize + 6;
    m_name->setGeometry(nameX, 0, std::max(0, width() - nameX - 4), h);
}
