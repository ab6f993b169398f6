#pragma once
// The borderless window of the dialogs (first of all the software-update dialog):
// the chrome of the main window with an image close button ("close", "close2"
// while the pointer is over it, "close3" while pressed), a minimise button and a
// zoom button that zooms, all three shown, and no shared rollover rule: its
// standard buttons keep the platform's look.

#include "ui/controls/HoverButton.h"
#include "ui/windows/BackGroundView.h"
#include "ui/windows/CLXBorderlessWindow.h"
#include "ui/windows/CLXWindowButton.h"

#include <QPointer>

class CLXUpgradeWindow : public CLXBorderlessWindow {
    Q_OBJECT
public:
    explicit CLXUpgradeWindow(const QRect& contentRect = {},
                              unsigned styleMask = Titled | Closable | Miniaturizable | Resizable,
                              QWidget* parent = nullptr);

    HoverButton* closeButton() const { return m_closeButton; }
    void setCloseButton(HoverButton* button) { m_closeButton = button; }
    CLXWindowButton* minButton() const { return m_minButton; }
    void setMinButton(CLXWindowButton* button) { m_minButton = button; }
    CLXWindowButton* maxButton() const { return m_maxButton; }
    void setMaxButton(CLXWindowButton* button) { m_maxButton = button; }
    CLXBackGroundView* maxAndminView() const { return m_maxAndminView; }
    void setMaxAndminView(CLXBackGroundView* view) { m_maxAndminView = view; }

    void setTitleButtonsNeedDisplay();

public slots:
    void doZoomWindow(QObject* sender = nullptr) { zoomWindow(sender); }
    // The strip takes the skin's background again.
    void changeSkin(QObject* sender = nullptr);

protected:
    void becomeKeyWindow() override;
    void resignKeyWindow() override;
    QList<QWidget*> keptViews() const override { return {m_maxAndminView.data()}; }

private:
    void awakeFromNib();

    QPointer<HoverButton> m_closeButton;
    QPointer<CLXWindowButton> m_minButton;
    QPointer<CLXWindowButton> m_maxButton;
    QPointer<CLXBackGroundView> m_maxAndminView;
};
