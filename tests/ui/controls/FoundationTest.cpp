// The interface groundwork: design geometry, fonts and measuring, click counts and
// the application-wide input broadcast.
#include "../UiTestSupport.h"

#include "core/StringHelper.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/ClickCounter.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/controls/InputBroadcast.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyleHints>

using namespace uitest;

// A design frame puts its origin at the parent's bottom-left, so toQt flips y as top = height - y
// - h: 100 - 20 - 40 = 40. fromQt undoes this, and pointToQt flips a point alone: 80 - 0 = 80.
TEST(DesignGeometryTest, BottomLeftFramesBecomeTopLeft)
{
    EXPECT_EQ(DesignGeometry::toQt(10, 20, 30, 40, 100), QRectF(10, 40, 30, 40));
    EXPECT_EQ(DesignGeometry::fromQt(QRectF(10, 40, 30, 40), 100), QRectF(10, 20, 30, 40));
    EXPECT_EQ(DesignGeometry::pointToQt(QPointF(5, 0), 80), QPointF(5, 80));

    QWidget parent;
    parent.resize(300, 200);
    auto* child = new QWidget(&parent);
    DesignGeometry::setDesignFrame(child, QRectF(14, 10, 36, 24));
    // With a 200-high parent, the child's Qt top is 200 - 10 - 24 = 166. Reading the frame back
    // restores the design rect exactly.
    EXPECT_EQ(child->geometry(), QRect(14, 166, 36, 24));
    EXPECT_EQ(DesignGeometry::designFrame(child), QRectF(14, 10, 36, 24));
}

TEST(DesignFontsTest, DesignNamesMapToTheBundledFaces)
{
    // The bundled faces must be registered before any lookup. Without them the design names would
    // resolve to system fonts and every row below would fail, so the test stops here instead.
    ASSERT_TRUE(DesignFonts::registerBundledFonts());
    struct Row {
        const char* name;
        bool bold;
    } rows[] = {{"Helvetica Neue", false},
                {"Helvetica Neue Light", false},
                {"Helvetica Neue Thin", false},
                {"Helvetica Neue Medium", true},
                {"Helvetica Neue Bold", true}};
    // Every design name must land on the one bundled family. Only the Medium and Bold names give a
    // bold face; Light and Thin stay non-bold.
    for (const Row& r : rows) {
        const QFont font = DesignFonts::font(r.name, 14);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), DesignFonts::bundledFamily()) << r.name;
        EXPECT_EQ(info.bold(), r.bold) << r.name;
        EXPECT_EQ(info.pixelSize(), 14) << r.name; // one design point is one pixel
    }
}

TEST(DesignFontsTest, MeasuringAgreesWithDrawingAndGrowsWithSize)
{
    const QFont regular = DesignFonts::font("Helvetica Neue", 12);
    const QFont bold = DesignFonts::font("Helvetica Neue Bold", 12);
    const QSizeF a = DesignFonts::textSize("Sign In", regular);
    // textSize must equal the size StringHelper measures for drawing, so layouts sized with one
    // fit text drawn with the other.
    EXPECT_EQ(a, StringHelper::calcuTextBounds("Sign In", regular).size());
    // A loose range for seven characters at size 12, not an exact width.
    EXPECT_GT(a.width(), 25);
    EXPECT_LT(a.width(), 50);
    EXPECT_GT(DesignFonts::textSize("Sign In", bold).width(), a.width());
    // Doubling the size roughly doubles the width; a 3 px slack allows for hinting and rounding.
    EXPECT_NEAR(DesignFonts::textSize("Sign In", DesignFonts::font("Helvetica Neue", 24)).width(), 2 * a.width(), 3);
    // An empty string measures as zero by zero, not as one line's height.
    EXPECT_EQ(DesignFonts::textSize(QString(), regular), QSizeF(0, 0));
    // Japanese and Arabic text falls back to faces that have the glyphs.
    EXPECT_GT(DesignFonts::textSize(QString::fromUtf8("同期"), regular).width(), 10);
    EXPECT_GT(DesignFonts::textSize(QString::fromUtf8("مزامنة"), regular).width(), 10);
}

TEST(ClickCounterTest, PressesWithinTheIntervalAndDistanceContinueTheSeries)
{
    // The system double-click interval is read at run time, so every timestamp below scales with
    // it.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    ClickCounter counter;
    // Each call builds a press with an explicit timestamp and returns the count that
    // ClickCounter::press gives it within the current series.
    auto pressAt = [&](QEvent::Type type, ulong time, QPointF where) {
        QMouseEvent e(type, where, where, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(time);
        return counter.press(&e);
    };
    EXPECT_EQ(pressAt(QEvent::MouseButtonPress, 1000, {10, 10}), 1);
    // Half an interval later and one pixel away, the press continues the series.
    EXPECT_EQ(pressAt(QEvent::MouseButtonPress, 1000 + interval / 2, {11, 10}), 2);
    EXPECT_EQ(pressAt(QEvent::MouseButtonPress, 1000 + interval, {11, 11}), 3);
    EXPECT_EQ(counter.clickCount(), 3);
    // Three intervals after the first press is too late, so the series restarts at 1.
    EXPECT_EQ(pressAt(QEvent::MouseButtonPress, 1000 + 3 * interval, {11, 11}), 1);      // too late
    // Only 10 ms later, but about 69 px from (11, 11), so it also restarts at 1.
    EXPECT_EQ(pressAt(QEvent::MouseButtonPress, 1000 + 3 * interval + 10, {80, 80}), 1); // too far
    // Qt's own double click continues the series whatever the time.
    EXPECT_EQ(pressAt(QEvent::MouseButtonDblClick, 1000 + 9 * interval, {80, 80}), 2);
}

// Installs the broadcast and records every notification under the five names into seen, in arrival
// order.
class InputBroadcastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InputBroadcast::install();
        for (const QString& name :
             {InputBroadcast::globalMouseDown, InputBroadcast::globalMouseMove, InputBroadcast::globalMouseScrollWheel,
              InputBroadcast::mouseEvent, InputBroadcast::keyEnter}) {
            // Each observer closure captures this, so observers must not outlive the fixture that
            // owns seen.
            observers.add(name, [this](const Notification& n) { seen.append(n); });
        }
    }
    // Uninstalling after each test stops the application-wide filter from posting into the next
    // test.
    void TearDown() override { InputBroadcast::uninstall(); }
    // Turns the record into strings of the name, plus ":" and the first userInfo key when there is
    // one, e.g. "mouse_Event:mouseUp".
    QStringList names() const
    {
        QStringList list;
        for (const Notification& n : seen) {
            QString entry = n.name;
            if (!n.userInfo.isEmpty())
                entry += ":" + n.userInfo.firstKey();
            list << entry;
        }
        return list;
    }

    NotificationObservers observers;
    QList<Notification> seen;
};

TEST_F(InputBroadcastTest, PostsEachInputOnceWithTheEvent)
{
    Window window;
    auto* inner = new QWidget(window.widget()); // ignores clicks: they travel on to the window
    inner->setGeometry(10, 10, 100, 50);
    ASSERT_TRUE(window.show());
    // A second install hands back the already installed instance rather than creating another.
    EXPECT_EQ(InputBroadcast::install(), InputBroadcast::instance());

    // Point (20, 20) in inner, which sits at (10, 10), is (30, 30) in the window. positionIn maps
    // that back to (20, 20).
    moveTo(inner, {20, 20});
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().name, InputBroadcast::globalMouseMove);
    const auto move = seen.last().object.value<InputEvent>();
    EXPECT_EQ(move.kind, InputEvent::Kind::MouseMove);
    EXPECT_EQ(move.window, window.widget());
    EXPECT_EQ(move.windowPosition, QPointF(30, 30));
    EXPECT_EQ(move.positionIn(inner), QPointF(20, 20));

    seen.clear();
    // Four press and release events between the two clicks yield just two posts: one mouse-down
    // and one mouse-up.
    QTest::mouseClick(inner, Qt::LeftButton, {}, {5, 5});
    QTest::mouseClick(inner, Qt::RightButton, {}, {5, 5});
    EXPECT_EQ(names(), QStringList({"Global_MouseDown", "mouse_Event:mouseUp"}));
    // The press at (5, 5) in inner is reported at (15, 15) in window coordinates.
    EXPECT_EQ(seen[0].object.value<InputEvent>().windowPosition, QPointF(15, 15));
    EXPECT_EQ(seen[1].userInfo.value("mouseUp").value<InputEvent>().kind, InputEvent::Kind::MouseUp);

    seen.clear();
    QTest::mousePress(inner, Qt::LeftButton, {}, {5, 5});
    QTest::mouseMove(inner, {30, 20});
    QTest::mouseRelease(inner, Qt::LeftButton, {}, {30, 20});
    // A move with the button held between press and release is posted as mouseDrag under
    // mouse_Event.
    EXPECT_EQ(names(), QStringList({"Global_MouseDown", "mouse_Event:mouseDrag", "mouse_Event:mouseUp"}));

    seen.clear();
    // The wheel event is sent straight to inner. It has to reach the broadcast as a single post
    // that carries the raw angle delta.
    QWheelEvent wheel(QPointF(5, 5), inner->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setTimestamp(777);
    QCoreApplication::sendEvent(inner, &wheel);
    EXPECT_EQ(names(), QStringList({"Global_Mouse_ScrollWhell"}));
    EXPECT_EQ(seen[0].object.value<InputEvent>().angleDelta, QPoint(0, -120));
}

TEST_F(InputBroadcastTest, ReturnAndEnterKeysPostKeyEnter)
{
    Window window;
    auto* field = new QLineEdit(window.widget());
    ASSERT_TRUE(window.show());
    field->setFocus();
    // A letter key posts nothing. Each Return and the keypad Enter posts Key_Enter once, three in
    // all.
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(names(), QStringList({"Key_Enter", "Key_Enter", "Key_Enter"}));
    EXPECT_EQ(seen.last().object.value<InputEvent>().key, Qt::Key_Enter);
}
