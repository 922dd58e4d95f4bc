#pragma once
// Reads the header of a MODELS model text: the declarations between the line
// that opens the model and its first executable part. No full parser of the
// language: the terminals and data of a MODELS component come from here.
#include <QString>
#include <QStringList>

#include <functional>

namespace rz {

class TTemplate;
class TRorazodComp;
class UiServices;

enum class tSection { NONE, COMMENT, INPUT, OUTPUT, DATAVAR, VARIA, FUNC, CONSTANT, MODEL };

class TModelReader {
public:
    // Appends the header lines (comments removed, tabs made blanks, trimmed,
    // empty lines left out) to list: the opening line and every declaration
    // line up to the first executable keyword or a second MODEL line.
    void ReadModHeader(const QString& modelText, QStringList& list) const;
    // The model's name from the first line ("MODEL name ...").
    QString GetModelName(const QString& modelText) const;
    // The declarations of one section: "name", "name=default", arrays as one
    // entry per element ("y[2]=3").
    void GetSectionList(const QString& modelText, tSection section, QStringList& list) const;
    // One line upper-cased, comments removed, commas and semicolons made
    // blanks, blanks collapsed; inComment carries COMMENT blocks across lines.
    QString TrimLine(const QString& line, bool& inComment) const;
    // True when the template's definitions differ from the component's.
    bool ModelHeaderModified(const TTemplate& t, const TRorazodComp& model) const;

    // Rebuilds the node and data definitions of t from the header, tells the
    // user what it found and on Yes opens the definitions editor
    // (editDefinitions, may be empty). False only on Cancel; t is changed in
    // every case, so callers pass a working copy.
    using EditDefinitionsHook = std::function<void(TTemplate& t, const QString& name)>;
    bool ModStrToSup(UiServices& ui, const QString& modelText, TTemplate& t, bool forceIcon, bool dataOnly,
                     const EditDefinitionsHook& editDefinitions = {}) const;

    // ---- inner steps, open for the tests ----
    static bool IsKeyword(const QString& keyword, QString& line, bool cut);
    static bool IsHeaderEnd(const QString& line);
    static int PosOutsideBraces(QChar separator, const QString& text);
    static void NextDeclaration(QString& line, QString& name, QString& dflt);
    static void DetectSection(QString& line, tSection& section);
    // A default text split at commas and blanks, quoted items kept whole.
    static QStringList SplitDefaults(const QString& dflt);
    // "name[1..n]" gives n and cuts name before "[1.."; else 1.
    static int ArraySize(QString& name);
};

// The support template of a model file that has no support file beside it
// (the circuit window's "Open Model"): a MODELS component's definitions from
// the text's header, with a default icon. False when the user cancelled.
bool ModelTemplateFromText(UiServices& ui, const QString& modelText, TTemplate& t);

} // namespace rz
