#pragma once
// Puts a text cell into a list column: each row is drawn by a copy of the
// prototype cell given the row's text (the display role), its image (the
// decoration role, for an image cell) and its highlight. A selected row of the
// focused list draws in the dark (emphasised) background style.

#include "ui/controls/CLXCenterTextFieldCell.h"

#include <QStyledItemDelegate>

#include <memory>

class CLXTextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CLXTextCellDelegate(std::unique_ptr<CLXCenterTextFieldCell> prototype, QObject* parent = nullptr);

    // The cell every row copies; the owner sets its flags here.
    CLXCenterTextFieldCell& prototype() { return *m_prototype; }

    // The cell as it draws the row (the prototype given the row's value and state).
    std::unique_ptr<CLXCenterTextFieldCell> cellFor(const QStyleOptionViewItem& option,
                                                    const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::unique_ptr<CLXCenterTextFieldCell> m_prototype;
};
