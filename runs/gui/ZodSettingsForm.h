#pragma once
// The simulation settings dialog ("Zod Settings") of one circuit or of the
// defaults of new circuits: the pages Simulation, Output, Format, Switch/UM,
// Load flow and Variables over the value map of ZodSettings.
#include "runs/casetools/ZodSettings.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace rz {

class CircuitDocument;
class TSettings;
class TVariables;
class UiServices;

class TZodSettingsForm : public QDialog {
public:
    TZodSettingsForm(UiServices& ui, TSettings& settings, QWidget* parent = nullptr);

    // The Variables editor on a text: true on OK, with the new text.
    std::function<bool(TVariables& vars, const QStringList& keyWords, int& topLine, bool& changed)> EditVariables;

    // A circuit's settings; modified tells whether anything changed.
    bool LocalSettings(CircuitDocument& doc, bool& modified, int& varTopLine);
    // The defaults of new circuits.
    bool GlobalSettings(bool& modified);

    // The controls by name ("eDeltaT", "sSyst", "sMORE_KCHG1" ...).
    QWidget* control(const QString& name) const { return controls_.value(name); }
    QTabWidget* pages() const { return pages_; }
    QPlainTextEdit* ScriptMemo = nullptr;
    QLineEdit *PSimEdit = nullptr, *PIOPCVP = nullptr;
    // The values as the controls stand.
    TSettingsValues Values() const;
    void SetValues(const TSettingsValues& v);
    void ApplyVisibility();
    // OK as its button: stores when the Variables check passes.
    void OkBtnClick();

private:
    bool run(TProjectHeader& h, TVariables& vars, CircuitDocument* doc, bool& modified, int* topLine);
    bool variablesCheck();
    void changed(const QString& control);

    UiServices& ui_;
    TSettings& settings_;
    QTabWidget* pages_;
    QMap<QString, QWidget*> controls_;
    QMap<QString, QWidget*> labels_;
    TVariables* vars_ = nullptr;
    CircuitDocument* doc_ = nullptr;
    QStringList keyWords_;
    bool modified_ = false;
    bool filling_ = false;
    int lastPage_ = 0;
    int varTopLine_ = 0;
};

// The circuit's settings in the dialog; true on OK.
// varTopLine: the circuit's remembered first line of the Variables editor.
bool EditLocalSettings(UiServices& ui, TSettings& settings, CircuitDocument& doc, bool& modified, QWidget* owner,
                       const std::function<bool(TVariables&, const QStringList&, int&, bool&)>& editVariables,
                       int& varTopLine);
// The defaults in the dialog; true on OK.
bool EditGlobalSettings(UiServices& ui, TSettings& settings, QWidget* owner,
                        const std::function<bool(TVariables&, const QStringList&, int&, bool&)>& editVariables);

} // namespace rz
