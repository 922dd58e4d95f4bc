#pragma once
// A circuit component: one engine element drawn as an icon with terminals,
// carrying data values, an optional nonlinear characteristic and free texts.
// It is made from a support file; every kind-specific class derives from it.
#include "model/Basics.h"
#include "model/Icon.h"
#include "model/Objects.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rz {

class TTemplate;
struct SUPData;
struct SUPNode;
class TNodeNameList;

struct TStatTab {
    std::array<uint8_t, 4> Bytes{};
    bool IsSet() const { return Bytes[0] != 0 || Bytes[1] != 0; }
    bool operator==(const TStatTab&) const = default;
};

class TRorazodComp : public TRorazodObject {
public:
    explicit TRorazodComp(TRorazodCustomList* ownerList) : TRorazodComp(ObjClass::Comp, ownerList) {}
    TRorazodComp(ObjClass cls, TRorazodCustomList* ownerList);
    ~TRorazodComp() override;

    TRorazodComp* AsComp() final { return this; }
    const TRorazodComp* AsComp() const final { return this; }

    // A large circuit holds tens of thousands of components: the texts
    // nearly all of them leave empty cost a pointer each, the flags are bits
    // and the small fields share one word.
    TRorazodImage Image;
    TNonlin Nonlin;
    TNodeList Nodes;
    TDataList Data;
    TVarRefList VarRefs;
    TSharedText SupportName;
    QString Id;
    TSparse<std::vector<TStatTab>> StatTab;
    TSparse<QString> Comment;  // at most 78 characters
    TSparse<QByteArray> DataString;
    TSparse<QByteArray> Password;
    TSparse<QString> Help;
    // The library member a user's copy came from (bare, upper case), as its
    // support file names it; empty for a member under its own name.
    TSparse<QString> Origin;
    int32_t Order = 0;
    int32_t AuxNumber = 0;
    QPoint Pos;
    uint16_t Angle = 0;
    uint8_t Kind = 0;
    uint8_t Spare = 0;
    uint8_t Output = 0;
    uint8_t NumPhases = 1;
    bool Standard : 1 = false;
    bool Unopened : 1 = false;
    bool Protected : 1 = false;
    bool Visited : 1 = false;
    bool Nonlinear : 1 = false;
    bool FlipLR : 1 = false;
    bool HighPrecision : 1 = false;
    bool HighRes : 1 = false;
    bool OutputEnable : 1 = false;
    bool MultiPhase : 1 = false;
    bool SinglePhaseIcon : 1 = false;
    bool NeedsUpdate : 1 = false;

    // --- operations every component class may answer in its own way ---
    virtual bool EditData();
    virtual void LoadSupport(const QString& supName, QPoint pos, bool withHelp, bool fromLibrary);
    virtual void ApplyTemplate(const TTemplate& t, bool reset, bool withHelp, bool withData, bool keepMatching);
    virtual void DrawNodes(ObjectCanvas& g, int which, int mode, int nodeSize);
    virtual QPoint GetNodePos(int nodeNo) const;
    // Icons that follow the data redraw themselves from the data and the
    // project header of the component's own circuit.
    virtual void UpdateIcon() {}
    virtual void UpgradeData() {}
    virtual bool UsesVariables(bool changedOnly) const;
    virtual void UpdateVarRefs(int count);
    virtual bool PrepareRun(const QString& /*folder*/, int /*runNumber*/, bool /*force*/, bool /*messages*/) { return true; }

    // --- TRorazodObject ---
    void Draw(ObjectCanvas& g, int nodeSize, int mode) override;
    void Assign(const TRorazodObject& source, bool deep = false) override;
    void MoveBy(QPoint delta, bool snap) override;
    void MoveHandle(QPoint newPt, QPoint oldPt, int handle) override;
    void SnapToGrid() override;
    Rect GetBounds() const override;
    QPoint GetPosition() const override { return Pos; }
    Rect GetLabelRect(ObjectCanvas& g, int index) const override;
    void MoveLabel(QPoint delta, int index, bool snap) override;
    int HitTest(ObjectCanvas& g, QPoint p, int& part, int size) override;
    bool HitLabel(ObjectCanvas& g, QPoint p, int& index) override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;
    // Another component with a byte-identical component record; the fields a
    // class appends to the record are compared by that class.
    bool SameAs(const TRorazodObject& other) const override;

    // --- nodes (1-based) ---
    int NodeCount() const { return Nodes.Count(); }
    void SetNodeCount(int n) { Nodes.Resize(n); }
    TNode* GetNode(int n) const;
    int GetNodeNumPhases(int n) const;
    int GetNodePhaseIndex(int n) const;
    bool IsNodeReferenced(int n) const;
    bool IsNodeUserNamed(int n) const;
    QString GetNodeRawName(int n) const;
    QString GetNodeName(int n, int phase, bool pad) const;
    QString GetNodePhaseText(int n) const;
    int TerminalCount() const;
    void ClearAutoNodeNames();
    void SetNodeFromSupport(int n, const SUPNode& def, bool placeLabel);

    // --- data items (1-based) ---
    int DataCount() const { return Data.Count(); }
    void SetDataCount(int n) { Data.Resize(n); }
    TData* GetData(int n) const;
    double GetDataValue(int n) const;
    QString GetDataText(int n) const;
    // Throws ERangeError outside the item's limits; nothing is stored then.
    void SetDataValue(int n, double x);
    // Throws ERangeError, ENotNamable or EInvalidVariable; nothing is stored then.
    void SetDataText(int n, const QString& text);
    void SetDataTextQuiet(int n, const QString& text);
    // SetDataText with the user dialogue; false when the user gave up. A
    // word that becomes a new Variable is told to the user, naming `field`
    // (the item's name when empty) and the value the Variable starts with.
    bool TrySetDataText(const QString& text, int n, const QString& field = QString());
    bool TextToValue(const QString& text, TValue& value, const QString& field = QString());
    bool TextToValueEx(const QString& text, TValue& value, QString& newText, const QString& field = QString());
    void SetDataFromSupport(int n, const SUPData& def, bool setValue);
    void SetDataDefinition(bool skip, int n, const SUPData& def);
    void SetDataVarAllowed(int n, bool allowed, double x);
    bool IsDataVariable(int n) const;
    bool IsDataNumber(int n) const;
    bool IsDataNonZero(int n) const;
    bool IsDataEqual(int n, double x) const;
    int DataIndexByName(const QString& name) const;

    // --- other ---
    bool IsProtected() const;
    bool HasInheritance() const;
    void ClearInheritance();
    int StatTabCount() const { return int(StatTab.get().size()); }
    TStatTab GetStatTab(int i) const;  // 0-based
    void SetStatTab(int i, const TStatTab& e);
    void SetStatTabCount(int n)
    {
        if (n > 0)
            StatTab.edit().resize(size_t(n));
        else
            StatTab.clear();
    }
    bool HasStatTab() const;
    void AddVarRefNames(QStringList& list) const;
    // Brings old kind and class combinations to their current form after
    // reading. Returns the component that replaces this one when its class
    // changes (with every field moved over), else null.
    std::unique_ptr<TRorazodComp> FixupAfterLoad(TNodeNameList* nodeNames);
    void DrawNodeNames(ObjectCanvas& g, int mode);
    void DrawNodeSymbol(ObjectCanvas& g, QPoint p, int mode, int direction);
    // Support name upper case without folder and extension.
    static QString BareSupportName(const QString& supName);
    // The library member whose cards and model the component takes: the
    // member a user's copy came from, else its own bare support name. A
    // copy of older files that names no origin is taken by its kind where
    // the kind has one layout (the general saturable transformer).
    QString MemberName() const;

protected:
    // The component records without the fields classes append.
    bool SameCompRecordAs(const TRorazodComp& other) const;
    // Draws the icon holder at Pos with the window's icon options.
    virtual void DrawIcon(ObjectCanvas& g, int mode);

protected:
    // The component's own support file from the library, read quietly; null
    // when it cannot be read. Its callers redraw an icon from it, and a
    // component whose support file is not at hand keeps the icon and nodes
    // its circuit stored: nothing the user must hear of.
    std::unique_ptr<TTemplate> LoadOwnTemplate() const;

private:
    double groupDataValue(int n) const;
    QPoint nodeOffset(const TNode& node) const;
    UiServices* ui() const;
};

} // namespace rz
