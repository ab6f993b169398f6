#pragma once
// The New menu the main page opens from its New button: a rounded, shadowed card
// in the page colour (CLXAddMenuView) holding entries (CLXAddItem) with an icon, a
// label, a hover colour and, after some, a separator line. The main page creates
// the panel and its entries and reads the clicked entry's itemTag.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

// The entries of the New menu.
enum class NewMenuTag : int {
    NewFolder = 1,
    UploadFiles = 2,
    UploadFolder = 3,
    NewSync = 4,
    NewCloud = 5,
};

class CLXAddMenuView : public QWidget {
    Q_OBJECT
public:
    explicit CLXAddMenuView(QWidget* parent = nullptr);

    // Kept for the owner; the panel itself sends nothing.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }

    // Room on every side for the shadow; entries go inside it.
    static constexpr int shadowMargin = 5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<QObject> m_target;
    QByteArray m_action;
};

class CLXAddItem : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXAddItem(QWidget* parent = nullptr);

    // A NewMenuTag; any other value draws an empty entry.
    int itemTag() const { return m_itemTag; }
    void setItemTag(int tag);
    void setItemTag(NewMenuTag tag) { setItemTag(static_cast<int>(tag)); }
    // The home page's wording: uploads go to the cloud.
    bool isHome() const { return m_isHome; }
    void setIsHome(bool isHome);
    // The entry's own flag (the widget stays enabled, so a disabled entry still
    // follows the pointer); a disabled entry sends nothing and shows no hover.
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool isEnabled);

    MouseState mouseType() const { return m_mouseType; }

    // What the entry shows for its tag and wording.
    struct Look {
        QString labelKey;
        QString imageName;
        bool separator = false;
    };
    static Look lookFor(int itemTag, bool isHome);

protected:
    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    void setState(MouseState state);

    int m_itemTag = 0;
    MouseState m_mouseType = MouseState::None;
    bool m_isHome = false;
    bool m_isEnabled = true;
};
