#pragma once
// What the gradient button and the busy push button share: a background of two
// colours per look (or a plain fill), an optional border per look, their own title
// in a colour per look, and an optional image left or right of the title. The
// released state draws the normal look. Colours are given by the owner; an
// invalid colour is an absent one.

#include "ui/controls/CLXControlButton.h"
#include "ui/controls/MouseState.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// Told about the pointer, by the button's tag; empty bodies do nothing.
class MouseEnumDelegate {
public:
    virtual ~MouseEnumDelegate() = default;
    virtual void mouseEnterTag(int tag) { Q_UNUSED(tag); }
    virtual void mouseUpTag(int tag) { Q_UNUSED(tag); }
};

class CLXGradientLook : public CLXControlButton {
    Q_OBJECT
public:
    explicit CLXGradientLook(QWidget* parent = nullptr);

    void setIsLeftRightGridient(bool leftRight, const QColor& leftNormal, const QColor& rightNormal,
                                const QColor& leftEnter, const QColor& rightEnter, const QColor& leftDown,
                                const QColor& rightDown, const QColor& leftForbidden, const QColor& rightForbidden);
    void setButtonBorder(bool hasBorder, const QColor& normal, const QColor& enter, const QColor& down,
                         const QColor& forbidden, float lineWidth);
    void setButtonTitle(const QString& title, const QColor& normal, const QColor& enter, const QColor& down,
                        const QColor& forbidden, float titleSize, bool lightAnimation);
    // Plain fills for isNoGridient; no redraw.
    void setNormalFillColor(const QColor& normal, const QColor& enter, const QColor& down);

    // (0, 0, width, height) of text in the title font at size; zero for a null text.
    QRectF calcuTextBounds(const QString& text, float size) const;

    QVariantMap dic() const { return m_dic; }
    void setDic(const QVariantMap& dic) { m_dic = dic; }

    // Plain accessors (no redraw).
    bool isLeftRightGridient() const { return m_isleftRightGridient; }
    void setIsLeftRightGridient(bool value) { m_isleftRightGridient = value; }
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool value) { m_hasBorder = value; }
    float cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(float value) { m_cornerRadius = value; }
    float borderLineWidth() const { return m_borderLineWidth; }
    void setBorderLineWidth(float value) { m_borderLineWidth = value; }
    bool hasLeftImage() const { return m_hasLeftImage; }
    void setHasLeftImage(bool value) { m_hasLeftImage = value; }
    QImage leftImage() const { return m_leftImage; }
    void setLeftImage(const QImage& image) { m_leftImage = image; }
    bool hasRightImage() const { return m_hasRightImage; }
    void setHasRightImage(bool value) { m_hasRightImage = value; }
    QImage rightImage() const { return m_rightImage; }
    void setRightImage(const QImage& image) { m_rightImage = image; }
    float spaceWithText() const { return m_spaceWithText; }
    void setSpaceWithText(float value) { m_spaceWithText = value; }
    bool isAnimation() const { return m_isAnimation; }
    void setIsAnimation(bool value) { m_isAnimation = value; }
    MouseEnumDelegate* delegate() const { return m_delegate; }
    void setDelegate(MouseEnumDelegate* delegate) { m_delegate = delegate; }
    QString buttonTitle() const { return m_buttonTitle; }
    void setButtonTitle(const QString& title) { m_buttonTitle = title; }
    bool isNoGridient() const { return m_isNoGridient; }
    void setIsNoGridient(bool value) { m_isNoGridient = value; }
    float titleSize() const { return m_titleSize; }

    MouseState buttonType() const { return m_buttonType; }

protected:
    // The differences between the two buttons.
    virtual bool titleUsesMedium() const = 0;
    virtual bool sendsOnClickCount(int clickCount) const = 0;
    // Title x and y when the title fits and no image decides them.
    virtual QPointF plainTitleOrigin(qreal width, qreal height, qreal tw, qreal th) const = 0;
    virtual qreal leftImageTitleY(qreal height, qreal th) const = 0;
    virtual qreal leftImageY(qreal height, qreal ih) const = 0;
    virtual bool hasSquareShape() const { return false; }
    // Draws before the title when it returns true (the add button's glyph) and
    // says where the title goes then.
    virtual bool drawGlyph(QPainter& painter, const QColor& color, qreal tw, qreal th, QRectF& titleRect)
    {
        Q_UNUSED(painter);
        Q_UNUSED(color);
        Q_UNUSED(tw);
        Q_UNUSED(th);
        Q_UNUSED(titleRect);
        return false;
    }

    void mouseEntered() override;
    void mouseExited() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseUp(QMouseEvent* event, int clickCount) override;
    void drawContent(QPainter& painter) override;
    void changeEvent(QEvent* event) override;

    QString m_buttonTitle;

private:
    void setState(MouseState state);
    int controlFontSize() const;

    bool m_isleftRightGridient = false;
    float m_cornerRadius = 0;
    float m_borderLineWidth = 0;
    QColor m_leftNormalBgColor, m_rightNormalBgColor, m_leftEnterBgColor, m_rightEnterBgColor;
    QColor m_leftDownBgColor, m_rightDownBgColor, m_leftForbiddenBgColor, m_rightForbiddenBgColor;
    bool m_hasBorder = false;
    QColor m_normalBorderColor, m_enterBorderColor, m_downBorderColor, m_forbiddenBorderColor;
    QColor m_normalTitleColor, m_enterTitleColor, m_downTitleColor, m_forbiddenTitleColor;
    float m_titleSize = 0;
    QColor m_normalFillColor, m_enterFillColor, m_downFillColor;
    MouseState m_buttonType = MouseState::None;
    bool m_hasLeftImage = false;
    QImage m_leftImage;
    bool m_hasRightImage = false;
    QImage m_rightImage;
    float m_spaceWithText = 0;
    bool m_isAnimation = false;
    QVariantMap m_dic;
    MouseEnumDelegate* m_delegate = nullptr;
    bool m_isNoGridient = false;
};
