/*
 * Builds and lays out one file row. The constructor creates every child widget and four hidden
 * action buttons. setModel fills them from a CLXDriveModel and chooses between the type column and
 * the source column, and layoutColumns places them at fractions of the row width on each resize.
 * Hover and press state, the open-menu flag and the item's forbidden flag all feed refreshLook,
 * which decides whether the buttons show and whether the row is greyed. Check-box and button
 * clicks go to the delegate with the row number or the item, and setIsSearchTable and
 * setIsFavourites must be called before setModel because it reads both.
 */
#include "ui/folder/CLXFileTableCellView.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "core/TempHelper.h"
#include "CloudAPI/BaseDrive.h"
#include "hub/CLXBaseManager.h"
#include "hub/CLXCloudManager.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXLineView.h"
#include "ui/controls/CLXToolBarButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/LabelImage.h"
#include "ui/pages/CLXFileOperationTables.h"
#include "ui/pages/CLXPageListModel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>

namespace {

// The column fractions below are scaled from this width with integer division, which truncates: a
// 486-wide row puts the size column at 486 * 475 / 972 = 237.
constexpr int designWidth = 972;
// layoutColumns reserves 4 * 20 + 3 * 10 = 110 points for the four row buttons.
constexpr int buttonSide = 20;
constexpr int buttonGap = 10;


// Plain-text format makes markup in a file name show literally instead of being rendered.
QLabel* makeLabel(QWidget* parent, int size)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    return label;
}

// At full opacity the effect is removed rather than set to 1.0, so rows that are not forbidden
// carry no effect. An existing opacity effect is reused, so repeated refreshes do not stack new
// effects.
void setOpacity(QWidget* widget, qreal opacity)
{
    if (opacity >= 1.0) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

CLXFileTableCellView::CLXFileTableCellView(QWidget* parent) : QWidget(parent)
{
    m_checkButton = new CLXCheckButton(this);
    // The row is read when the click happens, so a reused cell reports whatever setCellRow set
    // last.
    connect(m_checkButton, &CLXControlButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->cellCheckButtonClick(m_checkButton, int(m_cellRow));
    });
    m_fileImageView = new QLabel(this);
    m_fileImageView->setAlignment(Qt::AlignCenter);
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_fileName->setFrame(false);
    m_fileName->setReadOnly(true);
    m_fileName->setFocusPolicy(Qt::NoFocus);
    // The name field takes no mouse input, so presses fall through to this row's mousePressEvent
    // and from there to the list.
    m_fileName->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fileName->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    m_fileName->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // textEdited fires only on user edits, not on setText, so filling a row in setModel never
    // triggers the forbidden-character check.
    connect(m_fileName, &QLineEdit::textEdited, this, &CLXFileTableCellView::textFiledEditChanged);
    m_fileSize = makeLabel(this, 12);
    m_fileLastTime = makeLabel(this, 12);
    m_fileExtension = makeLabel(this, 12);
    m_sourceView = new QWidget(this);
    m_sourceView->setObjectName(QStringLiteral("sourceView"));
    m_cloudImage = new QLabel(m_sourceView);
    m_cloudImage->setAlignment(Qt::AlignCenter);
    m_cloudName = makeLabel(m_sourceView, 12);
    // Stays hidden until setModel finds that the row belongs to the search table.
    m_sourceView->hide();
    m_lineView = new CLXLineView(this);
    m_lineView->setIsTableViewLine(true);
    // The initial look; setModel dresses them for the item.
    const QList<CLXItemButtonLook> initial = {
        {CLXItemAction::Star, QStringLiteral("list_star"), QStringLiteral("Mouse_Right_Menu_13"), 1001},
        {CLXItemAction::Share, QStringLiteral("list_share"), QStringLiteral("Mouse_Right_Menu_12"), 1002},
        {CLXItemAction::Sync, QStringLiteral("list_sync"), QStringLiteral("Mouse_Right_Menu_11"), 1003},
        {CLXItemAction::More, QStringLiteral("list_more"), QStringLiteral("Menu_MoreCloud_Tips"), 1004},
    };
    // Each lambda captures the slot index, not a look. cellViewButtonClick maps the button's
    // current tag to an action, because setModel may re-dress the slot. The buttons stay hidden
    // until refreshLook shows them.
    for (int slot = 0; slot < 4; ++slot) {
        auto* button = new CLXToolBarButton(this);
        CLXItemButtons::apply(button, initial[slot]);
        connect(button, &CLXControlButton::clicked, this, [this, slot] { cellViewButtonClick(slot); });
        button->hide();
        m_buttons << button;
    }
}

CLXFileTableCellView::~CLXFileTableCellView() = default;

// Column starts scale linearly with the width. At width 972 the size column starts at 475, date at
// 640, source at 810 and extension at 858; the search table moves them to 410, 578 and 773 to make
// room for the source column.
int CLXFileTableCellView::sizeColumnX(int width, bool searchTable)
{
    return width * (searchTable ? 410 : 475) / designWidth;
}

int CLXFileTableCellView::dateColumnX(int width, bool searchTable)
{
    return width * (searchTable ? 578 : 640) / designWidth;
}

// The extension column is visible only outside the search table, so it has a single fraction.
int CLXFileTableCellView::extensionColumnX(int width)
{
    return width * 858 / designWidth;
}

int CLXFileTableCellView::sourceColumnX(int width, bool searchTable)
{
    return width * (searchTable ? 773 : 810) / designWidth;
}

namespace {

// The drive behind an item's cloud, through its manager (none: no longer linked).
std::shared_ptr<BaseDrive> sourceDrive(const CLXDriveModel& item)
{
    CLXCloudManager& hub = CLXCloudManager::singleton();
    // Without a drive manager no lookup is tried. A null result at any step (bound drive, then
    // cloud manager, then base drive) makes the whole result null.
    const auto bound = hub.driveManager() ? hub.getBindDrive(item.driveID()) : nullptr;
    const auto manager = bound ? hub.getCloudManager(bound) : nullptr;
    return manager ? manager->baseDrive() : nullptr;
}

} // namespace

QImage CLXFileTableCellView::sourceImage(const CLXDriveModel& item)
{
    const auto drive = sourceDrive(item);
    return TempHelper::getCloudImage(drive ? drive->driveType() : item.driveType());
}

QString CLXFileTableCellView::sourceName(const CLXDriveModel& item)
{
    const auto drive = sourceDrive(item);
    if (!drive)
        return {};
    // The display name is preferred; the drive name is used when the display name is empty.
    return drive->displayName().isEmpty() ? drive->driveName() : drive->displayName();
}

void CLXFileTableCellView::setModel(const std::shared_ptr<CLXDriveModel>& model)
{
    m_model = model;
    // A null model is stored, but the widgets keep showing the previous item's content.
    if (!model)
        return;
    // The looks depend on the item and on the favourites and search flags. Only the shorter of the
    // button list and the look list is applied.
    const QList<CLXItemButtonLook> looks = CLXItemButtons::rowButtons(*model, m_isFavourites, m_isSearchTable);
    for (int i = 0; i < m_buttons.size() && i < looks.size(); ++i)
        CLXItemButtons::apply(m_buttons[i], looks[i]);

    // The icon falls back in order: the item's own icon, then its transfer image, then a stock
    // folder image or the stock image for its file type.
    QImage icon = model->iConimage();
    if (icon.isNull())
        icon = model->transferImage();
    if (icon.isNull())
        icon = model->isFolder() ? Bundle::imageNamed(QStringLiteral("def_folder_mac40"))
                                 : TempHelper::loadFileTransferImage(model->fileTypeEnum());
    LabelImage::set(m_fileImageView, icon, QSize(32, 32));

    // Both WindowText (used by the labels) and Text (used by the line edit) are reset to the
    // normal skin colour on every fill.
    const QColor normal = SkinPalette(QStringLiteral("text_normalColor"));
    for (QWidget* w : {static_cast<QWidget*>(m_fileName), static_cast<QWidget*>(m_fileSize),
                       static_cast<QWidget*>(m_fileLastTime), static_cast<QWidget*>(m_fileExtension),
                       static_cast<QWidget*>(m_cloudName)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, normal);
        p.setColor(QPalette::Text, normal);
        w->setPalette(p);
    }
    const QString name = model->displayName();
    m_fileName->setText(name.isEmpty() ? LocalizedText(QStringLiteral("unknown_id"))
                                       : CLXPageListModel::shownName(name));
    // Shows the start of a long name rather than its end.
    m_fileName->setCursorPosition(0);
    // The item's file size is used when non-zero, else sreachSize when it is at least 1, else
    // "--". For example, an item with both values at 0 shows "--".
    if (model->fileSize() != 0)
        m_fileSize->setText(StringHelper::getFileSizeString(model->fileSize(), 2));
    else if (model->sreachSize() >= 1)
        m_fileSize->setText(StringHelper::getFileSizeString(model->sreachSize(), 2));
    else
        m_fileSize->setText(QStringLiteral("--"));
    // The multi-cloud list shows the item's cloud where other lists show its type.
    m_sourceView->setVisible(m_isSearchTable);
    m_fileExtension->setVisible(!m_isSearchTable);
    if (m_isSearchTable) {
        LabelImage::set(m_cloudImage, sourceImage(*model), QSize(sourceLogoSide, sourceLogoSide));
        m_cloudName->setText(sourceName(*model));
        m_fileExtension->clear();
    } else {
        m_cloudImage->clear();
        m_cloudName->clear();
        const QString type = CLXPageListModel::shownExtension(*model);
        m_fileExtension->setText(type.isEmpty() ? QStringLiteral("--") : type);
    }
    // The created date is used when no modified date is known.
    QString date = model->lastModifiedDateString();
    if (date.isEmpty())
        date = model->createdDateString();
    m_fileLastTime->setText(date.isEmpty() ? QStringLiteral("--") : date);
    setCheckState(model->checkState());
    refreshLook();
}

// A forbidden item always shows state 0, whatever the model holds.
void CLXFileTableCellView::setCheckState(int state)
{
    // An unchanged mark is left alone: setting it again would draw it anew.
    const int shown = m_model && m_model->isForbiddden() ? 0 : state;
    if (m_checkButton->state() != shown)
        m_checkButton->setState(shown);
}

void CLXFileTableCellView::showModelState()
{
    if (!m_model)
        return;
    setCheckState(m_model->checkState());
    refreshLook();
}

void CLXFileTableCellView::setIsOpenMenu(bool open)
{
    m_isOpenMenu = open;
    refreshLook();
}

void CLXFileTableCellView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void CLXFileTableCellView::layoutColumns()
{
    const int w = width();
    const int h = height();
    // The left edges are fixed: check box at 12, icon at 38, name at 80. Each control is centred
    // vertically by (h - its height) / 2.
    m_checkButton->setGeometry(12, (h - 16) / 2, 16, 16);
    m_fileImageView->setGeometry(38, (h - 32) / 2, 32, 32);
    const int sizeX = sizeColumnX(w, m_isSearchTable);
    const int dateX = dateColumnX(w, m_isSearchTable);
    const int extX = extensionColumnX(w);
    // The buttons end just before the size column; the name takes the rest.
    const int buttonsX = sizeX - 4 * buttonSide - 3 * buttonGap - 16;
    // The name is never narrower than 40, even in a row so narrow that it overlaps the buttons.
    m_fileName->setGeometry(80, (h - 22) / 2, std::max(40, buttonsX - 80 - 8), 22);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(buttonsX + i * (buttonSide + buttonGap), (h - buttonSide) / 2, buttonSide,
                                  buttonSide);
    // Each text column ends 8 points before the next column starts.
    m_fileSize->setGeometry(sizeX, (h - 20) / 2, dateX - sizeX - 8, 20);
    m_fileLastTime->setGeometry(dateX, (h - 20) / 2, extX - dateX - 8, 20);
    m_fileExtension->setGeometry(extX, (h - 20) / 2, std::max(20, w - extX - 8), 20);
    const int sourceX = sourceColumnX(w, m_isSearchTable);
    // The extension and source boxes have a minimum width (20 and sourceLogoSide), so very narrow
    // rows still get a box.
    m_sourceView->setGeometry(sourceX, (h - 24) / 2, std::max(sourceLogoSide, w - sourceX - 8), 24);
    // These coordinates are inside m_sourceView's 24-high box, so the logo sits at (24 - 20) / 2 =
    // 2.
    m_cloudImage->setGeometry(0, (24 - sourceLogoSide) / 2, sourceLogoSide, sourceLogoSide);
    // Reads the width just set on m_sourceView, so this line must follow the setGeometry call
    // above.
    m_cloudName->setGeometry(sourceLogoSide + 6, 2, std::max(0, m_sourceView->width() - sourceLogoSide - 6), 20);
    // One-pixel separator along the bottom edge.
    m_lineView->setGeometry(0, h - 1, w, 1);
}

void CLXFileTableCellView::refreshLook()
{
    // Down and Up count as hover, so the buttons stay visible through a click. Exited and None
    // hide them unless the menu is open.
    const bool hover = m_buttonType == MouseState::Entered || m_buttonType == MouseState::Down
                       || m_buttonType == MouseState::Up;
    const bool show = m_isOpenMenu || hover;
    for (auto* button : m_buttons)
        button->setVisible(show);
    const bool forbidden = m_model && m_model->isForbiddden();
    // Forbidden items draw at half opacity and their check box is disabled.
    const qreal opacity = forbidden ? 0.5 : 1.0;
    for (QWidget* w : {static_cast<QWidget*>(m_checkButton), static_cast<QWidget*>(m_fileImageView),
                       static_cast<QWidget*>(m_fileName), static_cast<QWidget*>(m_fileSize),
                       static_cast<QWidget*>(m_fileLastTime), static_cast<QWidget*>(m_fileExtension),
                       static_cast<QWidget*>(m_cloudImage), static_cast<QWidget*>(m_cloudName)})
        setOpacity(w, opacity);
    m_checkButton->setEnabled(!forbidden);
}

void CLXFileTableCellView::setState(MouseState state)
{
    // An unchanged state skips refreshLook.
    if (m_buttonType == state)
        return;
    m_buttonType = state;
    refreshLook();
}

void CLXFileTableCellView::mouseEntered()
{
    // There is no hover while disabled or for a forbidden item. mouseExited has no such check, so
    // a lit row always goes back to Exited.
    if (m_isDisable || (m_model && m_model->isForbiddden()))
        return;
    setState(MouseState::Entered);
}

void CLXFileTableCellView::mouseExited()
{
    setState(MouseState::Exited);
}

void CLXFileTableCellView::mousePressEvent(QMouseEvent* event)
{
    // A forbidden row keeps its state on press and release, but the event is still passed on.
    if (!(m_model && m_model->isForbiddden()))
        setState(MouseState::Down);
    // The list under the row selects and opens.
    event->ignore();
}

void CLXFileTableCellView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!(m_model && m_model->isForbiddden()))
        setState(MouseState::Up);
    event->ignore();
}

void CLXFileTableCellView::cellViewButtonClick(int slot)
{
    // The action comes from the button's current tag checked against the current item. A tag with
    // no action for this item does nothing.
    if (!m_delegate || !m_model)
        return;
    CLXItemAction action;
    if (!CLXItemButtons::rowActionForTag(*m_model, m_buttons[slot]->tag(), &action))
        return;
    // The local shared pointer keeps the item alive through the delegate call, even if the call
    // gives this row another model.
    const auto item = m_model;
    m_delegate->itemAction(action, item, m_buttons[slot]);
}

void CLXFileTableCellView::textFiledEditChanged(const QString& text)
{
    // Without a responding delegate the check is skipped. Otherwise the prompt is shown only when
    // dropForbiddenCharacters returns true.
    if (!m_delegate || !m_delegate->respondsToPromptNoContainSpecialChar())
        return;
    if (CLXFileOperations::dropForbiddenCharacters(m_fileName, text))
        m_delegate->promptNoContainSpecialChar();
}
