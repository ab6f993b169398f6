#pragma once
// The content of the small popover that tells the user a name may not hold certain
// characters (\ / | < > * : ? "). The file browser shows it beside the name field
// being edited and closes it again.

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
namespace Ui {
class CLXSpecialSymbolPopoverController;
}

class CLXSpecialSymbolPopoverController : public QWidget {
    Q_OBJECT
public:
    explicit CLXSpecialSymbolPopoverController(QWidget* parent = nullptr);
    ~CLXSpecialSymbolPopoverController() override;

    QLabel* mainTitle() const;
    // Kept for the owner.
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate) { m_delegate = delegate; }

    // Shows the message again (after a change of language).
    void retranslate();

private:
    std::unique_ptr<Ui::CLXSpecialSymbolPopoverController> m_ui;
    QPointer<QObject> m_delegate;
};
