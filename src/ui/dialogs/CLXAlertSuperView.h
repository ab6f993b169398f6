#pragma once
// The host of an in-window dialog: a plain view spanning the main window's content
// area that draws nothing. It is idle while it holds no child widget; an idle host
// lets clicks through to the views below it.

#include <QWidget>

class CLXAlertSuperView : public QWidget {
    Q_OBJECT
public:
    explicit CLXAlertSuperView(QWidget* parent = nullptr);

    bool isIdle() const;

    // The first direct child of contentView whose class is exactly this one and that
    // is idle, raised above its siblings and shown; null when every host is busy.
    static CLXAlertSuperView* takeFreeHost(QWidget* contentView);

protected:
    void childEvent(QChildEvent* event) override;

private:
    void updateTransparency();
};
