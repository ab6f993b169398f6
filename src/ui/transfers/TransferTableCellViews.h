#pragma once
// The rows of the transfer list: an upload row, a download row and a finished row.
// A row holds no transfer logic: the list fills its fields and gives its buttons
// their actions; the row keeps its item and, as the pointer enters or leaves it,
// shows the buttons that fit the item's state. Every button is a direct child of
// its row, so the list finds a clicked button's item through the button's parent.

#include "CloudAPI/model/CLXDriveModel.h"
#include "ui/controls/CLXTableRowView.h"

#include <QLabel>
#include <QWidget>

#include <memory>

class CLXTransferProgressView;
class HoverButton;

class TransferTableCellView : public QWidget, public CLXRowHoverCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;
    // Tags of the close button: which list the row belongs to.
    static constexpr int kUploadTag = 101;
    static constexpr int kDownloadTag = 102;
    static constexpr int kCompleteTag = 103;

    void setDriveModel(const std::shared_ptr<CLXDriveModel>& item);
    std::shared_ptr<CLXDriveModel> getDriveModel() const { return m_driveModel; }
    bool isPointerOver() const { return m_pointerOver; }

    void mouseEntered() override;
    void mouseExited() override;
    // Shows the buttons for the item's state with the pointer over the row or away.
    virtual void applyLook(bool pointerOver) = 0;

    QLabel* icon = nullptr;
    QLabel* cloudiCon = nullptr;
    QLabel* titleField = nullptr;
    QLabel* downOrUpImage = nullptr;
    HoverButton* closeButton = nullptr;

    // Places the fields at the row's width; again after their texts changed.
    virtual void layoutFields();

protected:
    TransferTableCellView(int closeTag, QWidget* parent);
    TransferState itemState() const;
    QLabel* makeText(const QString& colourKey, qreal size);
    HoverButton* makeButton(const QString& image);
    void resizeEvent(QResizeEvent* event) override;

    std::shared_ptr<CLXDriveModel> m_driveModel;
    bool m_pointerOver = false;
};

// What the upload and download rows share: progress text, failure text and time,
// and the ring.
class TransferProgressCellView : public TransferTableCellView {
    Q_OBJECT
public:
    void layoutFields() override;
    // The failure text, shortened with an ellipsis where the row is too narrow for
    // it and the day after it; the whole text shows as the tip.
    void setFailureText(const QString& text);
    QLabel* progessField = nullptr;
    QLabel* downloadFaildField = nullptr;
    QLabel* timeField = nullptr;
    CLXTransferProgressView* progressView = nullptr;

protected:
    TransferProgressCellView(int closeTag, QWidget* parent);

private:
    QString m_failureText;
};

class TransferDownTableCellView : public TransferProgressCellView {
    Q_OBJECT
public:
    void layoutFields() override;
    explicit TransferDownTableCellView(QWidget* parent = nullptr);
    void applyLook(bool pointerOver) override;

    HoverButton* pauseButton = nullptr;
    HoverButton* contiuneDownLoadButton = nullptr;
    HoverButton* reDownLoad = nullptr;

protected:
};

class TransferUpTableCellView : public TransferProgressCellView {
    Q_OBJECT
public:
    void layoutFields() override;
    explicit TransferUpTableCellView(QWidget* parent = nullptr);
    void applyLook(bool pointerOver) override;

    HoverButton* reUpLoad = nullptr;

protected:
};

class TransferCompleteTableCellView : public TransferTableCellView {
    Q_OBJECT
public:
    void layoutFields() override;
    explicit TransferCompleteTableCellView(QWidget* parent = nullptr);
    void applyLook(bool pointerOver) override;

    QLabel* sizeField = nullptr;
    QLabel* timeFiled = nullptr;
    HoverButton* completeButton = nullptr;
    HoverButton* findButton = nullptr;

protected:
};
