#pragma once
// The push button of actions that wait for a server. It looks and reacts like the
// gradient button and adds a busy state: the title goes and three small white
// dots pulse in turn in the middle. The button does not stop clicks while busy;
// its owner marks the busy state with isLogining and ignores them.

#include "ui/controls/CLXGradientLook.h"

class CLXLayer;

class CLXLoginButton : public CLXGradientLook {
    Q_OBJECT
public:
    explicit CLXLoginButton(QWidget* parent = nullptr);

    // Enters the busy state (title emptied, three pulsing dots centred).
    void loadAnimation();
    // The same with the dots placed for the send-log window.
    void sendlogViewloadAnimation();
    // Leaves the busy state; the title stays empty until the owner sets it.
    void endAnimation();

    bool isLogining() const { return m_isLogining; }
    void setIsLogining(bool value) { m_isLogining = value; }
    bool isMeduimSize() const { return m_isMeduimSize; }
    void setIsMeduimSize(bool value) { m_isMeduimSize = value; }
    bool hasNoCorner() const { return m_hasNoCorner; }
    void setHasNoCorner(bool value) { m_hasNoCorner = value; }

    // The dot layers while busy (null otherwise), for tests.
    CLXLayer* oneCircleLayer() const { return m_oneCircleLayer; }
    CLXLayer* twoCircleLayer() const { return m_twoCircleLayer; }
    CLXLayer* threeCircleLayer() const { return m_threeCircleLayer; }

protected:
    bool titleUsesMedium() const override { return m_isMeduimSize; }
    bool sendsOnClickCount(int clickCount) const override { return clickCount == 1; }
    QPointF plainTitleOrigin(qreal width, qreal height, qreal tw, qreal th) const override;
    qreal leftImageTitleY(qreal height, qreal th) const override { return (height - th) / 2 - 4; }
    qreal leftImageY(qreal height, qreal ih) const override { return (height - ih) / 2 - 2; }
    bool hasSquareShape() const override { return m_hasNoCorner; }

private:
    void startDots(qreal firstX, qreal step, qreal y);

    CLXLayer* m_oneCircleLayer = nullptr;
    CLXLayer* m_twoCircleLayer = nullptr;
    CLXLayer* m_threeCircleLayer = nullptr;
    bool m_isLogining = false;
    bool m_isMeduimSize = false;
    bool m_hasNoCorner = false;
};
