#pragma once
// One row of the share lists: check box, icon and name, visits, downloads (own
// shares only), expiry and the source cloud; the more button shows while the
// pointer is over the row. Clicks on the check box and the more button go to the
// screen; the rest is display.

#include "hub/CLXDriveDelegate.h"
#include "ui/controls/MouseState.h"

#include <QPointer>
#include <QWidget>

class CLXCheckButton;
class CLXToolBarButton;
class QLabel;

class CLXShareRightTableCellDelegate {
public:
    virtual ~CLXShareRightTableCellDelegate() = default;
    virtual void shareCellCheckClick(CLXCheckButton* box, qint64 row) = 0;
    virtual void shareCellMoreClick(const CLXDriveModelPtr& model, CLXToolBarButton* button) = 0;
};

class CLXShareRightTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit CLXShareRightTableCellView(QWidget* parent = nullptr);

    void setCellRow(qint64 row) { m_cellRow = row; }
    qint64 cellRow() const { return m_cellRow; }
    void setIsMyShare(bool isMyShare) { m_isMyShare = isMyShare; }
    bool isMyShare() const { return m_isMyShare; }
    void setDelegate(CLXShareRightTableCellDelegate* delegate) { m_delegate = delegate; }
    // Fills the row; isMyShare must be set before.
    void setDriveModel(const CLXDriveModelPtr& model);
    CLXDriveModelPtr model() const { return m_model; }
    void setCheckState(int state);

    CLXCheckButton* checkBtn() const { return m_checkBtn; }
    QLabel* imgView() const { return m_imgView; }
    QLabel* name() const { return m_name; }
    QLabel* visitNumber() const { return m_visitNumber; }
    QLabel* downLoadNumber() const { return m_downLoadNumber; }
    QLabel* expireTime() const { return m_expireTime; }
    QWidget* sourceView() const { return m_sourceView; }
    QLabel* cloudImageView() const { return m_cloudImageView; }
    QLabel* cloudName() const { return m_cloudName; }
    CLXToolBarButton* moreBtn() const { return m_moreBtn; }
    MouseState buttonType() const { return m_buttonType; }

    static constexpr int kHeight = 54;

public slots:
    void cellSelectClick(QObject* sender = nullptr);
    void more(QObject* sender = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutColumns();

    CLXCheckButton* m_checkBtn = nullptr;
    QLabel* m_imgView = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_visitNumber = nullptr;
    QLabel* m_downLoadNumber = nullptr;
    QLabel* m_expireTime = nullptr;
    QWidget* m_sourceView = nullptr;
    QLabel* m_cloudImageView = nullptr;
    QLabel* m_cloudName = nullptr;
    CLXToolBarButton* m_moreBtn = nullptr;
    qint64 m_cellRow = 0;
    bool m_isMyShare = true;
    CLXShareRightTableCellDelegate* m_delegate = nullptr;
    CLXDriveModelPtr m_model;
    MouseState m_buttonType = MouseState::None;
};
