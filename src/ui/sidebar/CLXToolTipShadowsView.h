#pragma once
// The tip bubble the main view draws beside a sidebar button: a page-coloured
// panel with a soft shadow and a small arrow pointing left at the button. The text
// is a label inside it.

#include <QString>
#include <QWidget>

class QLabel;

class CLXToolTipShadowsView : public QWidget {
    Q_OBJECT
public:
    explicit CLXToolTipShadowsView(QWidget* parent = nullptr);
    CLXToolTipShadowsView(const QRect& frame, const QString& text, QWidget* parent = nullptr);

    QString textString() const { return m_textString; }
    QLabel* textField() const { return m_textField; }
    void setTextField(QLabel* label) { m_textField = label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_textString;
    QLabel* m_textField = nullptr;
};
