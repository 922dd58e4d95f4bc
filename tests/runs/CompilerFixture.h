#pragma once
// Circuits for the compiler tests: components placed by the absolute
// positions of their terminals, wires, groups, and a document with scripted
// answers that the compiler asks through.
#include "runs/Compile.h"

#include "services/ScriptedUiServices.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>

namespace rz::test {

struct Term {
    QPoint at;
    int phases = 1;
    const char* name = nullptr;  // user name
    bool ground = false;
    uint16_t inherited = 0;
    bool internal = false;
    uint8_t phaseIndex = 0;
};

class CompileCircuit {
public:
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    TCompiler compiler{doc};
    int counter = 0;

    TRorazodObjectList& top() { return doc.RootList; }

    // A component of `kind` turned by `angle` whose terminals sit at the
    // given circuit positions.
    template <class T = TRorazodComp>
    T* comp(int kind, std::initializer_list<Term> terms, TRorazodObjectList* list = nullptr, int angle = 0)
    {
        list = list ? list : &top();
        T* c;
        if constexpr (std::is_same_v<T, TRorazodComp>)
            c = new T(ObjClass::Comp, list);
        else
            c = new T(list);
        c->Kind = uint8_t(kind);
        list->AddObject(c);
        place(*c, terms, angle);
        return c;
    }

    TRorazodGroup* group(std::initializer_list<Term> terms, TRorazodObjectList* list = nullptr)
    {
        list = list ? list : &top();
        auto* g = new TRorazodGroup(list);
        list->AddObject(g);
        place(*g, terms, 0);
        return g;
    }

    TRorazodConn* wire(QPoint a, QPoint b, int phases = 1, int offs = 0, TRorazodObjectList* list = nullptr)
    {
        list = list ? list : &top();
        auto* w = new TRorazodConn(list);
        w->End1 = a;
        w->End2 = b;
        w->NumPhases = uint8_t(phases);
        w->PhaseOffs = uint8_t(offs);
        list->AddObject(w);
        return w;
    }

    bool compile() { return compiler.CompileCircuit(top(), counter, true, counter); }

    // Deck name of phase `phase` of terminal n, without padding.
    static QString deck(const TRorazodComp* c, int n, int phase = 1) { return c->GetNodeName(n, phase, false); }

    static void setData1(TRorazodComp& c, double v)
    {
        c.SetDataCount(1);
        c.SetDataValue(1, v);
    }

private:
    static void place(TRorazodComp& c, std::initializer_list<Term> terms, int angle)
    {
        c.Angle = uint16_t(angle);
        c.SetNodeCount(int(terms.size()));
        int n = 0;
        for (const Term& t : terms) {
            TNode& node = *c.Nodes.GetItem(n++);
            // The offset that the component's turn brings to the wanted spot.
            const int x = t.at.x(), y = t.at.y();
            switch (angle) {
            case 90: node.Position = QPoint(-y, x); break;
            case 180: node.Position = QPoint(-x, -y); break;
            case 270: node.Position = QPoint(y, -x); break;
            default: node.Position = t.at; break;
            }
            node.Enabled = true;
            node.NumPhases = uint8_t(t.phases);
            node.Kind = 1;
            if (t.name) {
                node.UserNamed = true;
                node.DeckName = QString::fromLatin1(t.name);
            }
            node.Ground = t.ground ? 1 : 0;
            node.Inherited = t.inherited;
            node.Internal = t.internal;
            node.PhaseIndex = t.phaseIndex;
        }
    }
};

} // namespace rz::test
