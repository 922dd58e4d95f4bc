#pragma once
// The Z/Y matrix import of a line/cable section: an XML file with root "ZY"
// holding series impedance ("Z") and shunt admittance or capacitance ("Y")
// matrices of a piece of line at a list of frequencies. The reader takes the
// whole file into a fresh TMatrixData, per kilometre, or refuses it with a
// message naming the file and the fault; it changes nothing outside its
// result, so a refused file leaves the section as it was.
#include "linecable/fitting/FitData.h"
#include "numerics/Complex.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace rz {

class TRorazodLCC;

// The phase count of the import (the import panel's "#Phases" choice).
enum class TMatrixPhaseChoice {
    FromFile,    // "From file": the file's "NumPhases"; the dialog takes it
    ModelIgnore, // "From model - ignore": the model's count, the rest unread
    ModelReduce, // "From model - reduce": the file's count, reduced to the model's
};

// A refused import; what() is the message shown to the user.
class EMatrixImportError : public std::runtime_error {
public:
    explicit EMatrixImportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// What the dialog knows when it imports.
struct TMatrixImportInput {
    TMatrixPhaseChoice Choice = TMatrixPhaseChoice::FromFile;
    int32_t ModelPhases = 3;  // the dialog's phase count
    QString LengthText;       // the length edit's text, used when "Length" is missing
};

struct TMatrixImportResult {
    TMatrixData Data;
    int32_t NumPhases = 0; // the size of the stored matrices
    ComplexFormat Format;  // from "ZFmt": the program's complex texts use it afterwards
    QByteArray ModelText;  // the file's XML text
};

// The imaginary-symbol settings a "ZFmt" sample selects: "j" when it holds
// one, else "i"; in front of the number unless the first such symbol is the
// sample's last character (or the sample is empty).
ComplexFormat ComplexFormatFromSample(const QString& sample);

// Reads the file's bytes. Throws EMatrixImportError "<fileName>: <fault>".
// A document type declaration is refused: no entity of any kind is read.
TMatrixImportResult ReadMatrixImport(const QByteArray& xml, const QString& fileName, const TMatrixImportInput& in);

// The import panel's memo: "Z @ [f1,f2,...]" with the frequencies rounded to
// whole numbers (a single 0 for none), then "Y as Capacitance" or "Y @ [...]".
QStringList MatrixMemoLines(const TMatrixData& d);

// Reads the file at `path` and, on success only, gives the component the
// imported matrices (a fresh TMatrixData swapped in) and the file's text as
// its model text, and sets `programFormat`. Returns the result's phase count
// through `numPhases`. On a refusal returns false with the message in
// `error`, everything unchanged.
bool ImportMatrixFile(TRorazodLCC& lcc, const QString& path, const TMatrixImportInput& in,
                      ComplexFormat& programFormat, int32_t& numPhases, QString& error);

} // namespace rz
