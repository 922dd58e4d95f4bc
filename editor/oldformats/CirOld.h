#pragma once
// Reading project streams of version 5.0 and older (version word 1280 and
// below) into circuit objects: the four header layouts, the sections, the
// model-text block, the additional records and the group bindings.
#include "editor/oldformats/OldRecords.h"
#include "model/ProjectHeader.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace rz {

class TRorazodObjectList;
class TRorazodObject;
class TNodeNameList;
class UiServices;

// Where the sections of an old stream lie and what its header counts.
struct OldProjectIndex {
    uint32_t ObjectPos = 0, ConnPos = 0, ModelTextPos = 0, VariablePos = 0, TextPos = 0, AdditionalPos = 0;
    uint32_t ObjectCount = 0, ConnCount = 0, TextCount = 0, ModelTextLength = 0;
    uint32_t Variables768 = 0, Additional768Size = 0, AdditionalCount = 0;
    uint16_t VariableCount = 0, IOPCVP = 0, NumSim = 0;
    int32_t TopLeftX = 0, TopLeftY = 0;
};

// One entry per object read: its group fields and the references that a
// group's data values and nodes make to its members.
struct OldObjectIndex {
    TRorazodObject* Object = nullptr;
    int GrpIndex = 0, Depth = 0, StoreIndex = 0;
    std::array<uint16_t, 4> NonlinIdx{};
    std::vector<int> DataRef, NodeRef, DataObj, NodeObj;
};

// What the stream gives besides its objects.
struct OldProjectExtras {
    TProjectHeader Header;
    QString Comment;
    QPoint TopLeft;
    bool HasVariables = false;
    bool SetNumSim = false;  // NumSim and IOPCVP come with the stream
    int NumSim = 0;
    uint16_t IOPCVP = 0;
    std::vector<std::pair<QString, QString>> Variables;
};

// Finds an archive entry by name (letter case ignored) that is not the
// first entry; false when there is none.
using OldArchiveLookup = std::function<bool(const QString& name, QByteArray& data)>;

class TCirOldIO {
public:
    explicit TCirOldIO(UiServices& ui) : ui_(ui) {}

    // Header sizes of the four layouts.
    static int HeaderSize(uint16_t version);
    // False when the stream is shorter than its header.
    static bool ReadOldHeader(const QByteArray& stream, OldProjectIndex& index, QString& comment, uint16_t version,
                              TProjectHeader& header);

    // Reads the objects of the stream into `list` (top-level objects there,
    // group members inside their groups) and the rest into `extras`.
    // Nothing is added on failure: the error has been shown and the result
    // is false. `nodeNames` (may be null) receives the user-named nodes.
    bool ReadOldProjectFromStream(const QByteArray& stream, TRorazodObjectList& list, bool newCir, bool keepNames,
                                  TNodeNameList* nodeNames, OldProjectExtras& extras,
                                  const OldArchiveLookup& archive = {});

    // Turns a version-5 record into the component (the index entry gets
    // the group fields and the references).
    void ConvertOldComponent(const ObjectRecV50& r, TRorazodComp& comp, OldObjectIndex& entry);
    // Completes a component of the layouts up to version 768 from its
    // support file (library first; MODELS components and groups from the
    // archive when it holds their support file).
    void LoadOldSupportIcon(const ObjectRecV50& r, TRorazodComp& comp, const OldArchiveLookup& archive);

private:
    UiServices& ui_;
    std::vector<OldObjectIndex> index_;
    uint16_t version_ = 0;

    std::unique_ptr<TRorazodObject> readObject(OldCursor& c, TRorazodObjectList& temp, bool keepNames,
                                               TNodeNameList* nodeNames, const OldArchiveLookup& archive);
    std::unique_ptr<TRorazodObject> readConnOrShape(OldCursor& c, TRorazodObjectList& temp);
    std::unique_ptr<TRorazodObject> readText(OldCursor& c, TRorazodObjectList& temp);
    void addOldModelTexts(const QByteArray& block, TRorazodObjectList& temp);
    void addOldAdditionalRecords(OldCursor& c, const OldProjectIndex& idx, TRorazodObjectList& temp);
    // The number of groups whose number a later group repeats.
    int checkGroupNumbers() const;
    void buildGroups(TRorazodObjectList& temp, TRorazodObjectList& list, TRorazodObjectList* parent);
    int entryOf(const TRorazodObject* obj) const;
};

} // namespace rz
