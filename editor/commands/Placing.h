#pragma once
// New objects entering a circuit: components placed from support files (the
// library, disk, MODELS files and punch files), pictures, plots and attached
// files placed at the placement point, and connections, 3-phase lines and
// shapes made between two drawn points. Every new object goes to the active
// level with one undo entry and marks the circuit modified.
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>

namespace rz {

class CircuitDocument;
class ObjectCanvas;
class TRorazodConn;
class TRorazodObject;
class TTemplate;

// What a punch-file conversion reports.
struct PunchResult {
    int Phases = 0;
    double Length = 0;
    bool IsLine = false;
    int TypeNo = 0;
    // The converter's name of the model type.
    QString TypeName;
    // The library file written, when the user chose another name.
    QString LibFile = {};
};

// What placing needs of its window and of modules outside the editor. The
// defaults are those of a window without them: no dialog, no chooser, no
// converters, nothing moves the pointer.
class PlacingHost {
public:
    virtual ~PlacingHost() = default;
    // A surface for the hit test that finds what a new wire's ends touch.
    virtual ObjectCanvas& Measure() = 0;
    virtual int NodeSizePct() const { return 100; }
    // The pointer goes to a circuit point (virtual units).
    virtual void MovePointer(QPoint /*v*/) {}
    virtual void RefreshMap() {}
    // The connection dialog on a new wire whose ends disagree; `phases` is
    // the larger phase count of its two ends.
    virtual bool EditConnection(TRorazodConn& /*conn*/, int /*phases*/) { return false; }
    // The picture a new picture object starts with.
    virtual QImage PictureImage() const;

    // Services of modules that are not part of the program yet; while one is
    // unset the commands that need it do nothing.
    // The standard-library chooser: true with a support-file name.
    std::function<bool(QString& name)> SelectStandardSupport;
    // Nodes and data of a support template from MODELS text.
    std::function<bool(const QString& text, TTemplate& t)> ModStrToSup;
    // A punch file into a library include file.
    std::function<bool(const QString& pchFile, const QString& libFile, PunchResult& result)> PunchToLibrary;
};

// The settings placing reads.
struct PlacingSettings {
    QString UspFileDir;   // ends with a path delimiter
    QString ModFileDir;
    bool NoDataWarning = true;
};

// The size a new plot's chart is made with.
inline constexpr int kNewChartWidth = 400;
inline constexpr int kNewChartHeight = 250;

class Placing {
public:
    Placing(CircuitDocument& doc, PlacingHost& host, PlacingSettings settings)
        : doc_(doc), host_(host), settings_(std::move(settings))
    {
    }
    PlacingSettings& Settings() { return settings_; }

    // --- drawn objects; true when an object was made ---
    // True when the new wire's ends disagree in a way the user settles in
    // its dialog. The wire is in the circuit and recorded already; the
    // question waits for AskPendingConnection, which the window calls once
    // the mouse event that ended the drawing is over: a modal dialog inside
    // the mouse handling would run while the canvas still holds the input.
    bool AddConnection(QPoint start, QPoint end, int phases);
    // Settles the wire's phase count, colour and phase offset from what its
    // ends touch; true when the user is to be asked, with the larger phase
    // count of the two ends in `askPhases`.
    bool MatchConnectionPhases(TRorazodConn& conn, int* askPhases = nullptr);
    // The dialog of the wire AddConnection left to settle, when it is still
    // in the level being edited; false when there was nothing to ask.
    bool AskPendingConnection();
    bool ConnectionPending() const { return pendingWire_ != nullptr; }
    bool AddLine3(QPoint start, QPoint end, double length);
    // Shape kinds 0 line, 2 rectangle, 3 ellipse, 4 arrow.
    bool AddShape(int kind, QPoint start, QPoint end);

    // --- placed objects ---
    void AddComponentFromFile(const QString& supFile, const QString& extraName, bool standard);
    void AddComponentFromTemplate(const QString& supFile, const QString& extraName, bool standard,
                                  const TTemplate* t);
    // A selection-menu item: "popC_RLC" places the library's RLC.SUP.
    void AddComponentFromMenu(const QString& itemName);
    void AddStandardComponent();
    void OpenComponentFile();
    void OpenModelFile();
    void OpenPunchFile();
    void AddPicture();
    void AddPlot();
    void AddFileObject(const QString& fileName);

private:
    // Appends, selects, records and marks modified; the pointer goes to `pointer`.
    void placed(TRorazodObject* obj, int undoKind, QPoint pointer);

    CircuitDocument& doc_;
    PlacingHost& host_;
    PlacingSettings settings_;
    TRorazodConn* pendingWire_ = nullptr;
    int pendingPhases_ = 0;
};

} // namespace rz
