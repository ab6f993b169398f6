/*
 * Runs the move-or-copy destination picker. showMoveDestinationWith mounts the root widget over
 * the host and slides the panel in. It builds a root node for the manager's drive and opens a
 * folder tree that hides the items being moved, and a single-shot timer then expands that root.
 * The chosen folder, or null for Cancel, goes once to the stored MoveBlock through answer. answer
 * also drops pending listings and slides the panel out. m_opening counts openings, so a callback
 * or slide that ends after a reopen leaves the new opening alone. Notifications switch the enter
 * and language states off while the dialog is up and back on after.
 */
#include "ui/dialogs/CLXMoveAlertViewController.h"

#include "ui_CLXMoveAlertViewController.h"

#include "core/LocalizedText.h"
#include "core/ProviderDescriptor.h"
#include "core/SkinPalette.h"
#include "hub/CLXCloudEntity.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXFolderTreeModel.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/CLXOutlineView.h"
#include "ui/controls/CLXScrollView.h"
#include "ui/controls/CLXWhiteView.h"
#include "ui/controls/DesignFonts.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXDialogButtons.h"
#include "ui/dialogs/CLXDialogSlide.h"
#include "ui/dialogs/CLXDialogFolderTree.h"

#include <QLabel>
#include <QSet>


namespace {

// How far the resting panel's top stays above the host's top edge.
constexpr int kOverhang = 10;

void post(const char* name, const QVariant& object)
{
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), nullptr, {}, object);
}

// A drive type with no registry entry counts as not Dropbox.
bool isDropbox(const QString& driveType)
{
    const ProviderDescriptor* row = ProviderRegistry::find(driveType);
    return row && row->kind == ProviderKind::Dropbox;
}

} // namespace

CLXMoveAlertViewController::CLXMoveAlertViewController(QObject* parent)
    : QObject(parent), m_ui(std::make_unique<Ui::CLXMoveAlertViewController>())
{
    m_root = new QWidget;
    m_ui->setupUi(m_root);
    m_moveAlertView = m_ui->moveAlertView;
    m_mainTitle = m_ui->mainTitle;
    m_borderView = m_ui->borderView;
    m_scrollView = m_ui->scrollView;
    m_textView = m_ui->textView;
    m_okBtn = m_ui->okBtn;
    m_cancelBtn = m_ui->cancelBtn;
    m_moveAlertView->setIsAlertView(true);
    m_moveAlertView->hide();
    m_mainTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 14));
    // The buttons call clickOk and clickCancel by these names on the target that style() sets to
    // this.
    m_okBtn->setAction("clickOk");
    m_cancelBtn->setAction("clickCancel");
    m_textView->setDelegate(this);

    // Each row's cell is an outline cell with this controller as its delegate.
    m_tree = new CLXDialogFolderTree(
        m_scrollView,
        [this](QWidget* reusable, const CLXDriveModelPtr& model) {
            return CLXDialogFolderTree::cell<CLXOutlineCellView>(reusable, model, this);
        },
        this);
    // OK's enabled state follows the selection.
    connect(outLineView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineViewSelectionDidChange(); });

    // The root is first expanded firstLoadDelayMs after an opening starts.
    m_firstLoad.setSingleShot(true);
    connect(&m_firstLoad, &QTimer::timeout, this, [this] { firstEnterLoadData(); });
}

CLXMoveAlertViewController::~CLXMoveAlertViewController()
{
    // The pending listing is dropped first, so no answer arrives while the controller is torn
    // down.
    m_tree->dropListing();
    delete m_root.data();
}

bool CLXMoveAlertViewController::isLoading() const
{
    return m_tree->isLoading();
}

CLXOutlineView* CLXMoveAlertViewController::outLineView() const
{
    return m_tree->view();
}

CLXFolderTreeModel* CLXMoveAlertViewController::treeModel() const
{
    return m_tree->model();
}

void CLXMoveAlertViewController::showMoveDestinationWith(const std::shared_ptr<CLXBaseManager>& manager,
                                                         CLXAlertSuperView* host, const QString& nowSelectedFileID,
                                                         const QList<CLXDriveModelPtr>& selected, bool isMove,
                                                         MoveBlock block)
{
    if (!host || !m_root) {
        // No place to show it: the caller hears Cancel.
        if (block)
            block(nullptr);
        return;
    }
    // An opening still unanswered ends as a Cancel: every callback hears once.
    if (m_block) {
        MoveBlock earlier = std::move(m_block);
        m_block = nullptr;
        earlier(nullptr);
    }
    // m_opening is bumped before any new state is set. Callbacks tied to the earlier opening then
    // see a mismatch and stop.
    ++m_opening;
    post("Disable_Enter_State", true);
    post("Enable_ChangeLanguage", QStringLiteral("close"));
    m_selectedAryM.clear();
    m_nowSelecedFileID = nowSelectedFileID;

    host->raise();
    CLXLayer::layerFor(host);
    m_mainView = host;
    m_root->setParent(host);
    // The root covers the whole host, so the panel centres against the host's width.
    m_root->setGeometry(QRect(QPoint(0, 0), host->size()));
    m_root->show();
    m_moveAlertView->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    CLXDialogSlide::slideIn(m_root, m_moveAlertView, kOverhang);
    m_moveAlertView->update();

    // Whatever an earlier opening still waits for stays unheard.
    m_tree->dropListing();
    m_firstLoad.stop();
    m_baseManager = manager;

    // The tree's single root is a built folder whose id, path and docws id are all "0". With a
    // manager that has a drive, it takes the drive's name, icon and id.
    auto root = std::make_shared<CLXDriveModel>();
    root->setItemIDOrPath(QStringLiteral("0"));
    root->setFilePath(QStringLiteral("0"));
    root->setDocwsID(QStringLiteral("0"));
    root->setIsFolder(true);
    root->setFileTypeEnum(FileTypeCode::Folder);
    if (const auto drive = manager ? manager->baseDrive() : nullptr) {
        CLXCloudEntity entity;
        CLXCloudEntity::setDriveDefultImage(*drive, entity);
        root->setFileName(drive->driveName());
        root->setIConimage(entity.image());
        root->setDriveID(drive->driveID());
    }
    m_rootItem = root;

    // The ids of the items being moved, as text: a large move against a large folder stays linear.
    QSet<QString> moved;
    for (const auto& item : selected) {
        if (item)
            moved.insert(item->itemIDOrPath());
    }
    // None of the items being moved shows: nothing can go into itself.
    m_tree->open(
        {root}, [manager](const CLXDriveModelPtr&) { return manager; },
        [moved](const CLXDriveModelPtr&, const CLXDriveModelPtr& listed) {
            return !moved.contains(listed->itemIDOrPath());
        });
    // The root row is selected at once. The selection handler is also called directly, which
    // covers a selection that did not change and so emits nothing.
    outLineView()->selectionModel()->select(treeModel()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    outlineViewSelectionDidChange();

    m_isMove = isMove;
    style();
    m_selectedAryM = selected;
    // m_block is set after the tree and the styling. firstEnterLoadData checks it, so a timer that
    // fires after an answer does nothing.
    m_block = std::move(block);
    m_firstLoad.start(firstLoadDelayMs);
}

void CLXMoveAlertViewController::style()
{
    m_mainTitle->setText(LocalizedText(m_isMove ? QStringLiteral("MoveFileWindowTitle")
                                                : QStringLiteral("copyFileAlert_Title")));
    QPalette p = m_mainTitle->palette();
    p.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    m_mainTitle->setPalette(p);
    CLXDialogButtons::styleOk(m_okBtn, LocalizedText(QStringLiteral("Button_Ok")), this);
    CLXDialogButtons::styleCancel(m_cancelBtn, LocalizedText(QStringLiteral("Button_Cancel")), this);
    CLXDialogButtons::place(m_moveAlertView, m_okBtn, m_cancelBtn);
    m_cancelBtn->setEnabled(true);
    m_borderView->setHasCorner(true);
    m_borderView->setCornerRadius(3);
    m_borderView->setBorderColor(SkinPalette(QStringLiteral("tableView_enter_color")));
    const QString help = LocalizedText(QStringLiteral("SyncFilesControl_Help"));
    m_textView->setNormalString(help, help, help, QString(), SkinPalette(QStringLiteral("text_click_normalColor")),
                                SkinPalette(QStringLiteral("text_click_normalColor")),
                                SkinPalette(QStringLiteral("text_click_enterColor")),
                                SkinPalette(QStringLiteral("text_click_downColor")),
                                DesignFonts::font(QStringLiteral("Helvetica Neue"), 12));
    m_textView->setReadOnly(true);
}

void CLXMoveAlertViewController::firstEnterLoadData()
{
    // There is nothing to expand without a root or after the opening was answered.
    if (!m_rootItem || !m_block)
        return;
    // Rows are laid out first so that the root's cell view exists to hand to the controller.
    outLineView()->layoutRowViews();
    auto* cell = qobject_cast<CLXOutlineCellView*>(outLineView()->viewForIndex(treeModel()->index(0, 0)));
    changeDriveState(m_rootItem, cell);
}

void CLXMoveAlertViewController::changeDriveState(const CLXDriveModelPtr& model, CLXOutlineCellView* cellView)
{
    m_tree->changeDriveState(model, cellView);
}

QString CLXMoveAlertViewController::idOf(const CLXDriveModelPtr& node) const
{
    // Dropbox nodes are identified by path and all others by item id. This is the id compared with
    // m_nowSelecedFileID.
    return isDropbox(node->driveType()) ? node->filePath() : node->itemIDOrPath();
}

void CLXMoveAlertViewController::outlineViewSelectionDidChange()
{
    const QModelIndexList rows = outLineView()->selectionModel()->selectedRows();
    const CLXDriveModelPtr node = rows.isEmpty() ? nullptr : treeModel()->modelAt(rows.first());
    // OK stays off when nothing is selected or when the selected folder's id equals
    // nowSelectedFileID.
    m_okBtn->setEnabled(node && idOf(node) != m_nowSelecedFileID);
    m_okBtn->update();
    m_cancelBtn->setEnabled(true);
}

void CLXMoveAlertViewController::clickOk(QObject* sender)
{
    const QModelIndexList rows = outLineView()->selectionModel()->selectedRows();
    answer(rows.isEmpty() ? nullptr : treeModel()->modelAt(rows.first()), sender);
}

void CLXMoveAlertViewController::clickCancel(QObject* sender)
{
    answer(nullptr, sender);
}

void CLXMoveAlertViewController::answer(const CLXDriveModelPtr& target, QObject*)
{
    // Only the first answer of an opening counts; later clicks do nothing.
    if (!m_block)
        return;
    post("Disable_Enter_State", false);
    // The block is taken out before it runs. A reopen inside it then finds no pending block and
    // does not cancel it a second time.
    MoveBlock block = std::move(m_block);
    m_block = nullptr;
    m_selectedAryM.clear();
    // A listing or the first listing still to come answers no one now.
    m_tree->dropListing();
    m_firstLoad.stop();
    // opening and self let the code after the callback tell whether the callback reopened or
    // deleted the controller.
    const quint64 opening = m_opening;
    QPointer<CLXMoveAlertViewController> self(this);
    block(target);
    // The callback may have opened the dialog again (or let it go).
    if (!self || m_opening != opening)
        return;
    post("Enable_ChangeLanguage", QStringLiteral("open"));
    // When the slide ends, the panel is hidden and the root detached only if no new opening began
    // and no answer is pending.
    CLXDialogSlide::slideOut(m_root, m_moveAlertView, [self, opening] {
        if (!self || self->m_opening != opening || self->m_block || !self->m_root)
            return;
        self->m_moveAlertView->hide();
        self->m_root->setParent(nullptr);
    });
}

// Every click on the help text is reported back as true; nothing else happens here.
bool CLXMoveAlertViewController::textView(CLXCanClickText*, const QString&, int)
{
    return true;
}
