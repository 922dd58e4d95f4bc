// The window's share of the project header: indexed accessors stay within
// their arrays, and the result folder always ends in a delimiter.
#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"

#include <gtest/gtest.h>

namespace document_state_test {

using namespace rz;

TEST(DocumentState, IndexedHeaderValuesStayInRange)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    // The numbers 1 to 4 are valid. The others lie just outside at either end: setting them does
    // nothing and reading them gives 0.
    for (int i : {-1, 0, 1, 4, 5}) {
        doc.SetKCHG(i, 10 + i);
        doc.SetMULT(i, 20 + i);
        const bool inside = i >= 1 && i <= 4;
        EXPECT_EQ(doc.GetKCHG(i), inside ? 10 + i : 0) << i;
        EXPECT_EQ(doc.GetMULT(i), inside ? 20 + i : 0) << i;
    }
    // The accessor counts from 1 and the array from 0, so number 4 is stored at index 3.
    EXPECT_EQ(doc.Header.KCHG[3], 14);
    // Groups count from 0, unlike the values above, so 0 and 255 are both inside.
    for (int g : {-1, 0, 255, 256}) {
        doc.SetStatGroupValue(g, 1.5 + g);
        EXPECT_EQ(doc.GetStatGroupValue(g), g >= 0 && g <= 255 ? 1.5 + g : 0) << g;
    }
    doc.SetTmax(0.25);
    doc.SetINITUM(1);
    EXPECT_EQ(doc.Header.Tmax, 0.25);
    EXPECT_EQ(doc.Header.INITUM, 1);
}

TEST(DocumentState, ResultFolder)
{
    ScriptedUiServices ui;
    // An empty folder becomes that of the project file or the one passed in, as the flag says. A
    // folder already set is kept, and gets a delimiter only if it has none.
    const struct { const char* before; bool resInPrj; const char* after; } table[] = {
        {"", true, "/data/cases/"}, {"", false, "/decks/"}, {"/kept", true, "/kept/"}, {"/kept/", false, "/kept/"}};
    for (const auto& row : table) {
        CircuitDocument doc(ui);
        doc.FileName = "/data/cases/a.qcp";
        doc.Settings.ResultDir = row.before;
        doc.InitResultFolder(row.resInPrj, "/decks");
        EXPECT_EQ(doc.Settings.ResultDir, row.after) << row.before;
    }
}

}  // namespace document_state_test
