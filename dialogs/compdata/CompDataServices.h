#pragma once
// The windows the component data dialogs hand work to: the shared chart
// window, the help viewer, the support-definitions editor and the modal text
// editor. The program passes those it has; a missing one leaves its buttons
// disabled.
#include <QByteArray>
#include <QString>

#include <vector>

namespace rz {

class TRorazodComp;

struct ChartPoint {
    double X = 0, Y = 0;
    bool operator==(const ChartPoint&) const = default;
};

// A shape drawn over the chart.
struct ChartShape {
    enum class Kind { Polyline, Polygon, Arrow, Ellipse };
    enum class Style { Line, Dots, Both };
    enum class Pen { Solid, Dash, Dot, DashDot };
    Kind kind = Kind::Polyline;
    QString Legend;
    Style style = Style::Line;
    Pen pen = Pen::Solid;
    unsigned Colour = 0;  // 0xRRGGBB
    std::vector<ChartPoint> Points;
};

// The shared chart window "View Charts".
class ChartWindow {
public:
    virtual ~ChartWindow() = default;
    virtual void Clear() = 0;
    virtual void AddShape(const ChartShape& shape) = 0;
    virtual void SetAxisTitles(const QString& bottom, const QString& left) = 0;
    // Shows the window modally; it forgets its shapes when it closes.
    virtual void ShowModal() = 0;
};

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void CompHelp(const TRorazodComp& comp) = 0;
};

// Edits the support definitions of a component; true when they changed.
class DefinitionsEditor {
public:
    virtual ~DefinitionsEditor() = default;
    virtual bool EditDefinitions(TRorazodComp& comp) = 0;
};

// The modal text editor: true on OK with the edited text and file name.
class StringEditor {
public:
    virtual ~StringEditor() = default;
    virtual bool EditStringModal(QByteArray& text, QString& fileName) = 0;
};

struct CompDataServices {
    ChartWindow* Chart = nullptr;
    HelpViewer* Help = nullptr;
    DefinitionsEditor* Definitions = nullptr;
    StringEditor* Strings = nullptr;
    // Starting folder of the export file choice.
    QString UspFileDir;
};

} // namespace rz
