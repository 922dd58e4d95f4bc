#pragma once
// The object dialogs of one circuit window: its forms, run modally over the
// main window, and the chart commands on the plot views. The commands of
// the window reach them through ObjectCommands.
#include "dialogs/objects/FileFormLogic.h"
#include "dialogs/objects/ObjectCommands.h"
#include "dialogs/objects/ObjectDialogs.h"
#include "process/OutsideProgram.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace rz {

class CircuitWindow;
class TSettings;
class UiServices;

class WindowObjectDialogs : public ObjectDialogs, public FileViewer, private TProgramStartHost {
public:
    struct Hooks {
        std::function<void()> SideBarToSettings;
        // The built-in text editor; until it is in the program, nothing opens.
        std::function<void(const QString&)> TextEditor;
        // The node dialog; until it is given, a node opens nothing.
        std::function<bool(TRorazodComp&, int)> EditNode;
        // Shows the optimisation window.
        std::function<void()> EditOptimization;
        // The windows of the case tools; unset, nothing opens.
        std::function<void()> MakeNodeNames;
        std::function<QStringList()> OutputNames;
        // A plot's curves were chosen anew: it shows the last run's at once.
        std::function<void()> PlotChosen;
        std::function<bool(bool&)> LocalSettings;
        std::function<void(TRorazodObjectList&)> EditOutput;
        std::function<void(double)> LineCheck;
        std::function<void(const QString&)> ShowLinePhasors;
    };

    WindowObjectDialogs(CircuitWindow& window, UiServices& ui, const TSettings& settings, QWidget* mainWindow,
                        Hooks hooks = {});
    ~WindowObjectDialogs() override;

    ObjectCommands& Commands() { return commands_; }

    bool InputConnData(TRorazodConn& conn) override;
    bool InputShapeData(TRorazodShape& shape) override;
    bool InputTextData(TRorazodText& text) override;
    bool OpenFileObject(TRorazodFile& file) override;
    bool LoadBitmap(TRorazodPict& pict) override;
    bool EditNode(TRorazodComp& comp, int nodeNo) override
    {
        return hooks_.EditNode ? hooks_.EditNode(comp, nodeNo) : false;
    }
    bool InputGroupData(CircuitDocument& doc) override;
    void EditOptimization() override
    {
        if (hooks_.EditOptimization)
            hooks_.EditOptimization();
    }
    void MakeNodeNames() override
    {
        if (hooks_.MakeNodeNames)
            hooks_.MakeNodeNames();
    }
    QStringList OutputNames() override { return hooks_.OutputNames ? hooks_.OutputNames() : QStringList(); }
    bool LocalSettings(bool& changed) override { return hooks_.LocalSettings && hooks_.LocalSettings(changed); }
    void EditOutput(TRorazodObjectList& root) override
    {
        if (hooks_.EditOutput)
            hooks_.EditOutput(root);
    }
    void LineCheck(double sysFreq) override
    {
        if (hooks_.LineCheck)
            hooks_.LineCheck(sysFreq);
    }
    void ShowLinePhasors(const QString& lisFile) override
    {
        if (hooks_.ShowLinePhasors)
            hooks_.ShowLinePhasors(lisFile);
    }
    bool OpenPlot(TRorazodPlot& plot, const QStringList& outputs) override;
    bool EditChart(TRorazodPlot& plot) override;
    void CopyChart(TRorazodPlot& plot, bool bitmap) override;
    void SideBarToSettings() override;
    void SetIconsReloaded() override;
    void EditTextFile(const QString& path) override;

    // --- FileViewer: how "View" opens its copy ---
    void StartPlotProgram(const QString& path) override;
    void EditText(const QString& path) override;
    void OpenWithDesktop(const QString& path) override;

private:
    // --- TProgramStartHost ---
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString& fileName) override;
    bool CancelRequested() override { return false; }

    CircuitWindow& window_;
    UiServices& ui_;
    const TSettings& settings_;
    QPointer<QWidget> main_;
    Hooks hooks_;
    TOutsideProgram outside_;
    ObjectCommands commands_;
};

} // namespace rz
