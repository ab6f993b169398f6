#pragma once
// The sortable column header over a file list: four titled columns (name, size,
// modification date, and type, or source cloud in search results), each with a
// sort arrow that starts at the column and ends where its chevron sits after the
// title. The owner makes itself the arrows' target, reads the clicked arrow's
// identifier (its objectName: "name", "date", "size", "extension" or "source")
// and direction, sorts, and marks the column with currentButtonClick.
// Column starts scale with the width; titles are looked up at every drawing.

#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <array>

class CLXArrowButton;

class CLXTableHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit CLXTableHeaderView(QWidget* parent = nullptr);
    ~CLXTableHeaderView() override;

    bool isSearch() const { return m_isSearch; }
    // Stores the layout; the fourth arrow is named "source" from now on, either way.
    void setIsSearch(bool isSearch);

    // Set on all four arrows; the header keeps neither.
    void setTarget(QObject* target);
    void setAction(const QByteArray& action);

    CLXArrowButton* nameArrow() const { return m_nameArrow; }
    CLXArrowButton* timeArrow() const { return m_timeArrow; }
    CLXArrowButton* sizeArrow() const { return m_sizeArrow; }
    CLXArrowButton* extensionArrow() const { return m_extensionArrow; }

    // Shows the chevron on the arrow named "name", "date", "size" or "extension"
    // and hides the other three; any other name changes nothing.
    void currentButtonClick(const QString& identifier);

    // Redraws (on the main queue) in the current language.
    void doChangeLanguage();

    // Where the columns start for the current width: 38, then c2, c3, c4.
    std::array<float, 4> columnStarts() const;

    static constexpr int headerHeight = 38;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void layoutArrows();
    QString title(int column) const;

    CLXArrowButton* m_nameArrow = nullptr;
    CLXArrowButton* m_timeArrow = nullptr;
    CLXArrowButton* m_sizeArrow = nullptr;
    CLXArrowButton* m_extensionArrow = nullptr;
    bool m_isSearch = false;
    NotificationObservers m_observers;
};
