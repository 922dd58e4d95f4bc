// Every member of the standard library in the copy a series of the built-in
// solver takes of the circuit it runs: at the top level and inside a group
// inside a group, at the library defaults and with its first item typed as
// a Variable. Each copied component holds the member's whole record, reaches
// the copy's own Variables and project header rather than the drawing's, and
// names the drawn component it was copied from. A member that joins the
// library joins the walk.
#include "LibraryRunFixture.h"

#include "model/CircuitCopy.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/decorations/File.h"
#include "model/decorations/Text.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace circuit_copy_walk_test {

using namespace rz;

namespace {

QByteArray Record(const TRorazodObject& o)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    o.SaveToStream(b);
    return bytes;
}

std::vector<TRorazodComp*> Components(const TRorazodCustomList& top)
{
    std::vector<TRorazodComp*> out;
    TCompScan scan(top);
    while (TRorazodComp* c = scan.Next())
        out.push_back(c);
    return out;
}

} // namespace

TEST(CircuitCopyWalk, EveryMemberIsCopiedWholeAndReachesTheCopysOwnData)
{
    librun::OpenLibrary();
    const std::vector<std::string> members = librun::ArchiveMembers();
    ASSERT_GT(members.size(), 250u);
    int typed = 0;
    for (const std::string& member : members) {
        for (const bool withVariable : {false, true}) {
            SCOPED_TRACE(member + (withVariable ? " typed" : " at its defaults"));
            librun::Circuit circuit;
            CircuitDocument& doc = *circuit.doc;
            doc.Vars.SetText("RX=3*KNT");
            doc.Vars.SetUseParser(true);
            doc.Vars.SetNumSim(5);
            doc.Header.SysFreq = 60;
            TRorazodComp* top = circuit.Add(member, {"A", "B", "C", "D"});
            ASSERT_NE(top, nullptr);
            if (withVariable && top->DataCount() >= 1) {
                try {
                    top->SetDataTextQuiet(1, "RX");
                    ++typed;
                } catch (const std::exception&) {
                    // An item that takes no Variable keeps its default.
                }
            }
            auto* outer = new TRorazodGroup(&doc.RootList);
            outer->Id = "G1";
            doc.RootList.AddObject(outer);
            auto* inner = new TRorazodGroup(&outer->Members);
            inner->Id = "G2";
            outer->Members.AddObject(inner);
            inner->Members.AddObject(top->Clone());
            // A file the Variables may read; and what only the drawing shows.
            auto* file = new TRorazodFile(&doc.RootList);
            file->FileName = "C:/data/values.txt";
            file->SetBytes("1 2 3\r\n");
            doc.RootList.AddObject(file);
            doc.RootList.AddObject(new TRorazodText(&doc.RootList));

            TCircuitCopy copy(doc.RootList, doc.Vars, circuit.ui);
            // The drawing changes; the copy does not.
            doc.Vars.SetText("RX=7");
            doc.Vars.SetNumSim(2);
            doc.Header.SysFreq = 50;

            const std::vector<TRorazodComp*> drawn = Components(doc.RootList);
            const std::vector<TRorazodComp*> copied = Components(copy.Root());
            ASSERT_EQ(copied.size(), drawn.size());
            EXPECT_EQ(copy.ComponentCount(), int(drawn.size()));
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                SCOPED_TRACE(drawn[i]->Id.toStdString());
                EXPECT_NE(copied[i], drawn[i]);
                EXPECT_EQ(copy.SourceOf(copied[i]), drawn[i]);
                EXPECT_EQ(copied[i]->Class(), drawn[i]->Class());
                EXPECT_TRUE(Record(*copied[i]) == Record(*drawn[i]));
                EXPECT_EQ(copied[i]->Context(), &copy);
                EXPECT_EQ(copied[i]->Vars(), &copy.Vars());
                EXPECT_EQ(copied[i]->IsHidden(), drawn[i]->IsHidden());
            }
            // What the copy reads is what the drawing held when it was taken.
            EXPECT_EQ(copy.Vars().GetText().trimmed(), "RX=3*KNT");
            EXPECT_TRUE(copy.Vars().UseParser());
            EXPECT_EQ(copy.Vars().NumSim(), 5);
            EXPECT_EQ(copy.ProjectHeader().SysFreq, 60);
            if (withVariable && copied.front()->IsDataVariable(1)) {
                ASSERT_TRUE(copy.Vars().Evaluate(2, false, -1, -1));
                EXPECT_EQ(copied.front()->GetDataValue(1), 6);
            }
            QString content;
            EXPECT_TRUE(copy.attachedFileContent("values.txt", content));
            EXPECT_EQ(content, "1 2 3\r\n");
            // Three components, a file; the text is the drawing's alone.
            EXPECT_EQ(copy.Root().Count(), 3);
        }
    }
    // The typed road was walked, not skipped.
    EXPECT_GT(typed, 200);
    librun::CloseLibrary();
}

} // namespace circuit_copy_walk_test
