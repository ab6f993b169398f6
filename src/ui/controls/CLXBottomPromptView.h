#pragma once
// A bar along the bottom edge of a view with its bottom-right corner rounded: the
// main view's prompt to verify the account's e-mail (link colour), or, with
// isCountView, a file list's selection-count bar (page colour).

#include <QWidget>

class CLXBottomPromptView : public QWidget {
    Q_OBJECT
public:
    explicit CLXBottomPromptView(QWidget* parent = nullptr);

    bool isCountView() const { return m_isCountView; }
    void setIsCountView(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isCountView = false;
};
