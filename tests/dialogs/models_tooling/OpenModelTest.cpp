// The circuit window's "Open Model" on a model file without a support file.
#include "dialogs/models/ModelReader.h"

#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/commands/Placing.h"
#include "model/Objects.h"
#include "model/components/Model.h"
#include "services/ScriptedUiServices.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rz;

namespace {

// The member order is needed: each member is built from ones declared above it, doc from ui,
// painter from image, grafix from painter and placing from doc. Destruction runs the other way, so
// the painter is gone before its image.
struct OpenModelBench : PlacingHost {
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    QImage image{64, 64, QImage::Format_RGB32};
    QPainter painter{&image};
    TGrafix grafix{&painter, 64, 64};
    Placing placing{doc, *this, PlacingSettings{}};

    OpenModelBench()
    {
        // Gives the placing code its way from model text to template, with the questions going to
        // this bench's scripted ui.
        ModStrToSup = [this](const QString& text, TTemplate& t) { return ModelTemplateFromText(ui, text, t); };
    }
    ObjectCanvas& Measure() override { return grafix; }
};

} // namespace

// The file name and the answer are queued before OpenModelFile asks for them. One INPUT and one
// OUTPUT make the two nodes.
TEST(ModelsTooling, OpenModelWithoutSupportFilePlacesAComponent)
{
    QTemporaryDir dir;
    const QString mod = dir.filePath(QStringLiteral("ctl.mod"));
    QFile f(mod);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MODEL ctl -- controller\r\nINPUT u\r\nOUTPUT y\r\nDATA k {dflt: 3}\r\nEXEC\r\n  y:=k*u\r\nENDEXEC\r\nENDMODEL\r\n");
    f.close();
    OpenModelBench b;
    b.ui.queueFileName(mod);
    // No refuses only the editing; the component is still placed. The second bench below differs
    // in its answer, Cancel, and its list stays empty.
    b.ui.queueResult(ModalResult::No);
    b.placing.OpenModelFile();
    ASSERT_EQ(b.doc.ActiveList->Count(), 1);
    auto* m = dynamic_cast<TRorazodModel*>(b.doc.ActiveList->GetItem(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModelName(), QStringLiteral("ctl"));
    EXPECT_EQ(m->NodeCount(), 2);
    ASSERT_EQ(m->Data.Count(), 1);
    EXPECT_EQ(m->Data.GetItem(0)->Name, QStringLiteral("k"));
    EXPECT_TRUE(b.ui.messages().contains(QStringLiteral("Model successfully identified\nInput=1, Output=1, Data=1\nEdit file?")));

    // Cancel places nothing.
    OpenModelBench c;
    c.ui.queueFileName(mod);
    c.ui.queueResult(ModalResult::Cancel);
    c.placing.OpenModelFile();
    EXPECT_EQ(c.doc.ActiveList->Count(), 0);
}
