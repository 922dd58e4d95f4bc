#pragma once
// The common base of everything drawn in a circuit, the value record that may
// be a number, a Variable or an expression, and the lists that hold objects.
#include "model/CircuitContext.h"
#include "model/ObjectKinds.h"
#include "model/SharedText.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;

namespace rz {

class TVariables;
class TRorazodComp;
class TRorazodGroup;
class TRorazodObjectList;
class TNodeNameList;
class TStreamReader;
struct TReadContext;
struct XmlLoadReport;

// Errors of the circuit model; what() and message() carry the user's text.
class EModelError : public std::runtime_error {
public:
    explicit EModelError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
// A text that is neither a number, a Variable name nor an expression.
class EInvalidVariable : public EModelError {
public:
    using EModelError::EModelError;
};
// A Variable given to a value that does not accept one while the parser is off.
class ENotNamable : public EModelError {
public:
    using EModelError::EModelError;
};
// A number outside a data item's limits.
class ERangeError : public EModelError {
public:
    using EModelError::EModelError;
};
// A stored kind 2 or 3 text that is no boolean or integer.
class EValueConvertError : public EModelError {
public:
    using EModelError::EModelError;
};

// The general number format of values: at most 15 significant digits, '.'.
QString FormatValueNumber(double x);
// A single-precision number as it was given (a value's stored number, a
// limit the library holds): the fewest significant digits that give the same
// single back ("0.03", not "0.0299999993294477"; "1E30", not
// "1.00000001504747E30").
QString FormatStoredNumber(float x);
// The text of a number value read as the value reads it: false (and 0) for a
// text that is no finite number.
bool ReadValueNumber(const QString& text, double& v);

struct TValue {
    enum : uint8_t { vkNumber = 0, vkVariable = 1, vkBoolean = 2, vkInteger = 3, vkExpression = 5 };

    // Every data item and object holds one: the index and the kind share a word.
    static constexpr int32_t kMaxVarIndex = (1 << 23) - 1;
    QString Text;        // 8-bit text as the user wrote it
    float Float = 0;     // the stored default
    int32_t VarIndex : 24 = 0;  // 0: look the Variable up by its name
    uint8_t Kind = vkNumber;

    void SetFloat(double x);
    // A number value holding x.
    static TValue Number(double x)
    {
        TValue v;
        v.SetFloat(x);
        return v;
    }
    // Vars: the Variables of the circuit the value belongs to (may be null:
    // names and expressions over Variables are then not accepted).
    void SetText(const QString& text, bool allowNumber, TVariables* vars);
    // Vars as for SetText; without Variables a name reads 0 and an expression
    // is evaluated by the shared parser alone.
    double GetFloat(TVariables* vars) const;
    bool GetBool(TVariables* vars) const { return GetFloat(vars) > 0; }
    bool IsVariable() const { return Kind == vkVariable || Kind == vkExpression; }
    QString GetText() const { return Text; }
    uint8_t GetKind() const { return Kind; }
    void Assign(const TValue& o) { Kind = o.Kind; Text = o.Text; }
    // Resolves a Variable name in Comp's Variables (adding a missing one) and
    // records the reference in Comp; true when the value names a Variable.
    bool ResolveVariable(TRorazodComp& comp);
    bool operator==(const TValue&) const = default;
};

// A value that nearly every object leaves at the number 0 (the hide flag):
// that value is not held at all, any other behind one pointer.
class TZeroDefaultValue {
public:
    TZeroDefaultValue() = default;
    TZeroDefaultValue(const TZeroDefaultValue& o) { set(o.get()); }
    TZeroDefaultValue& operator=(const TZeroDefaultValue& o)
    {
        if (this != &o)
            set(o.get());
        return *this;
    }
    TZeroDefaultValue& operator=(const TValue& v)
    {
        set(v);
        return *this;
    }

    const TValue& get() const { return p_ ? *p_ : zero(); }
    // The value to change in place; call Settle() when done so that a value
    // back at the number 0 is let go.
    TValue& edit()
    {
        if (!p_)
            p_ = std::make_unique<TValue>(zero());
        return *p_;
    }
    void Settle()
    {
        if (p_ && *p_ == zero())
            p_.reset();
    }
    void set(const TValue& v)
    {
        if (v == zero())
            p_.reset();
        else if (p_)
            *p_ = v;
        else
            p_ = std::make_unique<TValue>(v);
    }
    bool operator==(const TZeroDefaultValue& o) const { return get() == o.get(); }
    // The value is the number 0.
    bool IsZero() const { return !p_; }

private:
    static const TValue& zero()
    {
        static const TValue v = TValue::Number(0);
        return v;
    }
    std::unique_ptr<TValue> p_;
};

// The geometry routines shared by the object classes.
void SnapPointToGrid(QPoint& p, int step);
QPoint RotateOffset(QPoint p, int angle);
Rect RotateRect(const Rect& r, int angle);
Rect RotateRectSize(const Rect& r, int angle);
void DrawMultilineText(const QString& text, QPoint p, ObjectCanvas& g, int mode, Rgba colour);

class TRorazodCustomList;

class TRorazodObject {
public:
    // The hit results of HitTest.
    enum : int { htMiss = 0, htObject = 1, htSpecial = 2 };

    virtual ~TRorazodObject();
    TRorazodObject(const TRorazodObject&) = delete;
    TRorazodObject& operator=(const TRorazodObject&) = delete;

    ObjClass Class() const { return class_; }

    // Large circuits hold tens of thousands of objects: the fields are
    // ordered so that the small ones share the padding of the large.
    TRorazodCustomList* OwnerList = nullptr;
    TZeroDefaultValue Hidden;
    TSharedText Caption;
    QPoint CapPos;
    TKeptBytes<16> Reserved;
    uint16_t TypeCode = 0;
    int16_t CapAngl = 0;
    uint8_t Category = 0;
    bool Selected = false;
    bool Highlighted = false;

    // The circuit this object belongs to, through its list; null for an
    // object outside any circuit.
    CircuitContext* Context() const;
    TVariables* Vars() const;
    FontSpec Font() const;

    // What a dynamic_cast to the component or group would give, without its
    // walk of the class tree: the circuit's walks ask it of every object.
    virtual TRorazodComp* AsComp() { return nullptr; }
    virtual const TRorazodComp* AsComp() const { return nullptr; }
    virtual TRorazodGroup* AsGroup() { return nullptr; }

    virtual void Draw(ObjectCanvas& /*g*/, int /*nodeSize*/, int /*mode*/) {}
    virtual void Assign(const TRorazodObject& source, bool deep = false);
    // A new object of the same exact class for the same list, assigned from this one.
    virtual std::unique_ptr<TRorazodObject> Clone() const;
    virtual void MoveBy(QPoint /*delta*/, bool /*snap*/) {}
    virtual void MoveHandle(QPoint /*newPt*/, QPoint /*oldPt*/, int /*handle*/) {}
    virtual void SnapToGrid() {}
    virtual Rect GetExtent() const { return GetBounds(); }
    virtual Rect GetBounds() const { return {}; }
    virtual int HandleCount() const { return 4; }
    virtual Rect GetHandleRect(int index) const;
    virtual QPoint GetPosition() const { return {}; }
    virtual Rect GetLabelRect(ObjectCanvas& /*g*/, int /*index*/) const { return {}; }
    virtual void MoveLabel(QPoint delta, int index, bool snap);
    virtual int HitTest(ObjectCanvas& /*g*/, QPoint /*p*/, int& part, int /*size*/) { part = 0; return htMiss; }
    virtual bool HitLabel(ObjectCanvas& /*g*/, QPoint /*p*/, int& /*index*/) { return false; }

    // The object's record in the binary object stream and its XML element;
    // the base forms write and read nothing.
    virtual void SaveToStream(QIODevice& s) const;
    virtual void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames);
    virtual void WriteXML(QXmlStreamWriter& w) const;
    // Attribute values the reader had to replace are noted in `report`.
    virtual void ReadXML(QXmlStreamReader& r, uint16_t version, XmlLoadReport& report);
    virtual bool SameAs(const TRorazodObject& other) const;
    virtual void SetSelected(bool value) { Selected = value; }

    bool IsHidden() const;
    bool HiddenOwnValue() const;
    bool IsSelected() const;
    TRorazodComp* ParentGroup() const;
    void SetHidden(bool flag);
    // The hide controls of every object dialog: the box, and the edit that
    // names a Variable.
    void HiddenToControls(bool& checked, QString& edit) const;
    void HiddenFromControls(bool checked, const QString& edit);
    void DrawCaption(ObjectCanvas& g, QPoint p, int size, Rgba colour, int mode) const;

protected:
    TRorazodObject(ObjClass cls, TRorazodCustomList* ownerList);
    // Byte-identical stream records, what SameAs compares once the classes match.
    bool SameRecordAs(const TRorazodObject& other) const;

private:
    ObjClass class_;
};

// An object whose class this module knows only by its code; it keeps its
// class so that it is written back as it was read.
class TRorazodPlainObject : public TRorazodObject {
public:
    TRorazodPlainObject(ObjClass cls, TRorazodCustomList* ownerList) : TRorazodObject(cls, ownerList) {}
};

// An object of a newer file whose type code this program does not know; it
// writes the code it was read with.
class TRorazodUnknown : public TRorazodObject {
public:
    explicit TRorazodUnknown(TRorazodCustomList* ownerList) : TRorazodObject(ObjClass::Unknown, ownerList) {}
    // It is never seen, so its caption cannot be dragged and it equals nothing.
    void MoveLabel(QPoint, int, bool) override {}
    bool SameAs(const TRorazodObject&) const override { return false; }
};

// An ordered list of objects; an owning list frees its objects when they are
// removed and when it is freed.
class TRorazodCustomList {
public:
    explicit TRorazodCustomList(bool ownsObjects) : owns_(ownsObjects) {}
    virtual ~TRorazodCustomList();
    TRorazodCustomList(const TRorazodCustomList&) = delete;
    TRorazodCustomList& operator=(const TRorazodCustomList&) = delete;

    bool OwnsObjects() const { return owns_; }
    int Count() const { return int(items_.size()); }
    TRorazodObject* GetItem(int i) const;  // 0-based; null outside
    void PutItem(int i, TRorazodObject* obj);
    // Adds; an owning list takes ownership.
    void AddObject(TRorazodObject* obj);
    void AddObject(std::unique_ptr<TRorazodObject> obj) { AddObject(obj.release()); }
    // Adds at `index` (clamped to the list), the objects from there moving up.
    void InsertObject(int index, TRorazodObject* obj);
    int IndexOf(const TRorazodObject* obj) const;
    // Removes without freeing; the caller takes over what the list owned.
    // Removals are notified like additions, so a list that marks its
    // objects can unmark them.
    TRorazodObject* ExtractObject(TRorazodObject* obj);
    // Removes every object, in list order, without freeing; each removal
    // is notified as ExtractObject does.
    std::vector<TRorazodObject*> ExtractAll();
    // Removes, freeing it when the list owns it.
    void RemoveObject(TRorazodObject* obj);
    TRorazodObject* FirstObject() const { return items_.empty() ? nullptr : items_.front(); }
    void Clear();

    virtual CircuitContext* Context() const { return nullptr; }

protected:
    virtual void Notify(TRorazodObject* /*obj*/, bool /*added*/) {}

private:
    bool owns_;
    std::vector<TRorazodObject*> items_;
};

// The owning list of one circuit or of the inside of one group.
class TRorazodObjectList : public TRorazodCustomList {
public:
    TRorazodObjectList(TRorazodObjectList* parent, bool ownsObjects, TRorazodComp* group, CircuitContext* owner);

    CircuitContext* Owner = nullptr;
    TRorazodComp* Group = nullptr;
    TRorazodObjectList* Parent = nullptr;
    // Where the view stood when the level was last left; (0, 0): never shown.
    QPoint SavedTopLeft;

    CircuitContext* Context() const override;
    QPoint GetCenter(bool allObjects) const;
    void MoveAllBy(QPoint delta);

protected:
    void Notify(TRorazodObject* obj, bool added) override;
};

} // namespace rz
