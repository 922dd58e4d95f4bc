// The MODELS editor (colouring, folding, an error mark), the model tester
// and the help viewer as a person sees them, against reviewed pictures.
// RZ_UPDATE_GOLDEN=1 writes new ones for review.
#include "dialogs/help/gui/HelpForm.h"
#include "dialogs/models/gui/ModelDebugForm.h"
#include "dialogs/models/gui/ModelEditorForm.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/GoldenFixture.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace tool_windows_golden_gui_test {

using namespace rz;

const char* const kGoldenFolder = "tests/dialogs/models_tooling/golden";

// The widget is shown and the event queue run three times, so that layout and repaint events
// posted by earlier events are handled before the grab. Converting to RGB32 drops the alpha
// channel, which leaves plain opaque pixels to compare. The widget stays shown afterwards.
QImage shot(QWidget& w)
{
    w.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ModelsToolingGolden, EditorWithColoursFoldsAndAnErrorMark)
{
    ScriptedUiServices ui;
    TModelEditorForm ed(ui);
    ed.resize(560, 330);
    ed.SetMemoBytes("MODEL lowpass -- a first-order filter\n"
                    "INPUT u {dflt:0}\nOUTPUT y\nDATA tau {dflt:1.5e-3}\nVAR y\n"
                    "INIT\n  histdef(y):=0\nENDINIT\n"
                    "EXEC\n  laplace(y/u):=(1|s0)/(1|s0+tau|s1)\n  IF y>1 THEN\n    write('high')\n  ENDIF\nENDEXEC\n"
                    "comment a note\nendcomment\nENDMODEL\n");
    // The caret on the error line, as the check leaves it.
    ed.TesterHost.RunEngine = [](const QString& file, const QString& folder, QString&) {
        // Stands in for the engine run: the listing goes into the given folder under the model
        // file's base name with ".lis". If it cannot be written, the run reports failure by
        // returning false.
        QFile lis(folder + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral(".lis"));
        if (!lis.open(QIODevice::WriteOnly))
            return false;
        lis.write("   ++ syntax error in the MODELS section ++\r\n\r\n\r\nIF Y>1 THEN\r\n");
        return true;
    };
    ed.aDebugExecute(false);
    // The text ends where line 10 ends: the error is placed on the next line.
    ASSERT_EQ(ed.ErrorMarkLine(), 11);
    // Scrolls back to the top, so the picture does not depend on where the check left the view.
    ed.ModelsMemo->setFirstVisibleLine(0);
    compareWithGolden(shot(ed), "model_editor.png", kGoldenFolder);
}

TEST(ModelsToolingGolden, TesterWithItsGrids)
{
    ScriptedUiServices ui;
    TModelDebugForm f(ui, ModelTesterHost{});
    f.resize(520, 460);
    int line = -1;
    // The timer is queued before TestModel and fires once that call runs an event loop. The
    // picture is taken while the form is still open, then reject ends the dialog so that TestModel
    // can return.
    QTimer::singleShot(0, &f, [&] {
        const QImage im = shot(f);
        f.reject();
        compareWithGolden(im, "model_tester.png", kGoldenFolder);
    });
    f.TestModel(QStringLiteral("MODEL three\nINPUT a {dflt:2}, b, c\nDATA k {dflt:4}\nOUTPUT y\nEXEC\ny:=a\nENDEXEC\nENDMODEL\n"),
                line, true);
}

TEST(ModelsToolingGolden, HelpViewer)
{
    ScriptedUiServices ui;
    THelpForm f(ui);
    f.resize(480, 260);
    f.Configure(THelpForm::Mode::Viewer, QString());
    f.SetRichText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 {\\b Resistor} with {\\i one} card per "
                  "{\\ul phase}, {\\strike none} other.\\par"
                  "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}\\fi-200\\li200 R in \\u937?\\par"
                  "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt}\\fi-200\\li200 caf\\'e9\\par}");
    compareWithGolden(shot(f), "help_viewer.png", kGoldenFolder);
}

} // namespace tool_windows_golden_gui_test
