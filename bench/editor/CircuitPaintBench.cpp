// One paint of a circuit window's viewport (1280 x 800 pixels, grid on) over
// a circuit of 2,000 components with vector icons, captions and the wires
// between neighbours, at 100 % (a part of the circuit in view) and at 28 %
// (nearly all of it).
#include "services/ScriptedUiServices.h"
#include "editor/gui/CircuitCanvas.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Icon.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Builds a regular grid of components joined by wires in an offscreen canvas, then times painting
// its viewport into an image. The grid is built, zoomed and scrolled before the timed loop, so
// only the painter's setup and the paint itself are measured. The benchmark's argument is the zoom
// in percent.
constexpr int kColumns = 50, kRows = 40, kPitch = 80;
constexpr QPoint kOrigin{3000, 3000};

QApplication& app()
{
    // QApplication keeps references to argc and argv, so they are static like the application
    // itself. The platform must be set before it is constructed.
    static int argc = 1;
    static char name[] = "bench_circuitpaint";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

void addComponent(rz::CircuitDocument& doc, QPoint pos, int n)
{
    using namespace rz;
    auto* c = new TRorazodComp(ObjClass::Comp, doc.ActiveList);
    c->Pos = pos;
    c->Caption = QStringLiteral("R%1").arg(n);
    c->CapPos = {-10, -12};
    c->SetNodeCount(2);
    // The terminals lie 20 either side of the centre; the wires in PaintViewport rely on this
    // offset.
    c->GetNode(1)->Position = {-20, 0};
    c->GetNode(2)->Position = {20, 0};
    c->Image.EditIcon().SetVectorMode(true);
    auto shape = [&](uint8_t kind, std::vector<QPoint> pts, int32_t colour, int32_t brush) {
        auto s = std::make_unique<TIconShape>();
        s->Kind = kind;
        s->Points = std::move(pts);
        s->Color = colour;
        s->BrushColor = brush;
        c->Image.EditIcon().Elements.Add(std::move(s));
    };
    shape(0, {{-20, 0}, {-10, 0}}, 0x000000, 0);
    shape(1, {{-10, -5}, {10, 5}, {0, 0}, {4, 0}}, 0x800000, 0x00FFFF);
    shape(0, {{10, 0}, {20, 0}}, 0x000000, 0);
    doc.ActiveList->AddObject(c);
}

void addWire(rz::CircuitDocument& doc, QPoint a, QPoint b)
{
    auto* w = new rz::TRorazodConn(doc.ActiveList);
    w->End1 = a;
    w->End2 = b;
    doc.ActiveList->AddObject(w);
}

void PaintViewport(benchmark::State& state)
{
    app();
    rz::ScriptedUiServices ui;
    rz::CircuitCanvas canvas(std::make_unique<rz::CircuitDocument>(ui));
    canvas.resize(1280, 800);
    canvas.show();
    canvas.setGridOn(true);
    rz::CircuitDocument& doc = canvas.document();
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kColumns; ++col) {
            const QPoint p = kOrigin + QPoint(col * kPitch, row * kPitch);
            addComponent(doc, p, row * kColumns + col + 1);
            // A wire runs from this component's right terminal to the next one's left: from x + 20
            // to x + 60 at a pitch of 80. The last column has no neighbour, so each row gets 49.
            if (col + 1 < kColumns)
                addWire(doc, p + QPoint(20, 0), p + QPoint(kPitch - 20, 0));
        }
    canvas.setZoomPercent(int(state.range(0)));
    // The target is in pixels, so it is worked out after the zoom is set; the margin of 40 keeps
    // the first component's left terminal in view.
    canvas.scrollTo(canvas.view().ToPixels(kOrigin - QPoint(40, 40)));
    QImage img(canvas.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        canvas.paintViewport(p, img.rect());
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    // Wires count too: 2,000 components and 40 * 49 = 1,960 wires were added.
    state.counters["objects"] = doc.ActiveList->Count();
}

} // namespace

BENCHMARK(PaintViewport)->Arg(100)->Arg(28)->Unit(benchmark::kMillisecond);
