#pragma once
// The row of icon buttons above a file list. Its owner passes an ordered list of
// FileActionType numbers, the object that receives the actions and the display
// mode; the toolbar shows exactly those buttons, 36 x 24 each, side by side,
// right-aligned with the last one 14 points from the right edge. A button is made
// the first time its number is asked for and kept for the toolbar's life.

#include "platform/NotificationCenter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class CLXToolBarButton;

class CLXToolBarView : public QWidget {
    Q_OBJECT
public:
    // The button kinds, in the order of the toolbar's slots.
    enum class Slot {
        reload,
        sync,
        share,
        star,
        rename,
        copy,
        move,
        refresh,
        download,
        info,
        delete_,
        sort,
        switch_,
        upload,
        createFolder,
        preView,
        cancelLink,
        cancelStar,
        cancelShareColletion,
    };
    static constexpr int slotCount = 19;

    struct Entry {
        int number; // FileActionType
        Slot slot;
        QString imageBase; // "" for the list/grid switch, whose set follows the display mode
        bool sameImageForAllStates;
        QString tooltipKey;
        QByteArray action;
    };
    // Every number the toolbar knows.
    static const QList<Entry>& entries();
    static std::optional<Entry> entryFor(int number);

    static constexpr int buttonWidth = 36;
    static constexpr int buttonHeight = 24;
    static constexpr int rightMargin = 14;

    explicit CLXToolBarView(QWidget* parent = nullptr);
    ~CLXToolBarView() override;

    // Rebuilds the row from the numbers (unknown ones skipped). displayMode is
    // false while the list view shows and true while the grid shows.
    void loadButtons(const QList<int>& buttons, QObject* target, bool displayMode);
    // Enables or disables the buttons of the everyday actions, shown or not; the
    // preview and the cancel / unstar / uncollect buttons are left alone.
    void toolBarButtonIsEnabled(bool enabled);
    // Sets every tooltip again in the current language (queued on the main queue).
    void doChangeLanguage();

    // The button in a slot, or null when it has not been made.
    CLXToolBarButton* button(Slot slot) const;
    // The buttons in the row, left to right.
    QList<CLXToolBarButton*> rowButtons() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setImages(CLXToolBarButton* button, const Entry& entry, bool displayMode);

    std::array<QPointer<CLXToolBarButton>, slotCount> m_slots;
    NotificationObservers m_observers;
};
