#pragma once
// The small window under a name field being edited that says which characters a
// name cannot hold. It never takes the focus, so typing goes on in the field; the
// folder view closes it when the typed text holds none of them again, when the edit
// ends or when the user presses elsewhere.

#include <QPointer>
#include <QWidget>

class CLXSpecialSymbolPopoverController;

class CLXSpecialCharPopover : public QWidget {
    Q_OBJECT
public:
    explicit CLXSpecialCharPopover(QWidget* parent = nullptr);

    CLXSpecialSymbolPopoverController* content() const { return m_content; }
    // Shows it centred under the field (global coordinates of the field's bounds).
    void showUnder(QWidget* field);
    // The field it was shown for (null once that field went).
    QWidget* field() const { return m_field; }

signals:
    // The user changed the field's text to one holding none of the characters (an
    // emptied field does not count).
    void fieldClean();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CLXSpecialSymbolPopoverController* m_content = nullptr;
    QPointer<QWidget> m_field;
};
