#pragma once
// The editing of the user's command table (up to ten outside commands with a
// name and a kind of parameter): the state of the "Edit Commands" dialog as
// plain data, so that its rules can be checked as a table of states. It works
// on the program-wide table directly: the dialog has no cancel.
#include <QString>
#include <QStringList>

namespace rz {

class TSettings;

class TCommandsEditor {
public:
    explicit TCommandsEditor(TSettings& settings) : settings_(settings) {}

    // The dialog's controls.
    QStringList List;        // the command names
    int Selected = -1;       // the selected list item, -1 for none
    QString Name, Command;   // the edits
    int Parameter = 0;       // the radio group: None, File, Current Zod, Current PL4, Current circuit
    bool NewEnabled = false, UpdateEnabled = false, DeleteEnabled = false;
    int CmdIdx = 0;          // the entry being edited

    void Init();              // on show
    void Click(int index);    // a list item
    void Update();
    void New();
    void Delete();

private:
    void showEntry(int i);
    void setButtons();
    TSettings& settings_;
};

} // namespace rz
