#pragma once
// The check box of list rows, sign-in views, dialogs and share lists: a rounded
// square outline, a check mark that draws itself in when the box turns on, and a
// dash for the mixed state. A press (not the release) toggles it and sends the
// action; a mixed box turns on.

#include "ui/controls/CLXControlButton.h"

#include <memory>

class CLXShapeLayer;

class CLXCheckButton : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXCheckButton(QWidget* parent = nullptr);
    ~CLXCheckButton() override;

    // 1 on, 0 off, -1 mixed; any other value changes no layer and no field but is
    // still kept as the base state.
    void setState(int state);
    // The base button's state: the last value given to setState.
    int state() const { return m_state; }
    int checkState() const { return m_checkState; }

    // The mark and dash layers while shown (null otherwise).
    CLXShapeLayer* checkLayer() const;
    CLXShapeLayer* semiLayer() const;

protected:
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;

private:
    // A layer made on first use that is either in the button's layer or kept here.
    struct Part {
        CLXShapeLayer* layer = nullptr;
        std::unique_ptr<CLXShapeLayer> detached;
        bool shown() const { return layer && !detached; }
    };
    void takeOff(Part& part);
    void putOn(Part& part);
    CLXShapeLayer* make(Part& part);

    Part m_check;
    Part m_semi;
    int m_checkState = 0;
    int m_state = 0;
};
