#pragma once
// The bar at the bottom of a file page. As the count bar it shows one line of
// text (how many items, folders and files, what is selected, the total size) on
// the page's background with a line along its top.

#include <QWidget>

class QLabel;

class CLXBottomPromptView : public QWidget {
    Q_OBJECT
public:
    explicit CLXBottomPromptView(QWidget* parent = nullptr);

    bool isCountView() const { return m_isCountView; }
    void setIsCountView(bool isCountView);
    // The bar's text field.
    QLabel* titleField() const { return m_title; }

    static constexpr int barHeight = 34;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_title;
    bool m_isCountView = false;
};
