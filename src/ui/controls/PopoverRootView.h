#pragma once
// The root view of a popover's content: it fills itself with the page colour and,
// on systems that draw the popover frame themselves, puts the page-coloured popover
// shape beneath everything in the frame that holds it, so the frame takes the
// page colour too.

#include <QPointer>
#include <QWidget>

class PopoverRootView : public QWidget {
    Q_OBJECT
public:
    explicit PopoverRootView(QWidget* parent = nullptr);

protected:
    // Each time the view comes into a (new) window.
    virtual void viewDidMoveToWindow();
    // The second number of the system version ("10.13" -> 13).
    virtual QString systemMinorVersion() const;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};
