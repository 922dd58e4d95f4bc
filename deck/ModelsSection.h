#pragma once
// The MODELS section of a deck: every model the circuit uses (MODELS,
// type-94, writer and COMTRADE components, phasor probes through the library
// models WRITEPROBEV and WRITEPROBEI, foreign line models), each model text
// written once, the network quantities several uses read declared once as
// numbered "MMnnnn" inputs, and one USE block per use. The phasor probes
// learn the index of their use here; the listing reader finds their phasors
// by it.
#include "deck/CardStream.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rz {

class TRorazodComp;
class TZodFile;

// One node entry of a use.
struct TModelNode {
    int32_t nNum = 0;    // number of the shared input, 0 = none yet
    QString nName;       // deck name of the network quantity, at most 6 characters
    QString niName;      // name inside the model, at most 12 characters
    uint8_t nKind = 0;   // 0 output, 1 i, 2 v, 3 switch, 4 mach, 5 tacs, 6 imssv, 7 imssi, 8 direct name, 9 zod, 10 pl4
    uint8_t nFirst = 0;  // this entry declares its shared input
};

// One model use of the section. Node entries and data lines are numbered
// from 1; reads beyond the counts give 0 or an empty text.
class TModelZod {
public:
    TModelZod(TRorazodComp* cmp, int numData, int numNodes);

    int NumNodes() const { return int(node_.size()); }
    int NumData() const { return int(data_.size()); }
    void SetNumNodes(int n);

    QString GetDataStr(int i) const;
    void SetDataStr(int i, const QString& v);

    int32_t GetnNum(int i) const;
    uint8_t GetnFirst(int i) const;
    uint8_t GetnKind(int i) const;
    QString GetnName(int i) const;
    QString GetniName(int i) const;
    // Indexes outside 1 .. NumNodes() change nothing.
    void SetnNum(int i, int32_t v);
    void SetnFirst(int i, uint8_t v);
    void SetnKind(int i, uint8_t v);
    void SetnName(int i, const QString& v);   // keeps 6 characters
    void SetniName(int i, const QString& v);  // keeps 12 characters

    TRorazodComp* Cmp = nullptr;  // not owned
    bool Duplicate = false;       // an earlier use has the same model name
    bool IsProtected = false;
    bool OutputPresent = false;
    bool InputPresent = false;
    bool MultiPhase = false;      // built from a probe
    uint8_t Kind = 0;
    QByteArray ModelStr;          // 8-bit model text
    QByteArray RecordStr;         // 8-bit, one recorded variable a line
    QString ModelName;            // upper case
    QString UseAsStr;

private:
    TModelNode* node(int i);
    const TModelNode* node(int i) const;

    std::vector<TModelNode> node_;
    std::vector<QString> data_;
};

using TModelUses = std::vector<std::unique_ptr<TModelZod>>;

// What the section reads beyond the circuit and the deck writer.
struct TModelsSources {
    // The program setting "ULM Foreign Model".
    bool ULMFMAvail = false;
    // The help text (rich text) of a member of the component library; false
    // when the library lacks it. Unset: the program's library archive.
    std::function<bool(const QString& member, QByteArray& help)> LibraryHelp;
    // For a line/cable component: true when its section is fitted as a ULM
    // model, with isTemplate set for a section that only lends its data.
    // Unset: no component is such a line.
    std::function<bool(const TRorazodComp& c, bool& isTemplate)> UlmLineCable;
};

// The uses of the circuit of z in the order of the deck's component walk;
// numbers the phasor probes and, with ULMFMAvail, writes the ULM list file
// of run z.KNT into the result folder.
TModelUses WriteProbeModels(TZodFile& z, const TModelsSources& sources);

// The whole section, "/MODELS" to "ENDMODELS", into f. Throws EDeckError
// on a failed write.
bool WriteModels(TZodFile& z, TCardStream& f, const TModelsSources& sources);

// The sources of the program (its settings and library archive), as the
// frame's default writer uses them.
TModelsSources ProgramModelsSources(const TZodFile& z);

} // namespace rz
