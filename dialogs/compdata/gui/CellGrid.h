#pragma once
// The grid of the data dialogs, whose cells take typing at once. A click on
// a cell opens its editor straight away with the whole text selected (the
// view's own rule waits a double-click time first, and keys typed meanwhile
// went to a search that moved the current row), so what follows replaces the
// value of the cell that was clicked, however soon it comes. Typed letters
// never move to another row, and Enter puts the editor's text into its cell
// before anything reads the cells.
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <QPointer>

namespace rz {

// Keeps track of the one editor the grid has open.
class CellEditorDelegate : public QStyledItemDelegate {
public:
    explicit CellEditorDelegate(QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    QWidget* OpenEditor() const { return open_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    mutable QPointer<QWidget> open_;
};

class CellGrid : public QTableWidget {
public:
    CellGrid(int rows, int columns, QWidget* parent = nullptr);
    // What the open editor holds goes into its cell; the editor stays open.
    void CommitOpenEditor();
    // The open editor, null when none is.
    QWidget* OpenEditor() const { return delegate_->OpenEditor(); }

    using QTableWidget::edit;
    // Typed letters are for the cell, never a search that moves the row.
    void keyboardSearch(const QString&) override {}

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // Enter ends the cell's edit; it never goes on to the dialog's default
    // button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    CellEditorDelegate* delegate_;
};

} // namespace rz
