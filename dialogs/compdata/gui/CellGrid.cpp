#include "dialogs/compdata/gui/CellGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace rz {

CellEditorDelegate::CellEditorDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    open_ = editor;
    return editor;
}

void CellEditorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (open_ == editor)
        open_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CellEditorDelegate::eventFilter(QObject* watched, QEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(watched);
    if (line && watched == open_) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A click on the cell being edited starts its value afresh, as a
            // click on any other cell does; a double click then works inside
            // the text as in any line edit.
            line->setFocus(Qt::MouseFocusReason);
            line->selectAll();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The cell has its text before the key moves on (the view
                // would put it there only after the key was handled).
                emit commitData(line);
                emit closeEditor(line, NoHint);
                return false;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

CellGrid::CellGrid(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent), delegate_(new CellEditorDelegate(this))
{
    setItemDelegate(delegate_);
}

void CellGrid::CommitOpenEditor()
{
    if (QWidget* editor = delegate_->OpenEditor())
        commitData(editor);
}

bool CellGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // A click on the current cell edits it now, not after the double-click
    // time the view waits for.
    if (trigger == SelectedClicked && (editTriggers() & DoubleClicked))
        trigger = DoubleClicked;
    return QTableWidget::edit(index, trigger, event);
}

void CellGrid::keyPressEvent(QKeyEvent* event)
{
    QTableWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

} // namespace rz
