#pragma once
// One row of the add-cloud page's linked-cloud list: icon, name, account, space and
// token expiry, a remove button and, under the pointer, a rename button and a raised
// look. A click on the row asks the delegate to open that drive. The page fills the
// fields and wires the remove button.

#include "ui/controls/MouseState.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class CLXImageAndColorButton;
class CLXWhiteView;
class QLabel;

class CLXCloudTableCellDelegate {
public:
    virtual ~CLXCloudTableCellDelegate() = default;
    virtual void jumpCloudView(const QString& driveID) { Q_UNUSED(driveID); }
};

class CLXCloudTableCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 80;

    explicit CLXCloudTableCellView(QWidget* parent = nullptr);

    QLabel* cloudImageView() const { return m_cloudImageView; }
    QLabel* cloudName() const { return m_cloudName; }
    QLabel* cloudPerson() const { return m_cloudPerson; }
    QLabel* cloudSize() const { return m_cloudSize; }
    QLabel* cloudTime() const { return m_cloudTime; }
    CLXImageAndColorButton* deleteBtn() const { return m_deleteBtn; }
    CLXImageAndColorButton* editBtn() const { return m_editBtn; }
    CLXWhiteView* underLineView() const { return m_underLineView; }

    QString driveID() const { return m_driveID; }
    void setDriveID(const QString& value) { m_driveID = value; }
    CLXCloudTableCellDelegate* delegate() const { return m_delegate; }
    // Not owned.
    void setDelegate(CLXCloudTableCellDelegate* delegate) { m_delegate = delegate; }
    MouseState buttonType() const { return m_buttonType; }
    // Whether the last drawing was the raised look.
    bool isRaised() const { return m_buttonType != MouseState::None && m_buttonType != MouseState::Exited; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void setState(MouseState state);
    void layoutParts();

    QLabel* m_cloudImageView = nullptr;
    QLabel* m_cloudName = nullptr;
    QLabel* m_cloudPerson = nullptr;
    QLabel* m_cloudSize = nullptr;
    QLabel* m_cloudTime = nullptr;
    CLXImageAndColorButton* m_deleteBtn = nullptr;
    CLXImageAndColorButton* m_editBtn = nullptr;
    CLXWhiteView* m_underLineView = nullptr;
    QString m_driveID;
    CLXCloudTableCellDelegate* m_delegate = nullptr;
    MouseState m_buttonType = MouseState::None;
};
