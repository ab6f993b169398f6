#pragma once
// Shared by the interface tests: animations land on their end values at once,
// the bundled fonts are registered, and small helpers for real widgets driven by
// simulated input and checked on their pictures.

#include "hub/CLXCloudManager.h"
#include "platform/NotificationCenter.h"
#include "support/TestWait.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/DesignFonts.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace uitest {

class Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        CLXAnimation::setDurationScale(0);
        DesignFonts::registerBundledFonts();
    }
};

inline const bool environmentRegistered = (::testing::AddGlobalTestEnvironment(new Environment), true);

// A shown, active top-level window to put controls in.
class Window {
public:
    explicit Window(QSize size = {400, 200})
    {
        m_widget = std::make_unique<QWidget>();
        m_widget->resize(size);
        m_widget->setAutoFillBackground(true);
        QPalette palette = m_widget->palette();
        palette.setColor(QPalette::Window, Qt::white);
        m_widget->setPalette(palette);
    }
    QWidget* widget() const { return m_widget.get(); }
    // Shows the window and waits until input reaches it.
    bool show()
    {
        // The pointer starts outside every window, whatever an earlier test left.
        QCursor::setPos(-100, -100);
        QCoreApplication::processEvents();
        m_widget->show();
        m_widget->activateWindow();
        return QTest::qWaitForWindowExposed(m_widget.get()) && QTest::qWaitForWindowActive(m_widget.get());
    }

private:
    std::unique_ptr<QWidget> m_widget;
};

// The pointer, moved through the window as real pointer motion (with enter and
// leave events).
inline void moveTo(QWidget* widget, QPoint pos = {})
{
    QTest::mouseMove(widget, pos.isNull() ? widget->rect().center() : pos);
    QCoreApplication::processEvents();
}

// Moves the pointer to a point of the window outside every control.
inline void moveAway(QWidget* window)
{
    QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
    QCoreApplication::processEvents();
}

// A left click where the pointer first moves to (the widget's centre by default).
inline void click(QWidget* widget, QPoint pos = {})
{
    const QPoint p = pos.isNull() ? widget->rect().center() : pos;
    moveTo(widget, p);
    QTest::mouseClick(widget, Qt::LeftButton, {}, p);
    QCoreApplication::processEvents();
}

inline void press(QWidget* widget, QPoint pos = {})
{
    QTest::mousePress(widget, Qt::LeftButton, {}, pos.isNull() ? widget->rect().center() : pos);
}

inline void release(QWidget* widget, QPoint pos = {})
{
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos.isNull() ? widget->rect().center() : pos);
}

// A real double click: press, release, the double-click press, release.
inline void doubleClick(QWidget* widget, QPoint pos = {})
{
    const QPoint p = pos.isNull() ? widget->rect().center() : pos;
    QTest::mousePress(widget, Qt::LeftButton, {}, p);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, p);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, p);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, p);
}

// The widget as the window shows it (over the window's white background).
inline QImage picture(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // grab() honours graphics effects (the view opacity); render() into a painter does not.
    painter.drawPixmap(0, 0, widget->grab());
    painter.end();
    if (qEnvironmentVariableIsSet("NUBELINK_TEST_DUMP")) {
        static int n = 0;
        image.save(QString("%1/picture-%2.png").arg(qEnvironmentVariable("NUBELINK_TEST_DUMP")).arg(n++));
    }
    return image;
}

inline QColor pixel(QWidget* widget, QPoint pos)
{
    return picture(widget).pixelColor(pos);
}

inline QImage solid(QColor colour, QSize size = {16, 16})
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Colours compared with a little tolerance for blending and gradients.
inline bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Signs in through the hub as the sign-in form does; true once the hub reports it.
inline bool signInThroughHub(const QString& email, const QString& password)
{
    bool signedIn = false;
    NotificationObservers observers;
    observers.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) { signedIn = true; });
    CLXCloudManager::singleton().loginAccount(email, password, false, QString(), false);
    return waitFor([&] { return signedIn; });
}

} // namespace uitest

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << c.name(QColor::HexArgb).toStdString();
}
