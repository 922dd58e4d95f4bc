#pragma once
// The captured-results viewers of the MODELS and COMTRADE dialogs, without
// the chart window: the lines a model wrote into the engine's listing during
// the last run, turned into the shapes the chart window draws.
//
// Every function here is pure: it reads the captured text and the
// component's data and returns the whole plot, or throws EViewerLine for a
// line it cannot use (nothing is plotted then). No point that is not finite
// is ever returned: a point whose computation divides by zero is left out.
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace rz {

class TRorazodModel;
class TRorazodCOMTRADE;

struct ViewerPoint {
    double X = 0, Y = 0;
    bool operator==(const ViewerPoint&) const = default;
};

struct ViewerShape {
    enum class Kind { Polyline, Polygon, Arrow, Ellipse };
    enum class Pen { Solid, DashDot };
    Kind kind = Kind::Polyline;
    QString Legend;
    Pen pen = Pen::Solid;
    unsigned Colour = 0;  // 0xRRGGBB
    std::vector<ViewerPoint> Points;
};

struct ViewerPlot {
    std::vector<ViewerShape> Shapes;
    // False: the chart keeps the axis titles it had.
    bool HasTitles = false;
    QString Bottom, Left;
    // A text shown in an information box before the chart (empty: none).
    QString Info;
};

// A captured line the viewer cannot use; Line is 1-based.
class EViewerLine : public std::runtime_error {
public:
    EViewerLine(const QString& message, int line)
        : std::runtime_error(message.toStdString()), message_(message), line_(line) {}
    const QString& message() const { return message_; }
    int line() const { return line_; }

private:
    QString message_;
    int line_;
};

// The colour plotted series take in turn (0-based; the table repeats after
// its 25 colours).
unsigned SeriesColour(int index);

// The captured text as lines: line breaks of any kind; a final line break
// ends the last line rather than starting an empty one.
QStringList CapturedLines(const QString& text);
// One captured line as items: commas and blanks separate them, double
// quotes keep an item whole, an empty item between two commas counts.
QStringList CapturedItems(const QString& line);

// What the MODELS viewer reads of its component.
struct ModelViewInput {
    QString ModelText;
    QString KindKey;             // upper-case support name without folder and extension
    std::vector<double> Data;    // the numeric data values, Data[0] is data 1
    QStringList DataNames;       // their names as the dialog shows them (none: items by their places)
    bool Data1IsVariable = false;  // data 1 holds a variable or an expression
    QString Data1Text;
    QString Node1Name, Node2Name;  // deck names of nodes 1 and 2
};

ModelViewInput ModelViewInputOf(const TRorazodModel& comp);

// The tag of a model that writes its results: the text after the first
// "BEGIN WRITE @" up to the next quote, trimmed and upper-cased; empty when
// there is none.
QString ModelWriteTag(const QString& modelText);

// The plot of the captured text of a MODELS component.
ViewerPlot ModelWriteView(const ModelViewInput& in, const QString& captured);

// What the COMTRADE viewer reads of its component.
struct ComtradeViewInput {
    struct Analog {
        double a = 1, b = 0;
    };
    std::vector<Analog> Analogs;
    int DigitalCount = 0;
};

ComtradeViewInput ComtradeViewInputOf(const TRorazodCOMTRADE& comp);

// The plot of the captured text of the recorder: time from column 0 in
// seconds, each analog channel as a·x + b, each digital channel raw.
ViewerPlot ComtradeView(const ComtradeViewInput& in, const QString& captured);

// The time multiplier field: the value as the recorder writes it (0 as 1);
// a text that is no number, negative or not finite gives 1e-6.
QString TimeMultiplierText(double multiplier);
double TimeMultiplierOfText(const QString& text);

} // namespace rz
