// A refused value puts the user on its control: the page that holds it
// comes forward, an edit's text is selected, a grid's cell is the fault's
// whether the grid's headings are cells or the table's header.
#include "services/widgets/FaultFocus.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace fault_focus_gui_test {

using namespace rz;

namespace {

// A dialog of two tabs: an edit on the first, on the second a grid whose
// headings are its header and one whose headings are cells.
struct Form {
    Form()
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(tabs);
        auto* first = new QWidget;
        auto* firstLayout = new QVBoxLayout(first);
        firstLayout->addWidget(edit);
        edit->setObjectName(QStringLiteral("eFreq"));
        edit->setText(QStringLiteral("0"));
        auto* second = new QWidget;
        auto* secondLayout = new QVBoxLayout(second);
        header->setObjectName(QStringLiteral("sgHeader"));
        header->setRowCount(3);
        header->setColumnCount(4);
        header->verticalHeader()->hide();
        cells->setObjectName(QStringLiteral("sgCells"));
        cells->setRowCount(4);
        cells->setColumnCount(4);
        cells->horizontalHeader()->hide();
        cells->verticalHeader()->hide();
        secondLayout->addWidget(header);
        secondLayout->addWidget(cells);
        tabs->addTab(first, QStringLiteral("Ratings"));
        tabs->addTab(second, QStringLiteral("Tests"));
    }
    QWidget form;
    QTabWidget* tabs = new QTabWidget;
    QLineEdit* edit = new QLineEdit;
    QTableWidget* header = new QTableWidget;
    QTableWidget* cells = new QTableWidget;
};

TDataFault At(const char* control, int row, int col)
{
    return MakeDataFault(EDataFault::NotAbove, control, row, col, 0, "refused");
}

} // namespace

TEST(FaultFocus, TheUserIsPutOnTheNamedControlAndCell)
{
    Form f;
    f.form.show();
    // A grid's cell, its headings in the header: row 2 of the pairs is the
    // table's second row; the heading column is a cell.
    EXPECT_TRUE(FocusDataFault(f.form, At("sgHeader", 2, 3)));
    EXPECT_EQ(f.tabs->currentIndex(), 1);
    EXPECT_EQ(f.form.focusWidget(), f.header);
    EXPECT_EQ(f.header->currentRow(), 1);
    EXPECT_EQ(f.header->currentColumn(), 3);
    // Headings as cells: the fault's row and column as they stand.
    EXPECT_TRUE(FocusDataFault(f.form, At("sgCells", 2, 3)));
    EXPECT_EQ(f.form.focusWidget(), f.cells);
    EXPECT_EQ(f.cells->currentRow(), 2);
    EXPECT_EQ(f.cells->currentColumn(), 3);
    // An edit on the other page: the page comes back, the text selected.
    EXPECT_TRUE(FocusDataFault(f.form, At("eFreq", 0, 0)));
    EXPECT_EQ(f.tabs->currentIndex(), 0);
    EXPECT_EQ(f.form.focusWidget(), f.edit);
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("0"));
    // No such control, none named, a cell beyond the grid: nothing moves
    // that is not there.
    EXPECT_FALSE(FocusDataFault(f.form, At("eNone", 0, 0)));
    EXPECT_FALSE(FocusDataFault(f.form, At("", 0, 0)));
    EXPECT_EQ(f.form.focusWidget(), f.edit);
    EXPECT_TRUE(FocusDataFault(f.form, At("sgCells", 9, 9)));
    EXPECT_EQ(f.cells->currentRow(), 2);
}

} // namespace fault_focus_gui_test
