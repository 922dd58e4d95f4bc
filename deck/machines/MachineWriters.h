#pragma once
// The machine card families that WriteMachineCards hands a component to.
#include "deck/ComponentFields.h"

namespace rz {

// What every machine family shares: the cards of one stream, node checks.
class TMachineFields : public TComponentFields {
public:
    TMachineFields(TZodFile& z, TCardStream& out) : TComponentFields(z, *z.Cmp), out_(out) {}

    void Line(const QString& card) const { out_.WriteLine(card); }
    TCardStream& Out() const { return out_; }
    static QString Int(int v, int w = 0) { return QString::number(v).rightJustified(w); }
    // The family reads nodes 1..n; a support file with fewer stops the deck.
    void NeedNodes(int n) const;
    // Item n as a divisor: zero stops the deck naming the item.
    double Divisor(int n, const QString& what) const;
    // Items from..to, each in w columns, zero as blanks.
    QString Fields(int from, int to, int w = 10) const;

private:
    TCardStream& out_;
};

// The machine table of a universal machine of kind 36 ("UM_1" .. "UM_8").
void WriteUniversalMachineTable(TZodFile& z, TCardStream& main);
// The block of a fixed stand-alone universal machine ("SM_1MI", "IM_3AI",
// ...); false when key names none of them.
bool WriteStandAloneMachine(TZodFile& z, TCardStream& main, const QString& key);
// A controlled machine of kind 51: its table into `um`, its controls,
// network, initial and source cards into `source`, `volt` and `curr`.
void WriteControlledMachine(TZodFile& z, TCardStream& um, TCardStream& source, TCardStream& volt,
                            TCardStream& curr);

} // namespace rz
