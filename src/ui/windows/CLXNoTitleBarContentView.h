#pragma once
// The rounded background of a borderless window's content: a vertical gradient
// from "mainView_bgColor_down" at the bottom to "mainView_bgColor" at the top, or
// one flat colour ("AddCloud_bg_AnimationColor") in the preview window.

#include <QWidget>

class CLXNoTitleBarContentView : public QWidget {
    Q_OBJECT
public:
    explicit CLXNoTitleBarContentView(QWidget* parent = nullptr);

    bool isPreview() const { return m_isPreview; }
    // Stores and redraws.
    void setIsPreview(bool value);

    // One component of a skin colour: red, green or blue (0 to 2) from 0 to 1, or
    // the alpha (3) as the table gives it.
    static float getColorFromColorString(const QString& key, int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isPreview = false;
};
