#pragma once
// The input-deck writer. So far it holds what every card writer shares: the
// data fields of components (numbers, or the names of Variables that the
// engine's parameter block resolves), that parameter block, the
// high-precision switch and temporary file names.
#include "deck/CardStream.h"

#include <QString>

#include <map>

namespace rz {

class TRorazodComp;
class TVariables;

// Settings of the project and the program that the field writers read.
struct TZodOptions {
    bool SortByCard = true;      // project header
    bool HighResolution = false; // project header
    bool SelectAvail = false;    // program-wide, not stored
    QString ResultDir;           // with a trailing '/' (or empty)
};

class TZodFile {
public:
    TZodFile(const TVariables& vars, TZodOptions options);

    // The card text of data item n of cmp: exactly w columns for numbers and
    // variables, "FERROR" without a component, blanks beyond its items.
    QString DataField(const TRorazodComp* cmp, int w, bool z, int n);
    QString DataFieldText(const TRorazodComp* cmp, int w, bool z, int n) { return DataField(cmp, w, z, n); }
    // Item n times item s (s taken as 1 below 1e-9); a variable stays a
    // variable only when no scaling applies.
    QString ScaledDataField(const TRorazodComp* cmp, int w, bool z, int s, int n);

    int CountParameterLines() const;
    // The "$PARAMETER" block; nothing when no field named a variable.
    void WriteParameters(TCardStream& f) const;
    // "$VINTAGE" before a branch-class component's cards, when its need differs
    // from the stream's state.
    void SetVintage(const TRorazodComp* cmp, TCardStream& f) const;

    bool aUseParser = false;
    // Field text -> variable text, in byte order of the field texts.
    std::map<QString, QString> ParamList;

    const TZodOptions& Options() const { return options_; }

private:
    QString numberField(const TRorazodComp* cmp, int w, bool z, double value) const;
    QStringList valueList(const QString& x) const;
    void writeVariable(TCardStream& f, int i, int& group) const;

    const TVariables& vars_;
    TZodOptions options_;
};

// A new, empty, owner-only temporary file "<prefix>…" in the system's
// temporary folder; its full name. Throws EDeckError when none can be made:
// there is no fixed fallback name, which others could predict.
QString MakeTempFileName(const QString& prefix);

} // namespace rz
