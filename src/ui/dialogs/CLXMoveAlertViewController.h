#pragma once
// The destination of a move or copy inside one cloud: a panel slides into a free
// alert host and shows that cloud's folders as a tree under the cloud itself, each
// folder listed when first opened (the top one a second after opening). Files and
// the items being moved never show; OK stays off on the folder the items are in.
// The caller's callback is answered once per opening: the chosen folder on OK
// (the cloud's own row, with id, path and document id "0", for its top level), null
// on Cancel. The dialog moves and copies nothing itself.
//
// One instance per page, reused for every opening; each opening starts afresh, and
// a listing still on its way when the dialog was answered is dropped.

#include "hub/CLXBaseManager.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXOutlineCellView.h"
#include "ui/dialogs/CLXAlertSuperView.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class CLXBorderRectAndColorView;
class CLXDialogFolderTree;
class CLXFolderTreeModel;
class CLXGridientButton;
class CLXOutlineView;
class CLXScrollView;
class CLXWhiteView;
class QLabel;
namespace Ui {
class CLXMoveAlertViewController;
}

class CLXMoveAlertViewController : public QObject, public CLXOutlineCellDelegate, public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    // The chosen folder, or null for Cancel.
    using MoveBlock = std::function<void(const CLXDriveModelPtr& target)>;

    explicit CLXMoveAlertViewController(QObject* parent = nullptr);
    ~CLXMoveAlertViewController() override;

    // Opens the dialog in the host for the manager's cloud. nowSelectedFileID: the
    // folder the items are in (a Dropbox folder by its path, others by id, "0" at the
    // top); selected: the items moved or copied; isMove picks the title.
    void showMoveDestinationWith(const std::shared_ptr<CLXBaseManager>& manager, CLXAlertSuperView* host,
                                 const QString& nowSelectedFileID, const QList<CLXDriveModelPtr>& selected,
                                 bool isMove, MoveBlock block);

    // The first listing of the cloud's top folder (run by the dialog 1.0 s after opening).
    void firstEnterLoadData();
    // OK is on exactly when a row other than the items' own folder is selected.
    void outlineViewSelectionDidChange();

    // ---- Tree
    void changeDriveState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView) override;
    // The help line: nothing happens.
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;

    // ---- Parts (tests and screens look at them)
    QWidget* view() const { return m_root; }
    CLXAlertSuperView* mainView() const { return m_mainView; }
    CLXBorderRectAndColorView* moveAlertView() const { return m_moveAlertView; }
    QLabel* mainTitle() const { return m_mainTitle; }
    CLXOutlineView* outLineView() const;
    CLXFolderTreeModel* treeModel() const;
    CLXCanClickText* textView() const { return m_textView; }
    CLXGridientButton* okBtn() const { return m_okBtn; }
    CLXGridientButton* cancelBtn() const { return m_cancelBtn; }
    CLXDriveModelPtr rootItem() const { return m_rootItem; }
    bool isLoading() const;
    bool isOpen() const { return bool(m_block); }

    static constexpr int firstLoadDelayMs = 1000;

public slots:
    void clickOk(QObject* sender = nullptr);
    void clickCancel(QObject* sender = nullptr);

private:
    void answer(const CLXDriveModelPtr& target, QObject* button);
    void style();
    QString idOf(const CLXDriveModelPtr& node) const;

    std::unique_ptr<Ui::CLXMoveAlertViewController> m_ui;
    QPointer<QWidget> m_root;
    QPointer<CLXAlertSuperView> m_mainView;
    CLXBorderRectAndColorView* m_moveAlertView = nullptr;
    QLabel* m_mainTitle = nullptr;
    CLXWhiteView* m_borderView = nullptr;
    CLXScrollView* m_scrollView = nullptr;
    CLXCanClickText* m_textView = nullptr;
    CLXGridientButton* m_okBtn = nullptr;
    CLXGridientButton* m_cancelBtn = nullptr;
    CLXDialogFolderTree* m_tree = nullptr;

    MoveBlock m_block;
    std::shared_ptr<CLXBaseManager> m_baseManager;
    CLXDriveModelPtr m_rootItem;
    QList<CLXDriveModelPtr> m_selectedAryM;
    QString m_nowSelecedFileID;
    bool m_isMove = true;
    quint64 m_opening = 0;
    QTimer m_firstLoad;
};
