#pragma once
// The text cell of the list columns: centres its one value vertically, draws it
// in the skin's text colours by the row's highlight and a few flags, and hides it
// while the value is loading. A cell is not a widget: a list's delegate
// (CLXTextCellDelegate) gives a copy of it each row's value and state and lets it
// draw into the row's frame.

#include "core/StringHelper.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>

class QPainter;
class QWidget;

// How the row behind a cell is drawn (the platform's numbers): Dark is the
// emphasised selection of a focused list.
enum class CellBackgroundStyle { Light = 0, Dark = 1, Raised = 2, Lowered = 3 };

class CLXCenterTextFieldCell {
public:
    CLXCenterTextFieldCell();
    CLXCenterTextFieldCell(const CLXCenterTextFieldCell&) = default;
    CLXCenterTextFieldCell& operator=(const CLXCenterTextFieldCell&) = default;
    virtual ~CLXCenterTextFieldCell() = default;
    virtual std::unique_ptr<CLXCenterTextFieldCell> clone() const;

    // The look a new cell has: text colours from the skin, size 12, existing,
    // not loading, every other flag off. Forms and code alike get it.
    void initProperties();
    void awakeFromNib() { initProperties(); }

    // The cell's own value and the settings it shares with every text cell.
    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString& value) { m_stringValue = value; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool value) { m_highlighted = value; }
    CellBackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    void setBackgroundStyle(CellBackgroundStyle style) { m_backgroundStyle = style; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode) { m_lineBreakMode = mode; }

    // Plain accessors; none redraws (the owner redraws the row).
    QVariant nodeDetail() const { return m_nodeDetail; }
    void setNodeDetail(const QVariant& value) { m_nodeDetail = value; }
    QVariant mouseMoveNodeDetail() const { return m_mouseMoveNodeDetail; }
    void setMouseMoveNodeDetail(const QVariant& value) { m_mouseMoveNodeDetail = value; }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& colour) { m_titleColor = colour; }
    QColor hilightTitleColor() const { return m_hilightTitleColor; }
    void setHilightTitleColor(const QColor& colour) { m_hilightTitleColor = colour; }
    float fontSize() const { return m_fontSize; }
    void setFontSize(float size) { m_fontSize = size; }
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool value) { m_isLoading = value; }
    bool isLastCell() const { return m_isLastCell; }
    void setIsLastCell(bool value) { m_isLastCell = value; }
    bool isExist() const { return m_isExist; }
    void setIsExist(bool value) { m_isExist = value; }
    bool isRighVale() const { return m_isRighVale; }
    void setIsRighVale(bool value) { m_isRighVale = value; }
    bool isDeleted() const { return m_isDeleted; }
    void setIsDeleted(bool value) { m_isDeleted = value; }
    bool isExistAndDeleted() const { return m_isExistAndDeleted; }
    void setIsExistAndDeleted(bool value) { m_isExistAndDeleted = value; }
    bool isItem() const { return m_isItem; }
    void setIsItem(bool value) { m_isItem = value; }
    bool isExplainColor() const { return m_isExplainColor; }
    void setIsExplainColor(bool value) { m_isExplainColor = value; }
    QVariant entity() const { return m_entity; }
    void setEntity(const QVariant& value) { m_entity = value; }

    // The colour the text is drawn in now (skin keys by highlight, style and flags).
    QColor textColor() const;
    // The font the text is drawn and measured in.
    QFont textFont() const;

    // The plain text cell's title rectangle: the bounds inset 2 points at each side.
    QRectF baseTitleRectForBounds(const QRectF& bounds) const;
    // The base rectangle, centred on the text's height (y grows downwards).
    virtual QRectF titleRectForBounds(const QRectF& bounds) const;
    // Draws the text in titleRectForBounds(cellFrame); nothing while loading.
    virtual void drawInteriorWithFrame(QPainter& painter, const QRectF& cellFrame, const QWidget* controlView);
    // The whole cell; for a plain text cell, its interior.
    virtual void drawWithFrame(QPainter& painter, const QRectF& cellFrame, const QWidget* controlView);

protected:
    // Height of the value laid out in a rectangle of the given size, the last
    // visible line truncated.
    qreal textHeightIn(const QSizeF& size) const;

private:
    QString m_stringValue;
    bool m_highlighted = false;
    CellBackgroundStyle m_backgroundStyle = CellBackgroundStyle::Light;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    LineBreakMode m_lineBreakMode = LineBreakMode::ByTruncatingTail;

    QVariant m_nodeDetail;
    QVariant m_mouseMoveNodeDetail;
    QColor m_titleColor;
    QColor m_hilightTitleColor;
    float m_fontSize = 12;
    bool m_isLoading = false;
    bool m_isLastCell = false;
    bool m_isExist = true;
    bool m_isRighVale = false;
    bool m_isDeleted = false;
    bool m_isExistAndDeleted = false;
    bool m_isItem = false;
    bool m_isExplainColor = false;
    QVariant m_entity;
};

// Draws text in a rectangle from its top, wrapping or cutting by the line-break
// mode and truncating the last line that fits; what the text cells share.
namespace CellText {
void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
          Qt::Alignment alignment, LineBreakMode mode);
qreal height(const QString& text, const QFont& font, const QSizeF& size, LineBreakMode mode);
} // namespace CellText
