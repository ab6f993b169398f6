#pragma once
// The header over the share lists: a select-all box, the column titles and one sort
// arrow per column (name, visits, downloads, expiry, source). Starred shares have no
// visits and downloads columns. Columns other than the name sit at fixed fractions
// of the width, so they follow a wider header.

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>

class CLXArrowButton;
class CLXCheckButton;

class CLXShareTableHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit CLXShareTableHeaderView(QWidget* parent = nullptr);
    ~CLXShareTableHeaderView() override;

    void setIsMyShare(bool isMyShare);
    bool isMyShare() const { return m_isMyShare; }
    // On all five arrows: a click sends the action with the arrow as sender.
    void setTarget(QObject* target);
    void setAction(const QByteArray& action);
    // Receives the check box after a click on it.
    void setSelectAll(std::function<void(CLXCheckButton*)> handler) { m_selectAll = std::move(handler); }
    // Marks the sort column (its arrow shows, the others hide); others change nothing.
    void currentButtonClick(const QString& identifier);

    CLXCheckButton* checkBtn() const { return m_checkBtn; }
    CLXArrowButton* nameArrow() const { return m_arrows[0]; }
    CLXArrowButton* visitsArrow() const { return m_arrows[1]; }
    CLXArrowButton* downloadArrow() const { return m_arrows[2]; }
    CLXArrowButton* expiraTimeArrow() const { return m_arrows[3]; }
    CLXArrowButton* sourceArrow() const { return m_arrows[4]; }
    // The arrow of a column identifier, or null.
    CLXArrowButton* arrow(const QString& identifier) const;
    // Where a column's title and arrow start for a header width (0 name .. 4 source).
    static qreal columnX(int column, qreal width);

    static constexpr int kHeight = 38;

public slots:
    void changeAllState(QObject* sender = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutArrows();
    CLXCheckButton* m_checkBtn = nullptr;
    CLXArrowButton* m_arrows[5] = {};
    bool m_isMyShare = true;
    std::function<void(CLXCheckButton*)> m_selectAll;
    quint64 m_languageToken = 0;
};
