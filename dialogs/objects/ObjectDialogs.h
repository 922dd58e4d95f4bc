#pragma once
// The dialogs and windows the object commands open. The forms implement
// them; until a dialog of another family is in the program, its entry
// answers as a cancelled dialog.
#include <QString>
#include <QStringList>

namespace rz {

class CircuitDocument;
class TRorazodComp;
class TRorazodConn;
class TRorazodFile;
class TRorazodObjectList;
class TRorazodPict;
class TRorazodPlot;
class TRorazodShape;
class TRorazodText;

class ObjectDialogs {
public:
    virtual ~ObjectDialogs() = default;

    // --- the dialogs of the objects: true when confirmed ---
    virtual bool InputConnData(TRorazodConn& /*conn*/) { return false; }
    virtual bool InputShapeData(TRorazodShape& /*shape*/) { return false; }
    virtual bool InputTextData(TRorazodText& /*text*/) { return false; }
    virtual bool OpenFileObject(TRorazodFile& /*file*/) { return false; }
    virtual bool LoadBitmap(TRorazodPict& /*pict*/) { return false; }
    virtual bool OpenPlot(TRorazodPlot& /*plot*/, const QStringList& /*outputs*/) { return false; }
    virtual bool EditNode(TRorazodComp& /*comp*/, int /*nodeNo*/) { return false; }
    // The selection data dialog on the document's selection; true when OK
    // changed something.
    virtual bool InputGroupData(CircuitDocument& /*doc*/) { return false; }

    // --- the chart of a plot ---
    // The chart editor on a plot's chart; true when the plot took an edit.
    virtual bool EditChart(TRorazodPlot& /*plot*/) { return false; }
    virtual void CopyChart(TRorazodPlot& /*plot*/, bool /*bitmap*/) {}

    // --- what the circuit window around the document does ---
    // The side bar's values reach the circuit.
    virtual void SideBarToSettings() {}
    virtual void SetIconsReloaded() {}
    // Node names made for the plot dialog, and the output names it offers.
    virtual void MakeNodeNames() {}
    virtual QStringList OutputNames() { return {}; }
    virtual void EditTextFile(const QString& /*path*/) {}

    // --- windows of the runs and studies ---
    // The simulation settings of this circuit; changed tells whether
    // anything changed.
    virtual bool LocalSettings(bool& /*changed*/) { return false; }
    virtual void EditOutput(TRorazodObjectList& /*root*/) {}
    virtual void EditOptimization() {}
    // The line check after its deck was written.
    virtual void LineCheck(double /*sysFreq*/) {}
    virtual void ShowLinePhasors(const QString& /*lisFile*/) {}
};

} // namespace rz
