#include "ui/controls/CLXOutlineCellView.h"

#include "CloudAPI/model/CLXDriveModel.h"
#include "core/SkinPalette.h"
#include "ui/controls/CLXOutlineTriangleView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"

#include <QPixmap>

CLXOutlineCellView::CLXOutlineCellView(QWidget* parent) : QWidget(parent)
{
    m_triangleView = new CLXOutlineTriangleView(this);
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

CLXOutlineCellView::~CLXOutlineCellView() = default;

void CLXOutlineCellView::setModel(const std::shared_ptr<CLXDriveModel>& model)
{
    m_model = model;
    m_name->setText(model ? model->fileName() : QString());
    const QImage icon = model ? model->iConimage() : QImage();
    LabelImage::set(m_imgView, icon);
    m_triangleView->setShowType(model ? model->showType() : CLXOutlineTriangleView::NoChildren);
    m_triangleView->setTarget(this);
    m_triangleView->setAction("changeTriangleState");
    m_triangleView->update();
}

void CLXOutlineCellView::changeTriangleState()
{
    if (auto* d = dynamic_cast<CLXOutlineCellDelegate*>(m_delegate.data()))
        d->changeDriveState(m_model, this);
}

void CLXOutlineCellView::resizeEvent(QResizeEvent*)
{
    const int h = height();
    m_triangleView->setGeometry(0, 0, triangleWidth, h);
    m_imgView->setGeometry(triangleWidth + 2, (h - iconSize) / 2, iconSize, iconSize);
    const int nameX = triangleWidth + 2 + iconSize + 6;
    m_name->setGeometry(nameX, 0, std::max(0, width() - nameX - 4), h);
}
