/*
 * Builds and runs the main page's search bar. The constructor creates every child widget once,
 * layoutParts places them by the bar's current width on each resize, and the state setters (search
 * type, search state, eye) only toggle visibility, opacity and repaint. Each button click goes to
 * a private handler that updates the bar's own widgets first and then forwards to the delegate, if
 * one is set. Return in the field posts "Search_enter", which the bar also observes and treats as
 * a search only while its own field has focus. Starting a search shows the light track and adds a
 * repeating move animation to the light's layer; clearing removes it.
 */
#include "ui/search/CLXSearchView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXDrawImageBtn.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DrawnShadow.h"
#include "ui/controls/LabelImage.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The filter rows begin under the 38-high top strip and are kRowHeight tall each, so rows start at
// 38, 84 and 130 and the third ends at 176, inside the 186-high open shape.
constexpr int kRowTop = 38;
constexpr int kRowHeight = 46;

// Gives an image button its four state images from one base name with the suffixes 3, 2, 1, 2 (the
// second and fourth share one image), then repaints so the change shows at once.
void setImages(CLXDrawImageBtn* button, const QString& base)
{
    button->mouseDownImage(Bundle::imageNamed(base + "3"), Bundle::imageNamed(base + "2"),
                           Bundle::imageNamed(base + "1"), Bundle::imageNamed(base + "2"));
    button->update();
}

// The light that sweeps along the track.
class SearchLight : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills the whole widget with a horizontal gradient that is transparent at both ends and the
    // skin colour at its middle, so the 60-wide strip reads as a glow with soft edges while it
    // moves.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        const QColor colour = SkinPalette(QStringLiteral("okBtn_normal_rightColor"));
        QColor clear = colour;
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(0.5, colour);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

// ---- Text field

CLXSearchTextField::CLXSearchTextField(QWidget* parent) : QLineEdit(parent)
{
    // No frame, no focus ring and a transparent background, so the outline painted by the bar is
    // the only border around the field.
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
}

// Return and keypad Enter are consumed here and turned into a notification instead of reaching
// QLineEdit; every other key keeps the default editing behaviour.
void CLXSearchTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("Search_enter"));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- Bar

CLXSearchView::CLXSearchView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CLXSearchView"));
    // 288 x 38 is the folded shape; the main page resizes the bar for its other shapes, and each
    // resize runs layoutParts.
    resize(288, 38);
    // Creates a child image button, gives it its state images and connects its click to a member
    // handler or lambda of this bar.
    auto makeButton = [this](const QString& images, auto slot) {
        auto* button = new CLXDrawImageBtn(this);
        setImages(button, images);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    m_cloudImageLabel = new QLabel(this);
    m_cloudImageLabel->setObjectName(QStringLiteral("cloudImage"));
    m_pullDownBtn = makeButton(QStringLiteral("search_arrow"), &CLXSearchView::pullDown);
    m_pullDownBtn->setObjectName(QStringLiteral("pullDownBtn"));
    m_searchTextFiled = new CLXSearchTextField(this);
    m_searchTextFiled->setObjectName(QStringLiteral("searchTextFiled"));
    m_searchTextFiled->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    // The search button passes itself as the sender, while a Return-key search passes null, so the
    // delegate receives which of the two started the search.
    m_searchBtn = makeButton(QStringLiteral("search_ser"), [this] { search(m_searchBtn); });
    m_searchBtn->setObjectName(QStringLiteral("searchBtn"));
    m_eyeBtn = makeButton(QStringLiteral("search_eye"), &CLXSearchView::openOrCloseEye);
    m_eyeBtn->setObjectName(QStringLiteral("eyeBtn"));
    // The eye button shares the search button's frame and stays hidden until a search starts.
    m_eyeBtn->hide();
    m_clearSearchBtn = makeButton(QStringLiteral("search_close"), &CLXSearchView::clearSearchContent);
    m_clearSearchBtn->setObjectName(QStringLiteral("clearSearchBtn"));

    // Four separators: index 0 lies under the top strip, indexes 1 to 3 under each filter row, all
    // in the window line colour.
    for (int i = 0; i < 4; ++i) {
        m_lines[i] = new CLXWhiteView(this);
        m_lines[i]->setBackgroundColor(SkinPalette(QStringLiteral("line_windowColor")));
        m_lines[i]->setIsNOCanDraw(true);
    }
    const QColor text = SkinPalette(QStringLiteral("text_normalColor"));
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 13);
    auto makeLabel = [&] {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
        return label;
    };
    // Each filter row gets a caption and an arrow tagged 1, 2 or 3 in row order; a click hands the
    // arrow itself to the delegate, which can read its tag to know which row was asked for.
    for (int i = 0; i < 3; ++i) {
        m_captions[i] = makeLabel();
        m_rowButtons[i] = new CLXDrawImageBtn(this);
        setImages(m_rowButtons[i], QStringLiteral("search_arrow"));
        m_rowButtons[i]->setTag(i + 1);
        CLXDrawImageBtn* button = m_rowButtons[i];
        connect(button, &QPushButton::clicked, this, [this, button] { chooseParameter(button); });
    }
    m_cloudImageView = new QLabel(this);
    m_selectedNameTextFiled = makeLabel();
    m_selectedTypeTextFiled = makeLabel();
    m_selectedTimeTextFiled = makeLabel();

    m_searchBgView = new CLXWhiteView(this);
    m_searchBgView->setBackgroundColor(SkinPalette(QStringLiteral("text_click_normalColor")));
    m_searchBgView->setIsNOCanDraw(true);
    m_searchBgView->hide();
    // The light is a child of the track, so it moves in track coordinates and hides together with
    // it.
    m_light = new SearchLight(m_searchBgView);
    m_light->resize(60, 2);

    // The opacity effect is installed once here; setSearchType casts graphicsEffect() back to this
    // type, so no other effect may replace it.
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    // retranslate and setSearchType(0) run only after every child exists, because both touch those
    // children.
    retranslate();
    setSearchType(0);

    // Every search field posts the same name on Return; only the bar whose field has focus acts,
    // and it passes a null sender.
    m_observers.add(QStringLiteral("Search_enter"), [this](const Notification&) {
        if (m_searchTextFiled->hasFocus())
            search(nullptr);
    });
    // The retranslate is queued through Dispatch::dispatchMain and guarded by a QPointer, so a bar
    // destroyed before the queued call runs is skipped.
    m_observers.add(QStringLiteral("change_all_language"), [this](const Notification&) {
        QPointer<CLXSearchView> self(this);
        Dispatch::dispatchMain([self] {
            if (self)
                self->retranslate();
        });
    });
}

CLXSearchView::~CLXSearchView() = default;

void CLXSearchView::retranslate()
{
    m_searchTextFiled->setPlaceholderText(LocalizedText(QStringLiteral("SearchControl_Tips")));
    m_captions[0]->setText(LocalizedText(QStringLiteral("SearchControl_CloudName")));
    m_captions[1]->setText(LocalizedText(QStringLiteral("SearchControl_Type")));
    m_captions[2]->setText(LocalizedText(QStringLiteral("SearchControl_Time")));
}

// Type 0 dims the whole bar to half opacity and hides the clear button; types 1 and 2 draw at full
// opacity; only type 2 shows the separator under the top strip.
void CLXSearchView::setSearchType(int type)
{
    m_searchType = type;
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(type == 0 ? 0.5 : 1.0);
    m_clearSearchBtn->setVisible(type != 0);
    m_lines[0]->setVisible(type == 2);
    update();
}

// Only state 1 hides the field, cloud image and arrow; paintEvent then draws the searching line in
// their place when the type is 1. States 0 and 2 show them again.
void CLXSearchView::setSearchSate(int state)
{
    m_searchSate = state;
    const bool searching = state == 1;
    m_searchTextFiled->setHidden(searching);
    m_cloudImageLabel->setHidden(searching);
    m_pullDownBtn->setHidden(searching);
    update();
}

void CLXSearchView::setEyeState(int state)
{
    // Any value other than 1 is stored as 0, so eyeType is always 0 or 1.
    m_eyeType = state == 1 ? 1 : 0;
    setEyeImages();
}

void CLXSearchView::setEyeImages()
{
    setImages(m_eyeBtn, m_eyeType == 1 ? QStringLiteral("search_openeye") : QStringLiteral("search_eye"));
}

void CLXSearchView::setCloudImage(const QImage& image)
{
    m_cloudImage = image;
    // The image is kept for cloudImage() and shown scaled into the 20 x 20 label.
    LabelImage::set(m_cloudImageLabel, image, QSize(20, 20));
}

CLXLayer* CLXSearchView::lightLayer() const
{
    return CLXLayer::layerFor(m_light);
}

// Removes every animation on the light's layer, not only the search sweep, and then hides the
// track.
void CLXSearchView::stopLight()
{
    lightLayer()->removeAllAnimations();
    m_searchBgView->hide();
}

QString CLXSearchView::searchingLine() const
{
    // QString::arg with two arguments fills %1 and %2 in one pass, so a percent sign typed into
    // the field is not taken as a placeholder.
    return QStringLiteral("%1 %2").arg(LocalizedText(QStringLiteral("SearchControl_SearchingText")),
                                       m_searchTextFiled->text());
}

void CLXSearchView::resizeEvent(QResizeEvent*)
{
    layoutParts();
}

void CLXSearchView::layoutParts()
{
    // Left parts keep fixed positions and right parts hang from the width. At 480 wide the field
    // is 480 - 126 = 354 wide, the search and eye buttons sit at x 416 and the clear button at
    // 442; at 288 the field is 162 wide. The field width never goes below 0.
    const int w = width();
    m_cloudImageLabel->setGeometry(14, 9, 20, 20);
    m_pullDownBtn->setGeometry(36, 11, 16, 16);
    m_searchTextFiled->setGeometry(56, 8, std::max(0, w - 56 - 70), 22);
    m_searchBtn->setGeometry(w - 64, 7, 24, 24);
    m_eyeBtn->setGeometry(w - 64, 7, 24, 24);
    m_clearSearchBtn->setGeometry(w - 38, 7, 24, 24);
    m_lines[0]->setGeometry(15, kRowTop, w - 30, 1);
    for (int i = 0; i < 3; ++i) {
        // Row i's top is 38 + 46i; its caption sits 12 below that, its arrow 11 below at w - 50,
        // and its separator on the row's last pixel line.
        const int top = kRowTop + i * kRowHeight;
        m_captions[i]->setGeometry(22, top + 12, 90, 22);
        m_rowButtons[i]->setGeometry(w - 50, top + 11, 24, 24);
        m_lines[i + 1]->setGeometry(15, top + kRowHeight - 1, w - 30, 1);
    }
    m_cloudImageView->setGeometry(115, kRowTop + 13, 20, 20);
    m_selectedNameTextFiled->setGeometry(141, kRowTop + 12, w - 141 - 56, 22);
    m_selectedTypeTextFiled->setGeometry(115, kRowTop + kRowHeight + 12, w - 115 - 56, 22);
    m_selectedTimeTextFiled->setGeometry(115, kRowTop + 2 * kRowHeight + 12, w - 115 - 56, 22);
    // The track is a 2-high strip 4 above the bottom edge, inset 3 on each side like the painted
    // outline.
    m_searchBgView->setGeometry(3, height() - 4, std::max(0, w - 6), 2);
}

void CLXSearchView::pullDown()
{
    if (m_delegate)
        m_delegate->pullDownSearchView();
}

void CLXSearchView::chooseParameter(CLXDrawImageBtn* button)
{
    if (m_delegate)
        m_delegate->pullDownSearchParameter(button);
}

void CLXSearchView::search(QObject* sender)
{
    // An empty field does nothing: no track, no button swap and no delegate call.
    if (m_searchTextFiled->text().isEmpty())
        return;
    m_searchBgView->show();
    m_searchBgView->raise();
    // The light restarts from the track's left end and its move animation toward x equal to the
    // track's width repeats forever, until stopLight removes it.
    m_light->move(0, 0);
    lightLayer()->addAnimation(
        *CLXAnimation::moveX(2.0, QVariant(), QVariant(float(m_searchBgView->width())), CLXAnimation::repeatForever, 0),
        QStringLiteral("11"));
    // For the rest of the search the eye button takes the search button's place.
    m_searchBtn->hide();
    m_eyeBtn->show();
    if (m_delegate)
        m_delegate->startSearch(sender);
}

void CLXSearchView::clearSearchContent()
{
    // Restores the idle button pair, empties the field and stops the light before telling the
    // delegate, passing the clear button as sender.
    m_searchBtn->show();
    m_eyeBtn->hide();
    m_searchTextFiled->clear();
    stopLight();
    if (m_delegate)
        m_delegate->clearSearch(m_clearSearchBtn);
}

void CLXSearchView::openOrCloseEye()
{
    // Flips between 0 and 1 and hands the new value to the delegate after the image changes.
    m_eyeType = m_eyeType == 1 ? 0 : 1;
    setEyeImages();
    if (m_delegate)
        m_delegate->showOrCloseSearchResult(m_eyeType);
}

void CLXSearchView::mousePressEvent(QMouseEvent* event)
{
    // Presses and releases on the bar are accepted so they don't propagate to the parent widget.
    event->accept();
}

void CLXSearchView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CLXSearchView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The outline is inset 3 left and right, 2 at the top and 3 at the bottom. Searching means
    // type 1 with state 1: the fill then switches colour, no border is stroked and the searching
    // line is drawn. Type 2, and type 1 when not searching, get a shadow; type 0 gets a 0.5-wide
    // border instead.
    outline.addRoundedRect(QRectF(3, 2, width() - 6, height() - 5), 3, 3);
    const bool searching = m_searchType == 1 && m_searchSate == 1;
    const bool shadow = m_searchType == 2 || (m_searchType == 1 && !searching);
    if (shadow)
        DrawnShadow::draw(painter, outline, SkinPalette(QStringLiteral("shadow_Color")), QPointF(0, 2), 4);
    QString fill = QStringLiteral("mainView_bgColor");
    if (searching)
        fill = QStringLiteral("tableView_line_color");
    painter.fillPath(outline, SkinPalette(fill));
    if (m_searchType == 0) {
        painter.setPen(QPen(SkinPalette(QStringLiteral("text_lineColor")), 0.5));
        painter.drawPath(outline);
    } else if (m_searchType == 2) {
        painter.setPen(QPen(SkinPalette(QStringLiteral("search_borderColor")), 0.3));
        painter.drawPath(outline);
    } else if (!searching) {
        painter.setPen(QPen(SkinPalette(QStringLiteral("line_windowColor")), 0.3));
        painter.drawPath(outline);
    }
    if (searching) {
        painter.setClipPath(outline);
        const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
        painter.setFont(font);
        painter.setPen(SkinPalette(QStringLiteral("text_normalColor")));
        const QString line = searchingLine();
        const qreal textHeight = DesignFonts::textSize(line, font).height();
        // The first row holds the line whatever the bar's height.
        const qreal y = std::ceil((38 - textHeight) * 0.5 - 1);
        // With text 15 high, y = ceil(11.5 - 1) = 11, so the text box spans 12 to 27 in the
        // 38-high top strip; the line is elided at the right to width - 90.
        painter.drawText(QRectF(20, 38 - y - textHeight, width() - 20 - 70, textHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, painter.fontMetrics().elidedText(line, Qt::ElideRight, width() - 90));
    }
}
