#pragma once
// One row of a file page's list: check box, icon, name, size, date and extension
// (in the multi-cloud list's rows the cloud's logo and name in its place), a
// separator, and four buttons (three item actions and more) that show while the
// pointer is over the row or its more menu is open. The name field also hosts an
// inline rename and drops the characters a name may not hold as they are typed.
// Columns start at fixed fractions of a 972-point design width.

#include "ui/controls/CLXTableRowView.h"
#include "ui/controls/MouseState.h"
#include "ui/folder/CLXItemButtons.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CLXCheckButton;
class CLXLineView;
class CLXToolBarButton;
class QLabel;
class QLineEdit;

// What a row tells its page besides the item actions.
class CLXFileTableCellDelegate : public CLXItemActionTarget {
public:
    virtual void cellCheckButtonClick(QWidget* checkButton, int row)
    {
        Q_UNUSED(checkButton);
        Q_UNUSED(row);
    }
    // False: the page shows no notice about forbidden characters (they are kept).
    virtual bool respondsToPromptNoContainSpecialChar() const { return false; }
    virtual void promptNoContainSpecialChar() { }
};

class CLXFileTableCellView : public QWidget, public CLXRowHoverCell {
    Q_OBJECT
public:
    explicit CLXFileTableCellView(QWidget* parent = nullptr);
    ~CLXFileTableCellView() override;

    void setModel(const std::shared_ptr<CLXDriveModel>& model);
    std::shared_ptr<CLXDriveModel> model() const { return m_model; }
    void setDelegate(CLXFileTableCellDelegate* delegate) { m_delegate = delegate; }
    void setCellRow(qint64 row) { m_cellRow = row; }
    qint64 cellRow() const { return m_cellRow; }
    void setIsSearchTable(bool value) { m_isSearchTable = value; }
    // Favourites list: its own button set.
    void setIsFavourites(bool value) { m_isFavourites = value; }
    void setCheckState(int state);
    // Shows the item's check mark and greyed look as they are now (the page changed
    // them in place).
    void showModelState();
    bool isOpenMenu() const { return m_isOpenMenu; }
    void setIsOpenMenu(bool open);
    // Hover suspended while a pop-up of the page is open.
    void setIsDisable(bool disable) { m_isDisable = disable; }
    MouseState buttonType() const { return m_buttonType; }

    CLXCheckButton* checkButton() const { return m_checkButton; }
    QLabel* fileImageView() const { return m_fileImageView; }
    QLineEdit* fileName() const { return m_fileName; }
    QLabel* fileSize() const { return m_fileSize; }
    QLabel* fileLastTime() const { return m_fileLastTime; }
    QLabel* fileExtension() const { return m_fileExtension; }
    // The source column of the multi-cloud list: the cloud's logo and name.
    QWidget* sourceView() const { return m_sourceView; }
    QLabel* cloudImage() const { return m_cloudImage; }
    QLabel* cloudName() const { return m_cloudName; }
    CLXToolBarButton* collectionBtn() const { return m_buttons[0]; }
    CLXToolBarButton* shareBtn() const { return m_buttons[1]; }
    CLXToolBarButton* syncBtn() const { return m_buttons[2]; }
    CLXToolBarButton* moreBtn() const { return m_buttons[3]; }

    // Where each column starts in a row of this width.
    static int sizeColumnX(int width, bool searchTable);
    static int dateColumnX(int width, bool searchTable);
    static int extensionColumnX(int width);
    static int sourceColumnX(int width, bool searchTable);
    // The cloud an item lies in, as its source column shows it: the logo of the
    // drive's type and the drive's name (empty when the cloud is no longer linked;
    // the logo then follows the item's own type).
    static QImage sourceImage(const CLXDriveModel& item);
    static QString sourceName(const CLXDriveModel& item);
    static constexpr int sourceLogoSide = 20;

    // CLXRowHoverCell
    void mouseEntered() override;
    void mouseExited() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutColumns();
    void refreshLook();
    void setState(MouseState state);
    void cellViewButtonClick(int slot);
    void textFiledEditChanged(const QString& text);

    CLXCheckButton* m_checkButton = nullptr;
    QLabel* m_fileImageView = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLabel* m_fileSize = nullptr;
    QLabel* m_fileLastTime = nullptr;
    QLabel* m_fileExtension = nullptr;
    QWidget* m_sourceView = nullptr;
    QLabel* m_cloudImage = nullptr;
    QLabel* m_cloudName = nullptr;
    CLXLineView* m_lineView = nullptr;
    QList<CLXToolBarButton*> m_buttons;
    std::shared_ptr<CLXDriveModel> m_model;
    CLXFileTableCellDelegate* m_delegate = nullptr;
    MouseState m_buttonType = MouseState::None;
    qint64 m_cellRow = 0;
    bool m_isSearchTable = false;
    bool m_isFavourites = false;
    bool m_isOpenMenu = false;
    bool m_isDisable = false;
};
