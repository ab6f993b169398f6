#pragma once
// A bar along the bottom edge of a view: the main view's prompt to verify the
// account's e-mail (link colour, its bottom-right corner rounded), or, with
// isCountView, a file page's count bar (one line of text on the page's background
// with a line along its top).

#include <QWidget>

class QLabel;

class CLXBottomPromptView : public QWidget {
    Q_OBJECT
public:
    explicit CLXBottomPromptView(QWidget* parent = nullptr);

    bool isCountView() const { return m_isCountView; }
    void setIsCountView(bool isCountView);
    // The count bar's text field.
    QLabel* titleField() const { return m_title; }

    static constexpr int barHeight = 34;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    bool m_isCountView = false;
};
