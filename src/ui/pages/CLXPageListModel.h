#pragma once
// The rows of a file page: the drive rows with names made safe to show, and the
// page's part in drag and drop (a drag out carries the page's marker; a drop in is
// judged and taken by the page).

#include "ui/controls/CLXDriveListModel.h"

#include <QPointer>

class CLXBaseViewController;

class CLXPageListModel : public CLXDriveListModel {
    Q_OBJECT
public:
    explicit CLXPageListModel(CLXBaseViewController* page);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // A name as a row shows it: control characters and the marks that reorder
    // text (bidirectional overrides, embeddings, isolates) appear as \u{XXXX}, so
    // a name can neither break the line nor turn the row around.
    static QString shownName(const QString& name);
    // The type line under an item: a folder's word in the language shown now (the
    // listing stored it in the language of its day), else the item's extension.
    static QString shownExtension(const CLXDriveModel& item);

    // The type a drag out of a file page carries (Qt has no file promises).
    static QString dragOutType();

private:
    QPointer<CLXBaseViewController> m_page;
};
