/*
 * Implements the three task-list rows on a shared base. The base constructor creates the common
 * widgets and subscribes to "change_all_language", posting doChangeLanguage to the main thread
 * through a QPointer so that a deleted row is skipped. Each subclass constructor adds its own
 * widgets and then calls applyCaptions and layoutFields itself, because overrides are not yet
 * active while the base constructor runs. Layout takes two passes: layoutFields sets each row's y
 * and places values at x 0, and placeValuesAfterCaptions then moves each value to just after its
 * caption's measured text. Width changes rerun the layout; language changes rerun the captions and
 * the link sizing.
 */
#include "ui/transfers/SyncTaskCellViews.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Dispatch.h"
#include "ui/controls/CLXArrowButton.h"
#include "ui/controls/CLXLineView.h"
#include "ui/controls/CLXTextLinkButton.h"
#include "ui/controls/DesignFonts.h"
#include "ui/transfers/CLXAnimateProgressBar.h"
#include "ui/transfers/SyncTaskText.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>

namespace {

QFont cellFont()
{
    // Sentences are drawn and captions measured in this same font, so measured widths match the
    // drawn text.
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
}

qreal textWidth(const QString& text)
{
    return StringHelper::calcuTextBounds(text, cellFont()).width();
}

void styleClickLink(CLXTextLinkButton* link, const QString& titleKey)
{
    // Only the title and its normal, enter and down colours are set here. Callers size the link
    // first from the width of the same localized text.
    const QString title = LocalizedText(titleKey);
    link->setButtonWithTitle(title, 12, SkinPalette(QStringLiteral("text_click_normalColor")),
                             SkinPalette(QStringLiteral("text_click_enterColor")),
                             SkinPalette(QStringLiteral("text_click_downColor")));
    link->update();
}

} // namespace

// ---------------------------------------------------------------- common

SyncTaskRowView::SyncTaskRowView(QWidget* parent) : QWidget(parent)
{
    // The initial size is 320 wide by the collapsed height; widget positions are set later by the
    // subclass constructor's layoutFields.
    resize(320, kCollapsedHeight);
    icon = new QLabel(this);
    icon->setScaledContents(true);
    titleField = makeLabel(QStringLiteral("text_normalColor"), 13);
    arrowButton = new CLXArrowButton(this);
    arrowButton->setTarget(this);
    // The action names the arrowButtonClick slot below, so the two names must stay in step.
    arrowButton->setAction("arrowButtonClick");
    sourceLabel = makeLabel(QStringLiteral("text_disableColor"));
    sourceImage = new QLabel(this);
    sourceImage->setScaledContents(true);
    sourceName = new CLXStyledTextField(this);
    targetLabel = makeLabel(QStringLiteral("text_disableColor"));
    targetImage = new QLabel(this);
    targetImage->setScaledContents(true);
    targetName = new CLXStyledTextField(this);
    modeLabel = makeLabel(QStringLiteral("text_disableColor"));
    modeName = makeLabel(QStringLiteral("text_explainColor"));
    pathLabel = makeLabel(QStringLiteral("text_disableColor"));
    pathName = makeLabel(QStringLiteral("text_explainColor"));

    QPointer<SyncTaskRowView> self(this);
    m_observers.add(QStringLiteral("change_all_language"), [self](const Notification&) {
        // Notifications may arrive on another thread, so the language change is posted to the main
        // thread; the QPointer skips it if the row was destroyed in the meantime.
        Dispatch::dispatchMain([self] {
            if (self)
                self->doChangeLanguage();
        });
    });
}

SyncTaskRowView::~SyncTaskRowView()
{
    // Removing the observers stops any further notifications from reaching this row once it is
    // being destroyed.
    m_observers.removeAll();
}

QLabel* SyncTaskRowView::makeLabel(const QString& colourKey, qreal size)
{
    auto* label = new QLabel(this);
    // Plain text format shows task names and paths literally, even if they look like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    setColour(label, colourKey);
    return label;
}

CLXTextLinkButton* SyncTaskRowView::makeLink()
{
    auto* link = new CLXTextLinkButton(this);
    // The width of 10 is a placeholder; the real width comes later from the text of the localized
    // title.
    link->resize(10, kLinkHeight);
    return link;
}

void SyncTaskRowView::setColour(QLabel* label, const QString& key)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(key));
    label->setPalette(palette);
}

void SyncTaskRowView::applyCaptions()
{
    sourceLabel->setText(LocalizedText(QStringLiteral("SyncControl_SourceCloud")));
    targetLabel->setText(LocalizedText(QStringLiteral("SyncControl_TargetCloud")));
    modeLabel->setText(LocalizedText(QStringLiteral("SyncControl_SyncMode")));
    pathLabel->setText(LocalizedText(QStringLiteral("SyncControl_SyncChannel")));
    sourceName->setTextColor(SkinPalette(QStringLiteral("text_explainColor")));
    targetName->setTextColor(SkinPalette(QStringLiteral("text_explainColor")));
}

void SyncTaskRowView::setOfflineTaskEntity(const std::shared_ptr<CLXOfflineTaskEntity>& entity)
{
    m_taskEntity = entity;
    // The arrow points up only for an entity that is expanded; a null entity shows the collapsed
    // arrow.
    arrowButton->setIsAscending(!(entity && entity->isShow));
}

void SyncTaskRowView::arrowButtonClick(QObject*)
{
    if (!m_taskEntity)
        return;
    // The flag lives on the shared task entity rather than on the row, so a reused row picks up
    // the state of the task it is given. Without a delegate the flag still flips, but no table
    // reloads.
    m_taskEntity->isShow = !m_taskEntity->isShow;
    if (m_delegate)
        m_delegate->reloadTableViewWithTaskStateEnum(int(tab()));
}

int SyncTaskRowView::valueWidth() const
{
    // The width is the row width minus 40, with a floor of 40. For example, a row 320 wide gives
    // 280, and one 60 wide gives 40.
    return std::max(40, width() - 40);
}

void SyncTaskRowView::placeValuesAfterCaptions()
{
    // Cloud pairs: icon 7 points after the caption, the name 3 after the icon.
    for (const auto& [caption, image, name] :
         {std::tuple{sourceLabel, sourceImage, static_cast<QWidget*>(sourceName)},
          std::tuple{targetLabel, targetImage, static_cast<QWidget*>(targetName)}}) {
        const qreal w = textWidth(caption->text());
        // Example: caption x 20 with text width 61.4 puts the image at ceil(88.4) = 89. The name
        // then starts at ceil(89+16+3) = 108 and is max(10, 320-108-10) = 202 wide.
        image->move(int(std::ceil(caption->x() + w + 7)), image->y());
        name->setGeometry(int(std::ceil(image->x() + image->width() + 3)), name->y(),
                          std::max(10, width() - int(std::ceil(image->x() + image->width() + 3)) - 10), name->height());
    }
    QList<std::pair<QLabel*, QWidget*>> pairs{{modeLabel, modeName}, {pathLabel, pathName}};
    pairs += ownPairs();
    for (const auto& [caption, value] : pairs) {
        // Other values start 5 points after the caption text. For example, caption x 20 with width
        // 50.2 gives x 76 and, at row width 320, a value width of 234; y and height stay as
        // layoutFields set them.
        const int x = int(std::ceil(caption->x() + textWidth(caption->text()) + 5));
        value->setGeometry(x, value->y(), std::max(10, width() - x - 10), value->height());
    }
}

void SyncTaskRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a width change relayouts. A height change from expanding or collapsing leaves positions
    // alone, since they are measured from the top or from the width.
    if (event->oldSize().width() != width())
        layoutFields();
}

void SyncTaskRowView::layoutFields()
{
    const int w = width();
    icon->setGeometry(15, 15, 32, 32);
    titleField->setGeometry(55, 10, std::max(10, w - 100), 20);
    // The chevron is drawn 19 to 24 points down its button: centred on the top part.
    arrowButton->setGeometry(w - 34, 7, 16, 30);
    const auto caption = [&](QLabel* label, int index) {
        // Caption rows fall at y 64, 86, 108 and 130. Own pairs continue from index 4, at 152 and
        // then 174.
        label->setGeometry(kCaptionX, kPairTop + index * kPairStep, valueWidth(), kLinkHeight);
    };
    caption(sourceLabel, 0);
    caption(targetLabel, 1);
    caption(modeLabel, 2);
    caption(pathLabel, 3);
    // The 16-point images sit 1 point below their 18-point lines, so they are centred vertically.
    sourceImage->setGeometry(0, kPairTop + 1, 16, 16);
    // An x of 0 and a width of 10 are placeholders until placeValuesAfterCaptions runs at the end.
    sourceName->setGeometry(0, kPairTop, 10, kLinkHeight);
    targetImage->setGeometry(0, kPairTop + kPairStep + 1, 16, 16);
    targetName->setGeometry(0, kPairTop + kPairStep, 10, kLinkHeight);
    modeName->setGeometry(0, kPairTop + 2 * kPairStep, 10, kLinkHeight);
    pathName->setGeometry(0, kPairTop + 3 * kPairStep, 10, kLinkHeight);
    const auto own = ownPairs();
    for (int i = 0; i < own.size(); ++i) {
        own[i].first->setGeometry(kCaptionX, kPairTop + (4 + i) * kPairStep, valueWidth(), kLinkHeight);
        own[i].second->setGeometry(0, kPairTop + (4 + i) * kPairStep, 10, kLinkHeight);
    }
    // This must come last, because it reads the caption positions and image geometry set above.
    placeValuesAfterCaptions();
}

void SyncTaskRowView::doChangeLanguage()
{
    // applyCaptions is virtual, so a subclass's own captions are refreshed as well.
    applyCaptions();
    update();
}

// ---------------------------------------------------------------- scheduled

SyncTaskCellView::SyncTaskCellView(QWidget* parent) : SyncTaskRowView(parent)
{
    setObjectName(QStringLiteral("SyncTaskCell"));
    timeField = makeLabel(QStringLiteral("text_explainColor"));
    frequencyLabel = makeLabel(QStringLiteral("text_disableColor"));
    frequencyName = makeLabel(QStringLiteral("text_explainColor"));
    actionText = makeLabel(QStringLiteral("text_explainColor"));
    editTaskButton = makeLink();
    buttonLineView = new CLXLineView(this);
    deleteTaskButton = makeLink();
    // These calls sit here rather than in the base constructor, where the overrides of
    // applyCaptions and layoutFields would not yet run.
    applyCaptions();
    layoutFields();
    // By default the edit and delete links show and the state text is hidden.
    setTaskButtonHidden(false);
}

void SyncTaskCellView::applyCaptions()
{
    SyncTaskRowView::applyCaptions();
    frequencyLabel->setText(LocalizedText(QStringLiteral("SyncControl_Frequency")));
}

QList<std::pair<QLabel*, QWidget*>> SyncTaskCellView::ownPairs() const
{
    // The frequency pair is own index 0, so it lands on the fifth caption row at y 152.
    return {{frequencyLabel, frequencyName}};
}

void SyncTaskCellView::layoutFields()
{
    SyncTaskRowView::layoutFields();
    timeField->setGeometry(55, 32, std::max(10, width() - 100), kLinkHeight);
    // The state text sits exactly where the edit link is, at y 180; setTaskButtonHidden shows one
    // or the other.
    actionText->setGeometry(kCaptionX, kLinksTop, valueWidth(), kLinkHeight);
    editTaskButton->move(kCaptionX, kLinksTop);
    // The divider keeps its x, gets y 183 and a size of 1 by 12; layoutLinks then sets its x.
    buttonLineView->setGeometry(buttonLineView->x(), kLinksTop + 3, 1, 12);
    deleteTaskButton->move(deleteTaskButton->x(), kLinksTop);
    layoutLinks();
}

void SyncTaskCellView::layoutLinks()
{
    // The edit text, 10 points, a 1-point blue line, 10 points, the delete text.
    const qreal wE = textWidth(LocalizedText(QStringLiteral("Button_Edit")));
    const qreal wD = textWidth(LocalizedText(QStringLiteral("Mouse_Right_Menu_4")));
    editTaskButton->resize(int(std::ceil(wE)), kLinkHeight);
    styleClickLink(editTaskButton, QStringLiteral("Button_Edit"));
    buttonLineView->setIsBuleLine(true);
    // Example: an edit link at x 20 with wE 24.6 puts the line at ceil(54.6) = 55. The delete link
    // then starts at ceil(55+11) = 66, leaving a 10-point gap after the 1-point line.
    buttonLineView->move(int(std::ceil(editTaskButton->x() + wE + 10)), buttonLineView->y());
    deleteTaskButton->setGeometry(int(std::ceil(buttonLineView->x() + 11.0)), deleteTaskButton->y(),
                                  int(std::ceil(wD)), kLinkHeight);
    deleteTaskButton->setTag(kDeleteTag);
    styleClickLink(deleteTaskButton, QStringLiteral("Mouse_Right_Menu_4"));
}

void SyncTaskCellView::setTaskButtonHidden(bool hidden)
{
    editTaskButton->setHidden(hidden);
    buttonLineView->setHidden(hidden);
    deleteTaskButton->setHidden(hidden);
    // The state text is always shown in the opposite way to the links.
    actionText->setHidden(!hidden);
}

void SyncTaskCellView::doChangeLanguage()
{
    SyncTaskRowView::doChangeLanguage();
    // The link widths depend on the localized words, so they are measured again after the captions
    // change.
    layoutLinks();
}

// ---------------------------------------------------------------- running

SyncListCellView::SyncListCellView(QWidget* parent) : SyncTaskRowView(parent)
{
    setObjectName(QStringLiteral("SyncListCell"));
    progressField = new CLXStyledTextField(this);
    progressBar = new CLXAnimateProgressBar(this);
    countProgressStr = new CLXStyledTextField(this);
    startLabel = makeLabel(QStringLiteral("text_disableColor"));
    startTime = makeLabel(QStringLiteral("text_explainColor"));
    deleteTaskButton = makeLink();
    applyCaptions();
    layoutFields();
    // layoutFields only sets the cancel link's x; its width comes from the localized title here.
    sizeCancelLink();
    // Until the list fills it in, the count sentence shows the tips key formatted with zeros.
    countProgressStr->setStyledText(SyncTaskText::formatKey(QStringLiteral("SyncControl_TransferingTips"), {0, 0}),
                                    cellFont(), SkinPalette(QStringLiteral("text_explainColor")), Qt::AlignLeft, 5);
    // The bar starts at 0 with its loading animation, until the first progress value arrives.
    progressBar->reInit();
    progressBar->setProgress(0);
    progressBar->setLoadAnimation();
    progressBar->update();
}

void SyncListCellView::applyCaptions()
{
    SyncTaskRowView::applyCaptions();
    startLabel->setText(LocalizedText(QStringLiteral("SyncControl_StartTime")));
}

QList<std::pair<QLabel*, QWidget*>> SyncListCellView::ownPairs() const
{
    return {{startLabel, startTime}};
}

void SyncListCellView::layoutFields()
{
    SyncTaskRowView::layoutFields();
    // The progress sentence and the 6-point bar under it share the same width: the row width minus
    // 100, with a floor of 10.
    const int w = std::max(10, width() - 100);
    progressField->setGeometry(55, 30, w, 16);
    progressBar->setGeometry(55, 50, w, 6);
    // The count sentence takes index 5, at y 64 + 5×22 = 174, below the start-time pair at 152.
    countProgressStr->setGeometry(kCaptionX, kPairTop + 5 * kPairStep, valueWidth(), kLinkHeight);
    // Only x is set here; the y comes from showChangeCancelButtonFrame, based on the row height.
    deleteTaskButton->move(kCaptionX, deleteTaskButton->y());
}

void SyncListCellView::resizeEvent(QResizeEvent* event)
{
    SyncTaskRowView::resizeEvent(event);
    // A row taking a new height starts with its link where the next placement puts it.
    if (event->oldSize().height() != height())
        showChangeCancelButtonFrame();
}

void SyncListCellView::sizeCancelLink()
{
    const QString title = LocalizedText(QStringLiteral("FailedMessage_UserCanceled"));
    deleteTaskButton->resize(int(std::ceil(textWidth(title))), kLinkHeight);
    styleClickLink(deleteTaskButton, QStringLiteral("FailedMessage_UserCanceled"));
}

void SyncListCellView::setProgressFieldStr(const QString& percent)
{
    const QColor explain = SkinPalette(QStringLiteral("text_explainColor"));
    // While the task is being analysed, a fixed text replaces the percentage and the count line is
    // hidden. Otherwise the loading animation is removed and the count line shows again.
    if (m_taskEntity && m_taskEntity->isAnalyzing) {
        progressField->setStyledText(LocalizedText(QStringLiteral("SyncFilesControl_Analysising")), cellFont(), explain,
                                     Qt::AlignLeft, 0);
        countProgressStr->hide();
        progressBar->setLoadAnimation();
    } else {
        progressBar->removeAnimationImgView();
        countProgressStr->show();
        const QString sentence =
            SyncTaskText::formatKey(QStringLiteral("TransferControl_TransferingProgressTips"), {percent});
        // "42%" in the link colour; a sentence without it keeps its base style.
        const auto range = CLXStyledTextField::rangeOf(sentence, percent + QLatin1Char('%'),
                                                       SkinPalette(QStringLiteral("text_click_normalColor")));
        // Example: a percent of "42" colours the "42%" inside the formatted sentence.
        progressField->setStyledText(sentence, cellFont(), explain, Qt::AlignLeft, 5, {range});
    }
    // Each progress update places the cancel link again after 500 ms; the timer is bound to this
    // row, so it does not fire after the row is deleted.
    QTimer::singleShot(kCancelPlacementMs, this, &SyncListCellView::showChangeCancelButtonFrame);
}

void SyncListCellView::setCountProgressContent(const QString& sentence)
{
    // The success word is drawn in the success colour and the failure word in the error colour,
    // both within the list's sentence.
    const QList<CLXStyledTextField::Range> ranges{
        CLXStyledTextField::rangeOf(sentence, LocalizedText(QStringLiteral("SyncControl_TransferTips2")),
                                    SkinPalette(QStringLiteral("prompt_success_title_Color"))),
        CLXStyledTextField::rangeOf(sentence, LocalizedText(QStringLiteral("SyncControl_TransferTips4")),
                                    SkinPalette(QStringLiteral("signin_error_color"))),
    };
    countProgressStr->setStyledText(sentence, cellFont(), SkinPalette(QStringLiteral("text_explainColor")),
                                    Qt::AlignLeft, 5, ranges);
}

void SyncListCellView::showChangeCancelButtonFrame()
{
    // Design y 7 from the bottom of an expanded row; -171 keeps the same place from
    // the top in a collapsed one (out of sight).
    const int designY = height() > kCollapsedHeight ? 7 : -171;
    // Example: an expanded row 240 high with an 18-point link puts it at 240-7-18 = 215. A
    // collapsed row 62 high gives 62+171-18 = 215, the same y, which lies below the row's 62-point
    // bottom.
    deleteTaskButton->move(deleteTaskButton->x(), height() - designY - deleteTaskButton->height());
}

void SyncListCellView::doChangeLanguage()
{
    SyncTaskRowView::doChangeLanguage();
    // The cancel link's width follows its localized title, so it is resized after the captions
    // change.
    sizeCancelLink();
}

// ---------------------------------------------------------------- completed

SyncCompleteCellView::SyncCompleteCellView(QWidget* parent) : SyncTaskRowView(parent)
{
    setObjectName(QStringLiteral("SyncComPleteCell"));
    timeField = makeLabel(QStringLiteral("text_explainColor"));
    startLabel = makeLabel(QStringLiteral("text_disableColor"));
    startTime = makeLabel(QStringLiteral("text_explainColor"));
    endLabel = makeLabel(QStringLiteral("text_disableColor"));
    endTime = makeLabel(QStringLiteral("text_explainColor"));
    completeText = new CLXStyledTextField(this);
    failedButton = makeLink();
    completeText1 = makeLabel(QStringLiteral("signin_error_color"));
    completeResultFiled = makeLabel(QStringLiteral("signin_error_color"));
    // As with the other rows, captions and layout run here so that this class's overrides take
    // part.
    applyCaptions();
    layoutFields();
}

void SyncCompleteCellView::applyCaptions()
{
    SyncTaskRowView::applyCaptions();
    startLabel->setText(LocalizedText(QStringLiteral("SyncControl_StartTime")));
    endLabel->setText(LocalizedText(QStringLiteral("SyncControl_EndTime")));
    const QString tips4 = LocalizedText(QStringLiteral("SyncControl_TransferTips4"));
    failedButton->resize(int(std::ceil(textWidth(tips4))), kLinkHeight);
    failedButton->setHasUnderLine(true);
    const QColor error = SkinPalette(QStringLiteral("signin_error_color"));
    // All three states use the error colour, so hovering or pressing the underlined link does not
    // change its colour.
    failedButton->setButtonWithTitle(tips4, 12, error, error, error);
    failedButton->update();
    setColour(completeText1, QStringLiteral("signin_error_color"));
    // The colour is applied again together with the text on every caption pass, including language
    // changes.
    completeText1->setText(LocalizedText(QStringLiteral("SyncControl_TransferTips5")));
}

QList<std::pair<QLabel*, QWidget*>> SyncCompleteCellView::ownPairs() const
{
    // The start pair goes at y 152 and the end pair at 174, on own indices 0 and 1.
    return {{startLabel, startTime}, {endLabel, endTime}};
}

void SyncCompleteCellView::layoutFields()
{
    SyncTaskRowView::layoutFields();
    timeField->setGeometry(55, 32, std::max(10, width() - 100), kLinkHeight);
    completeText->setGeometry(kCaptionX, kResultTop, valueWidth(), kLinkHeight);
    // The failure text's default place is 198 + 22 + 2 = 222, under the result sentence.
    completeResultFiled->setGeometry(kCaptionX, kResultTop + kPairStep + 2, valueWidth(), kLinkHeight);
    // Only the size is set here; this line's position is not touched by the layout.
    completeText1->resize(std::max(10, width() - 20), kLinkHeight);
    // A new width must not undo where the result lines went for the task shown.
    placeResultLines();
}

void SyncCompleteCellView::placeResultLines()
{
    // The failure text goes under the result sentence when both show.
    const int y = completeText->isHidden() ? kResultTop : kResultTop + kPairStep + 2;
    completeResultFiled->move(completeResultFiled->x(), y);
}

void SyncCompleteCellView::setCompleteTextContent(const QString& sentence)
{
    const QColor error = SkinPalette(QStringLiteral("signin_error_color"));
    if (m_taskEntity && m_taskEntity->offLineStatusEnum == OfflineTaskStatus::Success) {
        // The failed count between blanks; it is written last, so with equal counts
        // the last occurrence is the failed one.
        const QString count = QStringLiteral(" %1 ").arg(m_taskEntity->failedCount);
        const qsizetype at = sentence.lastIndexOf(count);
        QList<CLXStyledTextField::Range> ranges;
        if (at >= 0)
            ranges.append({int(at), int(count.size()), error, true});
        completeText->setStyledText(sentence, cellFont(), SkinPalette(QStringLiteral("prompt_success_title_Color")),
                                    Qt::AlignLeft, 5, ranges);
    } else {
        // For any status other than success, the whole sentence is drawn in the error colour, with
        // no coloured ranges.
        completeText->setStyledText(sentence, cellFont(), error, Qt::AlignLeft, 0);
    }
}

void SyncCompleteCellView::doChangeLanguage()
{
    // The base version is not called. Captions are applied again, and since their widths change
    // with the language, the values are moved to follow them.
    applyCaptions();
    placeValuesAfterCaptions();
    update();
}
