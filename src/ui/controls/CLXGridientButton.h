#pragma once
// The standard push button of dialogs and pages: OK, Cancel, Save and the main
// page's add button, which draws a plus (or, with its menu open, a chevron)
// before its title and sends its action on every click of a double click.

#include "ui/controls/CLXGradientLook.h"

class CLXGridientButton : public CLXGradientLook {
    Q_OBJECT
public:
    explicit CLXGridientButton(QWidget* parent = nullptr);

    bool isAddButton() const { return m_isAddButton; }
    // Also clears isOpenMenu; no redraw.
    void setIsAddButton(bool value);
    bool isOpenMenu() const { return m_isOpenMenu; }
    void setIsOpenMenu(bool value);

    // Plain accessors (no redraw).
    bool isRightAlignment() const { return m_isRightAlignment; }
    void setIsRightAlignment(bool value) { m_isRightAlignment = value; }
    bool isMediumSize() const { return m_isMediumSize; }
    void setIsMediumSize(bool value) { m_isMediumSize = value; }
    bool hasLimit() const { return m_hasLimit; }
    void setHasLimit(bool value) { m_hasLimit = value; }

protected:
    bool titleUsesMedium() const override { return m_isMediumSize; }
    bool sendsOnClickCount(int clickCount) const override { return m_isAddButton || clickCount == 1; }
    QPointF plainTitleOrigin(qreal width, qreal height, qreal tw, qreal th) const override;
    qreal leftImageTitleY(qreal height, qreal th) const override { return (height - th) / 2 - 2; }
    qreal leftImageY(qreal height, qreal ih) const override { return (height - ih) / 2; }
    bool drawGlyph(QPainter& painter, const QColor& color, qreal tw, qreal th, QRectF& titleRect) override;

private:
    bool m_isRightAlignment = false;
    bool m_isMediumSize = false;
    bool m_hasLimit = false;
    bool m_isOpenMenu = false;
    bool m_isAddButton = false;
};
