#pragma once
// An overlay that swallows clicks, pointer movement and file drags, so the views
// beneath it cannot be used while it shows; it paints a colour and an image
// stretched over it (the image over the colour).

#include <QColor>
#include <QImage>
#include <QWidget>

class CLXScreenClickView : public QWidget {
    Q_OBJECT
public:
    explicit CLXScreenClickView(QWidget* parent = nullptr);

    QColor backGroundColor() const { return m_backGroundColor; }
    void setBackGroundColor(const QColor& color);
    QImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage& image);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backGroundColor;
    QImage m_backgroundImage;
};
