// The choice controls: check box states and its mark, radio groups and their dot,
// the slider's knob and track, the pop-up's sizing, drawing and lock, the back
// button's sliding arrow and the password field's eye button.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "ui/controls/CLXBackAnimationButton.h"
#include "ui/controls/CLXCheckButton.h"
#include "ui/controls/CLXCircularSeletedBtn.h"
#include "ui/controls/CLXContentLayers.h"
#include "ui/controls/CLXCustomBtn.h"
#include "ui/controls/CLXCustomPopBtn.h"
#include "ui/controls/CLXCustomSliderCell.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

using namespace uitest;

namespace {

// Target for the controls' target/action pair; it counts each call and passes the sender on to
// onAction if one is set. Because clicked is a slot, the action name "clicked" finds it, and
// Q_OBJECT needs the moc include at the end of the file.
class ChoiceReceiver : public QObject {
    Q_OBJECT
public:
    int count = 0;
    std::function<void(QObject*)> onAction;
public slots:
    void clicked(QObject* sender)
    {
        ++count;
        if (onAction)
            onAction(sender);
    }
};

// Pixels of the picture close to a colour, inside an area.
int countOf(const QImage& img, const QColor& colour, QRect area = {}, int tolerance = 40)
{
    // A null area, the default, means the whole picture.
    if (area.isNull())
        area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(img.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// The skin's normal text colour, used for the check mark, the dash and the titles.
QColor ink()
{
    return SkinPalette("text_normalColor");
}

} // namespace

// --- check box --------------------------------------------------------------

class CheckButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = new CLXCheckButton(window.widget());
        // A 16×16 box wired to the receiver; the ink areas below are in its own pixels.
        box->setGeometry(20, 20, 16, 16);
        box->setTarget(&receiver);
        box->setAction("clicked");
        ASSERT_TRUE(window.show());
    }
    // Ink of the mark around its corner (6.3, 10) and of the dash at y 7.5.
    int markInk() { return countOf(picture(box), ink(), {4, 8, 5, 4}); }
    int dashInk() { return countOf(picture(box), ink(), {9, 6, 3, 3}); }

    Window window;
    CLXCheckButton* box = nullptr;
    ChoiceReceiver receiver;
};

TEST_F(CheckButtonTest, PressTogglesAndSendsAtOnceWithTheMarkDrawingItselfIn)
{
    EXPECT_EQ(box->checkState(), 0);
    // Only a press is sent: the state and the action must change before any release.
    QTest::mousePress(box, Qt::LeftButton, {}, {8, 8});
    // The action goes on the press, before any release.
    EXPECT_EQ(receiver.count, 1);
    EXPECT_EQ(box->checkState(), 1);
    EXPECT_EQ(box->state(), 1);
    ASSERT_NE(box->checkLayer(), nullptr);
    // The mark layer draws itself by animating strokeEnd from 0 to 1 over 0.3 s with a 1.5-wide
    // line.
    const auto* draw = dynamic_cast<const CLXBasicAnimation*>(box->checkLayer()->animationForKey("strokeEnd"));
    ASSERT_NE(draw, nullptr);
    EXPECT_DOUBLE_EQ(draw->duration, 0.3);
    EXPECT_EQ(draw->fromValue.toDouble(), 0.0);
    EXPECT_EQ(draw->toValue.toDouble(), 1.0);
    EXPECT_EQ(box->checkLayer()->lineWidth(), 1.5);
    QTest::mouseRelease(box, Qt::LeftButton, {}, {8, 8});
    EXPECT_GT(markInk(), 3);

    // The second click turns it off at once: mark and animation gone.
    CLXShapeLayer* mark = box->checkLayer();
    QTest::mousePress(box, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(receiver.count, 2);
    EXPECT_EQ(box->checkState(), 0);
    // Turning off removes the mark layer and its animations at once.
    EXPECT_EQ(box->checkLayer(), nullptr);
    EXPECT_TRUE(mark->animationKeys().isEmpty());
    QTest::mouseRelease(box, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(markInk(), 0);
}

TEST_F(CheckButtonTest, MarkDrawsFromItsLeftEndOverThreeTenthsOfASecond)
{
    // This test sets its own clock and resets it at the end, since it has no clocked fixture.
    double now = 50;
    CLXAnimation::setMediaClock([&now] { return now; });
    CLXAnimation::setDurationScale(1);
    box->setState(1);
    CLXShapeLayer* mark = box->checkLayer();
    // At the start strokeEnd is 0 and no ink is drawn.
    EXPECT_DOUBLE_EQ(mark->presentationValue("strokeEnd").toDouble(), 0.0);
    const int none = markInk();
    now += 0.15;
    // 0.15 s into the 0.3 s animation, half the stroke is drawn.
    EXPECT_NEAR(mark->presentationValue("strokeEnd").toDouble(), 0.5, 1e-9);
    // Half the line: the left stroke down to the corner, not yet the long stroke up.
    const QImage half = picture(box);
    // The short left stroke has ink, while the long stroke's top corner has none yet.
    EXPECT_GT(countOf(half, ink(), {3, 7, 4, 4}), 0);
    EXPECT_EQ(countOf(half, ink(), {10, 3, 3, 3}), 0);
    now += 0.2;
    // Past the end, strokeEnd holds at 1 and the long stroke is drawn.
    EXPECT_DOUBLE_EQ(mark->presentationValue("strokeEnd").toDouble(), 1.0);
    EXPECT_GT(countOf(picture(box), ink(), {10, 3, 3, 3}), 0);
    EXPECT_EQ(none, 0);
    CLXAnimation::setMediaClock({});
    CLXAnimation::setDurationScale(0);
}

TEST_F(CheckButtonTest, StatesShowOneMarkAtATime)
{
    struct Step {
        int set;
        int checkState;
        bool mark;
        bool dash;
    };
    // Mixed then on shows only the mark; unknown values change nothing but the base state.
    const std::vector<Step> steps = {
        {-1, -1, false, true}, {1, 1, true, false}, {-1, -1, false, true}, {7, -1, false, true},
        {0, 0, false, false},  {-1, -1, false, true}, {0, 0, false, false}, {1, 1, true, false},
    };
    // Each step gives the value to set, then the expected checkState and which layer is shown; 7
    // reports through state() but leaves checkState at the previous −1.
    for (const Step& s : steps) {
        box->setState(s.set);
        SCOPED_TRACE(s.set);
        EXPECT_EQ(box->state(), s.set);
        EXPECT_EQ(box->checkState(), s.checkState);
        EXPECT_EQ(box->checkLayer() != nullptr, s.mark);
        EXPECT_EQ(box->semiLayer() != nullptr, s.dash);
        // The box's sublayers are exactly the layers shown: one or none.
        const int layers = CLXLayer::layerFor(box)->sublayers().size();
        EXPECT_EQ(layers, (s.mark ? 1 : 0) + (s.dash ? 1 : 0));
        // The dash area has ink for the dash and for the mark, which crosses it; it is empty only
        // when off.
        EXPECT_EQ(dashInk() > 0, s.dash || s.mark);
    }
}

TEST_F(CheckButtonTest, MixedClickTurnsOnAndADisabledBoxIgnoresPresses)
{
    // A click on a mixed box turns it on, drops the dash and sends once.
    box->setState(-1);
    QTest::mouseClick(box, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(box->checkState(), 1);
    EXPECT_EQ(box->semiLayer(), nullptr);
    EXPECT_EQ(receiver.count, 1);

    // Disabled, the box neither changes nor sends.
    box->setEnabled(false);
    QTest::mouseClick(box, Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(box->checkState(), 1);
    EXPECT_EQ(receiver.count, 1);
}

TEST_F(CheckButtonTest, OutlineShowsOnePointInsideTheEdge)
{
    const QImage img = picture(box);
    const QColor line = SkinPalette("text_lineColor");
    // The outline colour is on the edge pixels, with white one point inside (2, 8) and at the
    // centre.
    EXPECT_TRUE(near(img.pixelColor(0, 8), line, 12));
    EXPECT_TRUE(near(img.pixelColor(15, 8), line, 12));
    EXPECT_TRUE(near(img.pixelColor(8, 0), line, 12));
    EXPECT_TRUE(near(img.pixelColor(2, 8), Qt::white, 12));
    EXPECT_TRUE(near(img.pixelColor(8, 8), Qt::white, 12));
}

// --- radio buttons ------------------------------------------------------------

class RadioGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three radios 40 pixels apart, tags 1 to 3, all sending to one owner.
        for (int i = 0; i < 3; ++i) {
            auto* b = new CLXCircularSeletedBtn(window.widget());
            b->setGeometry(20 + 40 * i, 20, 16, 16);
            b->setTag(i + 1);
            b->setTarget(&owner);
            b->setAction("clicked");
            radios.push_back(b);
        }
        // The owner's rule: the clicked one is chosen, the others are cleared.
        owner.onAction = [this](QObject* sender) {
            for (CLXCircularSeletedBtn* b : radios)
                b->setIsSelected(b == sender);
        };
        radios[0]->setIsSelected(true);
        ASSERT_TRUE(window.show());
    }
    // 0 when none is chosen, −1 when more than one is, otherwise the chosen one's tag.
    int selectedTag() const
    {
        int tag = 0;
        for (CLXCircularSeletedBtn* b : radios)
            if (b->isSelected())
                tag = tag ? -1 : b->tag();
        return tag;
    }
    bool dotShown(CLXCircularSeletedBtn* b) const
    {
        // Lets pending events run first so that changes to the dot layer's visibility have
        // applied.
        QCoreApplication::processEvents();
        return !b->backgroundLayer()->isHidden();
    }

    Window window;
    std::vector<CLXCircularSeletedBtn*> radios;
    ChoiceReceiver owner;
};

TEST_F(RadioGroupTest, ClickChoosesOneAndTheDotGrowsIn)
{
    EXPECT_EQ(selectedTag(), 1);
    EXPECT_TRUE(dotShown(radios[0]));
    EXPECT_FALSE(dotShown(radios[1]));

    QTest::mousePress(radios[1], Qt::LeftButton, {}, {8, 8});
    // The dot's growth is queued for a tenth of a second after the press.
    EXPECT_EQ(radios[1]->backgroundLayer()->animationForKey("enter"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return radios[1]->backgroundLayer()->animationForKey("enter") != nullptr; }));
    const auto* grow = dynamic_cast<const CLXBasicAnimation*>(radios[1]->backgroundLayer()->animationForKey("enter"));
    // The dot scales from 0 to 1 over 0.3 s and does not reverse.
    EXPECT_EQ(grow->keyPath, "transform.scale");
    EXPECT_EQ(grow->fromValue.toDouble(), 0.0);
    EXPECT_EQ(grow->toValue.toDouble(), 1.0);
    EXPECT_FLOAT_EQ(grow->duration, 0.3);
    EXPECT_FALSE(grow->autoreverses);
    QTest::mouseRelease(radios[1], Qt::LeftButton, {}, {8, 8});

    // The action came with the release: one call, and the second radio is now chosen.
    EXPECT_EQ(owner.count, 1);
    EXPECT_EQ(selectedTag(), 2);
    EXPECT_TRUE(dotShown(radios[1]));
    EXPECT_FALSE(dotShown(radios[0]));
    const QImage img = picture(window.widget());
    const QColor chosen = SkinPalette("text_click_normalColor");
    const QColor plain = SkinPalette("cancelBtn_normal_borderColor");
    // The second radio starts at x 60: its centre (68, 28) shows the dot colour and its left edge
    // the chosen ring; the first radio shows the plain ring and a white centre.
    EXPECT_TRUE(near(img.pixelColor(60 + 8, 20 + 8), SkinPalette("syncItem_border_color"), 20)); // the dot
    EXPECT_TRUE(near(img.pixelColor(60, 20 + 8), chosen, 40));                                   // its ring
    EXPECT_TRUE(near(img.pixelColor(20, 20 + 8), plain, 40));
    EXPECT_TRUE(near(img.pixelColor(20 + 8, 20 + 8), Qt::white, 10)); // no dot in the cleared one
}

TEST_F(RadioGroupTest, SelectedDisabledAndReleasedOutsideDoNothing)
{
    // A chosen button ignores the press (its dot does not grow again); the release
    // still reports, and the owner keeps it chosen.
    QTest::mousePress(radios[0], Qt::LeftButton, {}, {8, 8});
    // Waiting 150 ms, past the tenth-of-a-second queue, shows that no growth was queued for the
    // chosen button.
    bool waited = false;
    QTimer::singleShot(150, [&waited] { waited = true; });
    ASSERT_TRUE(waitUntil([&waited] { return waited; }));
    EXPECT_EQ(radios[0]->backgroundLayer()->animationForKey("enter"), nullptr);
    QTest::mouseRelease(radios[0], Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(owner.count, 1);
    EXPECT_EQ(selectedTag(), 1);

    // Released outside: the dot may grow, but no action and no choice.
    QTest::mousePress(radios[2], Qt::LeftButton, {}, {8, 8});
    // x 30 is outside the 16-wide button, so no action is sent.
    QTest::mouseRelease(radios[2], Qt::LeftButton, {}, {30, 8});
    EXPECT_EQ(owner.count, 1);
    EXPECT_EQ(selectedTag(), 1);

    // A double click chooses once.
    doubleClick(radios[2], {8, 8});
    EXPECT_EQ(owner.count, 2);
    EXPECT_EQ(selectedTag(), 3);

    radios[1]->setEnabled(false);
    // A disabled radio neither sends nor changes the choice.
    QTest::mouseClick(radios[1], Qt::LeftButton, {}, {8, 8});
    EXPECT_EQ(owner.count, 2);
    EXPECT_EQ(selectedTag(), 3);
}

TEST_F(RadioGroupTest, ButtonDestroyedBeforeItsQueuedGrowthIsSafe)
{
    // The press queues the growth; the button is deleted before the queued step can run.
    QTest::mousePress(radios[2], Qt::LeftButton, {}, {8, 8});
    delete radios[2];
    radios.pop_back();
    // The queued step finds no button and does nothing.
    bool ran = false;
    // The 200 ms wait lets the queued step fire after the deletion; the test passes if that does
    // not crash.
    QTimer::singleShot(200, [&ran] { ran = true; });
    EXPECT_TRUE(waitUntil([&ran] { return ran; }));
}

// --- slider ---------------------------------------------------------------------

TEST(CustomSliderTest, KnobIsASmallWhiteRectangleThatSplitsTheTrack)
{
    Window window({300, 80});
    QPalette dark = window.widget()->palette();
    // A dark window background makes the white track stand apart from what surrounds it.
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    window.widget()->setPalette(dark);
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(orientation);
        auto* slider = new CLXCustomSliderCell(orientation, window.widget());
        slider->setGeometry(orientation == Qt::Horizontal ? QRect(10, 20, 200, 24) : QRect(240, 0, 24, 80));
        slider->setRange(0, 100);
        slider->setValue(25);
        ASSERT_TRUE(window.show());
        const QImage img = picture(slider);
        // The platform knob is the base slider's own knob; the drawn knob is a 20×10 rectangle
        // centred on it.
        const QRectF platform = slider->platformKnobRect();
        const QRectF knob = slider->currentKnobRect();
        EXPECT_EQ(knob.size(), QSizeF(20, 10));
        EXPECT_EQ(knob.center(), platform.center());
        EXPECT_TRUE(near(img.pixelColor(knob.center().toPoint()), Qt::white, 4));

        const QRectF bar = slider->platformBarRect();
        const QRectF before = slider->beforeKnobRect(bar);
        const QRectF after = slider->afterKnobRect(bar);
        if (orientation == Qt::Horizontal) {
            // The track is split at the knob's centre into 4-wide bands: before runs from the
            // bar's start to the centre, after from the centre on.
            EXPECT_EQ(before, QRectF(bar.x(), bar.center().y() - 2, knob.center().x() - bar.x(), 4));
            EXPECT_EQ(after, QRectF(knob.center().x(), bar.y() + (bar.height() - 4) / 2,
                                    bar.width() - knob.center().x(), 4));
            // The track is white beside the knob, dark above it.
            const int y = static_cast<int>(bar.center().y());
            // White track 8 pixels left of the knob and 20 to its right, with the dark background
            // 6 pixels above it.
            EXPECT_TRUE(near(img.pixelColor(static_cast<int>(knob.left()) - 8, y), Qt::white, 30));
            EXPECT_TRUE(near(img.pixelColor(static_cast<int>(knob.right()) + 20, y), Qt::white, 30));
            EXPECT_TRUE(near(img.pixelColor(static_cast<int>(knob.right()) + 20, y - 6), QColor(40, 40, 40), 10));
        } else {
            EXPECT_EQ(before, QRectF(bar.center().x() - 2, bar.y(), 4, knob.center().y() - bar.y()));
            EXPECT_EQ(after, QRectF(bar.x() + (bar.width() - 4) / 2, knob.center().y(), 4,
                                    bar.height() - knob.center().y()));
        }

        // A press that makes the knob jump redraws the track split at once.
        const QPointF old = knob.center();
        // A click near the far end makes the knob jump; grabbing a picture forces the repaint,
        // after which the drawn knob follows the platform knob.
        QTest::mouseClick(slider, Qt::LeftButton, {},
                          orientation == Qt::Horizontal ? QPoint(190, 12) : QPoint(12, 75));
        picture(slider);
        EXPECT_NE(slider->currentKnobRect().center(), old);
        EXPECT_EQ(slider->currentKnobRect().center(), slider->platformKnobRect().center());
    }
}

// --- pop-up -------------------------------------------------------------------------

TEST(CustomPopBtnTest, SizingFollowsTheMinimumAndMaximumWidthRules)
{
    QImage arrow(9, 6, QImage::Format_ARGB32);
    arrow.fill(Qt::black);
    struct Case {
        const char* name;
        bool hasMin;
        float min;
        bool hasMax;
        float max;
        bool withArrow;
        float normalWidth;
        int width;
        float titleX;
    };
    // Width is title + 16 + arrow 9 + space 10, raised to the minimum with the title centred at
    // ceil((140 − 40 − 9 − 10) / 2) = 41; 120 gives 155 with the title at 8; under a maximum
    // alone, 100 wide with the title at ceil((100 − 120 − 19) / 2) = −19; with no arrow, (140 − 40
    // − 10) / 2 = 45.
    const std::vector<Case> cases = {
        {"narrow title widens to the minimum, title centred", true, 140, false, 0, true, 40, 140, 41},
        {"wide title keeps its width, title at 8", true, 140, false, 0, true, 120, 155, 8},
        {"maximum is not looked at beside a minimum", true, 140, true, 100, true, 120, 155, 8},
        {"a long title is cut to the maximum", false, 0, true, 100, true, 120, 100, -19},
        {"no limits", false, 0, false, 0, true, 50, 85, 8},
        {"no arrow counts as 0 wide", true, 140, false, 0, false, 40, 140, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLXCustomPopBtn pop;
        pop.move(30, 40);
        pop.setHasMinWidth(c.hasMin);
        pop.setMinWidth(c.min);
        pop.setHasMaxWidth(c.hasMax);
        pop.setMaxWidth(c.max);
        pop.setBtnHeight(24);
        pop.setTitleSpaceWidth(8);
        pop.setArrowSpace(10);
        if (c.withArrow)
            pop.setArrowImage(arrow);
        pop.setNormalWidth(c.normalWidth);
        pop.resizeRect();
        EXPECT_EQ(pop.geometry(), QRect(30, 40, c.width, 24));
        EXPECT_EQ(pop.titleSpaceWidth(), c.titleX);
    }
}

TEST(CustomPopBtnTest, TitleFontFollowsTheSize)
{
    // Below 19 points the regular face is used, from 19 up to 28 Light, above 28 Thin; 18.5 and
    // 28.5 mark the edges.
    const std::vector<std::pair<float, QString>> sizes = {{12, "Helvetica Neue"},
                                                          {18.5f, "Helvetica Neue"},
                                                          {19, "Helvetica Neue Light"},
                                                          {28, "Helvetica Neue Light"},
                                                          {28.5f, "Helvetica Neue Thin"}};
    for (const auto& [size, name] : sizes)
        EXPECT_EQ(CLXCustomPopBtn::titleFontNameWithFontSize(size), name) << size;
    // An empty string has null bounds, and bounds always start at the origin.
    EXPECT_EQ(CLXCustomPopBtn::calcuTextBounds(QString(), 12), QRectF());
    const QRectF bounds = CLXCustomPopBtn::calcuTextBounds("Every day", 12);
    EXPECT_EQ(bounds.topLeft(), QPointF(0, 0));
    EXPECT_GT(bounds.width(), 20);
}

class PopUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pop = new CLXCustomPopBtn(window.widget());
        pop->move(20, 20);
        // As the sync task editor dresses its pop-ups.
        pop->setHasMinWidth(true);
        pop->setMinWidth(140);
        pop->setBtnHeight(24);
        pop->setTitleSpaceWidth(8);
        pop->setArrowSpace(10);
        pop->setFontSize(12);
        pop->setHasBorder(true);
        pop->setArrowImage(Bundle::imageNamed("search_arrow"));
        pop->setTitleColor(SkinPalette("text_normalColor"));
        pop->addItem("Once");
        pop->addItem("Every day of the week, including weekends");
        pop->setTitle("Once");
        ASSERT_TRUE(window.show());
    }
    Window window{{480, 200}};
    CLXCustomPopBtn* pop = nullptr;
};

TEST_F(PopUpTest, TitleArrowAndBorderAtTheirPlaces)
{
    // The short title is widened to the 140 minimum, with its x computed as in the sizing cases.
    EXPECT_EQ(pop->size(), QSize(140, 24));
    EXPECT_EQ(pop->displayedTitle(), "Once");
    const float tw = static_cast<float>(CLXCustomPopBtn::calcuTextBounds("Once", 12).width());
    EXPECT_FLOAT_EQ(pop->normalWidth(), tw);
    EXPECT_EQ(pop->titleSpaceWidth(), std::ceil((140 - tw - 9 - 10) / 2));

    const QImage img = picture(pop);
    const QColor border = SkinPalette("cancelBtn_normal_borderColor");
    // Border pixels at the top middle and at the left middle.
    EXPECT_TRUE(near(img.pixelColor(70, 0), border, 40));
    EXPECT_TRUE(near(img.pixelColor(0, 12), border, 40));
    // Title ink starts at the title's x; the arrow sits 10 points from the right edge.
    int firstInk = -1;
    // Scans columns from x 1 for the first title ink in rows 4 to 19; the break leaves the row
    // loop and the column loop's condition then stops.
    for (int x = 1; x < 100 && firstInk < 0; ++x)
        for (int y = 4; y < 20; ++y)
            if (near(img.pixelColor(x, y), ink(), 90)) {
                firstInk = x;
                break;
            }
    EXPECT_NEAR(firstInk, pop->titleSpaceWidth(), 2);
    // Arrow ink lies in the 9×6 area whose right edge is 10 points in from the right, and none in
    // the last 9 columns.
    EXPECT_GT(countOf(img, QColor(0x5F, 0x66, 0x73), {140 - 10 - 9, 9, 9, 6}, 60), 3);
    EXPECT_EQ(countOf(img, QColor(0x5F, 0x66, 0x73), {140 - 9, 4, 8, 16}, 60), 0);
}

TEST_F(PopUpTest, ChoosingAnItemResizesAndALockedPopUpDoesNotOpen)
{
    QSignalSpy activated(pop, &QComboBox::activated);
    // The click opens the list; Down then Return picks the second, long item.
    QTest::mouseClick(pop, Qt::LeftButton, {}, {20, 12});
    QAbstractItemView* list = pop->view();
    ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([list] { return !list->isVisible(); }));
    ASSERT_EQ(activated.count(), 1);
    const QString longTitle = "Every day of the week, including weekends";
    EXPECT_EQ(pop->displayedTitle(), longTitle);
    const float tw = static_cast<float>(CLXCustomPopBtn::calcuTextBounds(longTitle, 12).width());
    // A title wider than the minimum sets the width to ceil(tw + 16 + 9 + 10) with the title at 8,
    // and the position stays.
    EXPECT_EQ(pop->width(), static_cast<int>(std::ceil(tw + 16 + 9 + 10)));
    EXPECT_EQ(pop->titleSpaceWidth(), 8);
    EXPECT_EQ(pop->pos(), QPoint(20, 20));

    // One-way sync locks the pop-up: neither a click nor showPopup opens the list.
    pop->setIsOnewaySync(true);
    QTest::mouseClick(pop, Qt::LeftButton, {}, {20, 12});
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    pop->showPopup();
    EXPECT_FALSE(list->isVisible());
    // The wheel never changes the choice.
    QWheelEvent wheel(QPointF(20, 12), pop->mapToGlobal(QPointF(20, 12)), {}, {0, -120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    // A wheel turn leaves the chosen index at 1.
    QCoreApplication::sendEvent(pop, &wheel);
    EXPECT_EQ(pop->currentIndex(), 1);
}

TEST_F(PopUpTest, SetTitleAddsAMissingItemAndDialogStyleDrawsAtTen)
{
    // A title that is not among the items is added as a third item and chosen.
    pop->setTitle("Monthly");
    EXPECT_EQ(pop->count(), 3);
    EXPECT_EQ(pop->currentText(), "Monthly");
    EXPECT_EQ(pop->displayedTitle(), "Monthly");
    // In dialog style the title is drawn from x 10 instead of its computed x.
    pop->setIsAlertView(true);
    pop->update();
    const QImage img = picture(pop);
    int firstInk = -1;
    for (int x = 1; x < 100 && firstInk < 0; ++x)
        for (int y = 4; y < 20; ++y)
            if (near(img.pixelColor(x, y), ink(), 90)) {
                firstInk = x;
                break;
            }
    EXPECT_NEAR(firstInk, 10, 2);
}

// --- back button ----------------------------------------------------------------------

class BackButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        back = new CLXBackAnimationButton(window.widget());
        back->setGeometry(20, 20, 120, 30);
        back->setTarget(&receiver);
        back->setAction("clicked");
        back->setButtonWithTitle("Back", kNormal, kEnter, kDown);
        // Flat images stand for the arrow's three states: red when exited, green when entered,
        // blue when down, each 8×12.
        back->setMouseExitedImg(solid(Qt::red, {8, 12}), solid(Qt::green, {8, 12}), solid(Qt::blue, {8, 12}));
        ASSERT_TRUE(window.show());
    }
    QImage contents() const { return back->imageLayer()->contents(); }
    const QColor kNormal{136, 136, 136};
    const QColor kEnter{72, 146, 245};
    const QColor kDown{24, 96, 200};
    Window window;
    CLXBackAnimationButton* back = nullptr;
    ChoiceReceiver receiver;
};

TEST_F(BackButtonTest, ArrowSitsLeftOfTheTitleAndSlidesWhileThePointerIsOver)
{
    const qreal tw = StringHelper::calcuTextBounds("Back", DesignFonts::font("Helvetica Neue", 14)).width();
    // The arrow sits 3 points left of the right-aligned title: x = 120 − tw − 3 − 8, y = (30 − 12)
    // / 2 + 2 = 11.
    EXPECT_EQ(back->imageLayer()->frame(), QRectF(120 - tw - 3 - 8, (30 - 12) / 2.0 + 2, 8, 12));
    EXPECT_EQ(back->mouseType(), MouseState::Exited);
    EXPECT_EQ(contents().pixelColor(0, 0), QColor(Qt::red));

    moveTo(back);
    EXPECT_EQ(back->mouseType(), MouseState::Entered);
    EXPECT_EQ(contents().pixelColor(0, 0), QColor(Qt::green));
    // Entering adds an1, which slides the arrow to −5 over 0.5 s; the test reads −5 at once.
    const auto* in = dynamic_cast<const CLXBasicAnimation*>(back->imageLayer()->animationForKey("an1"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->keyPath, "transform.translation.x");
    EXPECT_EQ(in->toValue.toDouble(), -5);
    EXPECT_FLOAT_EQ(in->duration, 0.5);
    EXPECT_EQ(back->imageLayer()->presentationValue("transform.translation.x").toDouble(), -5);

    // Leaving removes the slide in and slides back from -5 to rest.
    moveAway(window.widget());
    EXPECT_EQ(back->mouseType(), MouseState::Exited);
    EXPECT_EQ(back->imageLayer()->animationForKey("an1"), nullptr);
    const auto* out = dynamic_cast<const CLXBasicAnimation*>(back->imageLayer()->animationForKey("an2"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->fromValue.toDouble(), -5);
    EXPECT_FALSE(out->toValue.isValid());
    EXPECT_EQ(back->imageLayer()->presentationValue("transform.translation.x").toDouble(), 0);
    EXPECT_EQ(contents().pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(BackButtonTest, TitleColourFollowsTheStateAndReleaseInsideSends)
{
    // Counts title-coloured pixels in columns 80 to 118, where the title is drawn.
    auto titleInk = [this](const QColor& c) { return countOf(picture(back), c, {80, 5, 39, 20}, 30); };
    EXPECT_GT(titleInk(kNormal), 3);
    moveTo(back);
    EXPECT_GT(titleInk(kEnter), 3);
    press(back);
    EXPECT_EQ(contents().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_GT(titleInk(kDown), 3);
    release(back);
    // On release the state is Up, the arrow shows the exited image and the action has been sent
    // once.
    EXPECT_EQ(back->mouseType(), MouseState::Up);
    EXPECT_EQ(contents().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(receiver.count, 1);
    // Any click count: both clicks of a double click send.
    doubleClick(back);
    // Both clicks of a double click send, bringing the count from 1 to 3.
    EXPECT_EQ(receiver.count, 3);
    press(back);
    // A release outside the button sends nothing.
    release(back, {200, 100});
    EXPECT_EQ(receiver.count, 3);

    // Without a title nothing is drawn but the arrow.
    back->setButtonWithTitle(QString(), kNormal, kEnter, kDown);
    moveAway(window.widget());
    const QImage img = picture(back);
    EXPECT_EQ(countOf(img, kNormal, {80, 5, 39, 20}, 30), 0);
    EXPECT_GT(countOf(img, Qt::red, {}, 30), 20);
}

// --- eye button -----------------------------------------------------------------------

TEST(EyeButtonTest, EachClickSendsThenSwapsTheImage)
{
    Window window;
    auto* eye = new CLXCustomBtn(window.widget());
    eye->setGeometry(20, 20, 20, 20);
    ChoiceReceiver receiver;
    std::vector<bool> stateSeenByAction;
    // Records the state the action sees, which is the state before the flip.
    receiver.onAction = [&](QObject*) { stateSeenByAction.push_back(eye->state()); };
    eye->setTarget(&receiver);
    eye->setAction("clicked");
    ASSERT_TRUE(window.show());
    const QImage shown = Bundle::imageNamed("mod_icon_psd_eye_hover");
    const QImage hidden = Bundle::imageNamed("mod_icon_psd_eye");
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(hidden.isNull());

    moveTo(eye);
    // The arrow cursor shows while the pointer is over the button; after it leaves, the cursor is
    // the I-beam.
    EXPECT_EQ(eye->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_TRUE(eye->state());
    EXPECT_EQ(eye->image(), shown);
    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_FALSE(eye->state());
    EXPECT_EQ(eye->image(), hidden);
    // The action ran before each flip.
    EXPECT_EQ(stateSeenByAction, std::vector<bool>({false, true}));
    // Its image is drawn centred.
    EXPECT_GT(countOf(picture(eye), QColor(0x9A, 0xA1, 0xAC), {2, 2, 16, 16}, 40), 5);
    moveAway(window.widget());
    EXPECT_EQ(eye->cursor().shape(), Qt::IBeamCursor);
}

#include "ChoiceControlsTest.moc"
