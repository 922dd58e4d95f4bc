/*
 * Leads the user to the control a fault refers to. The first overload finds it by object name and
 * hands it to the second, which raises the pages around it before setting the focus and selecting
 * the text or cell.
 */
#include "services/widgets/FaultFocus.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

namespace rz {

bool FocusDataFault(QWidget& form, const TDataFault& fault)
{
    // Unnamed widgets have an empty object name, so a search for one could return an unrelated
    // child.
    if (fault.Control.empty())
        return false;
    return FocusDataFault(form, form.findChild<QWidget*>(QString::fromStdString(fault.Control)), fault);
}

bool FocusDataFault(QWidget& form, QWidget* control, const TDataFault& fault)
{
    if (!control)
        return false;
    // A control on a page not shown takes no focus: every page it sits on
    // comes forward, a tab's through its tab bar.
    for (QWidget* page = control; page && page != &form; page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (!stack)
            continue;
        // QTabWidget keeps its pages in an inner QStackedWidget, hence the look one parent further
        // up.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    } else if (auto* grid = qobject_cast<QTableWidget*>(control)) {
        // With its header shown, fault row 1 is table row 0; with headings as cells, row 1 stays
        // 1. A fault on the header itself gives -1 and leaves the current cell alone.
        const int row = fault.Row - (grid->horizontalHeader()->isHidden() ? 0 : 1);
        const int col = fault.Col - (grid->verticalHeader()->isHidden() ? 0 : 1);
        if (row >= 0 && col >= 0 && row < grid->rowCount() && col < grid->columnCount())
            grid->setCurrentCell(row, col);
    }
    return true;
}

} // namespace rz
