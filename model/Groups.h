#pragma once
// A group: a component holding a sub-circuit of its own. Members may follow
// the group's data, nodes and characteristic; a hidden, selected or protected
// group makes its members so.
#include "model/Components.h"

#include <QString>

namespace rz {

// Separates a group's help text from its dialog page titles in the stored
// help field.
inline constexpr char kPageTextsMarker[] = "##########PageTexts";

class TRorazodGroup : public TRorazodComp {
public:
    explicit TRorazodGroup(TRorazodCustomList* ownerList);
    ~TRorazodGroup() override;
    TRorazodGroup* AsGroup() final { return this; }

    TRorazodObjectList Members;
    QString PageText;

    int MemberCount() const { return Members.Count(); }
    TRorazodObject* GetMember(int i) const { return Members.GetItem(i); }  // 0-based

    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    bool SameAs(const TRorazodObject& other) const override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    void WriteXML(QXmlStreamWriter& w) const override;
    void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report) override;

    // Help text and page titles as the stream stores them, and back.
    QString StoredHelp() const;
    void SplitStoredHelp();
};

// Makes CreateObject build groups (done when the object stream module loads).
void RegisterGroupClass();

} // namespace rz
