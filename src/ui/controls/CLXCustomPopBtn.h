#pragma once
// A pop-up button that sizes itself to its title (with a minimum or a maximum
// width) and draws its own title, an arrow image at its right and an optional
// rounded border. It can be locked so that its menu does not open.
//
// Its items are the combo box's; the owner reacts to activated(). Every change of
// title or chosen item measures the title again and resizes the button.

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QRectF>

class CLXCustomPopBtn : public QComboBox {
    Q_OBJECT
public:
    explicit CLXCustomPopBtn(QWidget* parent = nullptr);

    // Chooses the item with this title (adding one when there is none), then
    // measures and resizes.
    void setTitle(const QString& title);
    // The title as the control's current item gives it.
    QString title() const { return currentText(); }
    QString displayedTitle() const { return m_displayedTitle; }

    // Measures the current title, resizes, and shows the current title.
    void selectionChanged();
    // normalWidth = width of the current title at fontSize.
    void calculateTitleWidth();
    void resizeRect();

    // Below 19 "Helvetica Neue", 19 to 28 "Helvetica Neue Light", above 28
    // "Helvetica Neue Thin".
    static QString titleFontNameWithFontSize(float size);
    static QFont getTitleFontWithFontSize(float size);
    // Origin 0, 0 and the size of the text in the title font; zero for no text.
    static QRectF calcuTextBounds(const QString& text, float fontSize);

    bool hasMinWidth() const { return m_hasMinWidth; }
    void setHasMinWidth(bool value) { m_hasMinWidth = value; }
    float minWidth() const { return m_minWidth; }
    void setMinWidth(float value) { m_minWidth = value; }
    float fontSize() const { return m_fontSize; }
    void setFontSize(float value) { m_fontSize = value; }
    float titleSpaceWidth() const { return m_titleSpaceWidth; }
    // Sets the title's x and the margin used for sizing.
    void setTitleSpaceWidth(float value);
    float btnHeight() const { return m_btnHeight; }
    void setBtnHeight(float value) { m_btnHeight = value; }
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool value) { m_hasBorder = value; }
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& value) { m_titleColor = value; }
    bool hasMaxWidth() const { return m_hasMaxWidth; }
    void setHasMaxWidth(bool value) { m_hasMaxWidth = value; }
    float maxWidth() const { return m_maxWidth; }
    void setMaxWidth(float value) { m_maxWidth = value; }
    QImage arrowImage() const { return m_arrowImage; }
    void setArrowImage(const QImage& value) { m_arrowImage = value; }
    float normalWidth() const { return m_normalWidth; }
    void setNormalWidth(float value) { m_normalWidth = value; }
    float arrowSpace() const { return m_arrowSpace; }
    void setArrowSpace(float value) { m_arrowSpace = value; }
    bool isAlertView() const { return m_isAlertView; }
    void setIsAlertView(bool value) { m_isAlertView = value; }
    // While set the menu does not open.
    bool isOnewaySync() const { return m_isOnewaySync; }
    void setIsOnewaySync(bool value) { m_isOnewaySync = value; }

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_hasMinWidth = false;
    float m_minWidth = 0;
    float m_fontSize = 13;
    float m_titleSpaceWidth = 0;
    float m_btnHeight = 24;
    bool m_hasBorder = false;
    QColor m_titleColor = Qt::black;
    bool m_hasMaxWidth = false;
    float m_maxWidth = 0;
    QImage m_arrowImage;
    float m_normalWidth = 0;
    QString m_displayedTitle;
    float m_tempSpace = 0;
    float m_arrowSpace = 0;
    bool m_isAlertView = false;
    bool m_isOnewaySync = false;
    bool m_sized = false;
};
