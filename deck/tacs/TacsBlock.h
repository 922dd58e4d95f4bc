#pragma once
// The block of one control component of the control-system section: the
// card writer of its support name. Transfer functions, sources and network
// inputs are in TacsSection.cpp, statements, signal conversions, PWM
// generators and devices in TacsStatements.cpp.
#include "deck/ComponentFields.h"

namespace rz {

class TTacsBlock : public TComponentFields {
public:
    TTacsBlock(TZodFile& z, TRorazodComp& c, TCardStream& f, bool autoPath)
        : TComponentFields(z, c), f_(f), autoPath_(autoPath)
    {
    }

    // The cards of the first entry of the dispatch chain that the support
    // name matches; nothing when none does.
    void Write();

private:
    using Row = void (TTacsBlock::*)();
    // The entries of this part of the chain matching the exact support name.
    Row transferRow(const QString& name) const;
    Row statementRow(const QString& name) const;
    Row lateRow(const QString& name) const;

    void line(const QString& card) const { f_.WriteLine(card); }
    // Exact name comparison: the chain reads the stored support name.
    // A copy of a block under the user's name is the block it came from.
    QString name() const { return Comp().Origin.get().isEmpty() ? Comp().SupportName.get() : Comp().Origin.get(); }

    bool connected(int n) const;
    bool enabled(int n) const;
    // The 8-column input field of node n, phase k.
    QString input(int n, int k = 1) const;
    // Node n when connected, else six blanks (V) or nothing (O).
    QString orBlank(int n) const { return connected(n) ? Node(n) : Blanks(6); }
    QString orNothing(int n) const { return connected(n) ? Node(n) : QString(); }
    // Item n in w columns with zero as "0.0".
    QString G(int n, int w = 10) const { return FieldZero(n, w); }
    // Registers a network quantity as input: true when its card is due.
    bool newInput(const QString& name, int kind) const;

    // TacsSection.cpp
    void transfer();
    void transfer1();
    void fixedFirstOrder(const QString& numerator, const QString& denominator);
    void integral();
    void derivative();
    void lowPass();
    void highPass();
    void fluxIntegrator();
    void dc();
    void ac();
    void pulse();
    void ramp();
    void rampStep();
    void networkInput();
    void modelsVariable();

    // TacsStatements.cpp
    void constant();
    void fortran1();
    void tfortran();
    void binary(const char* op);
    void logical(const char* op);
    void notAnd(const char* op);
    void function(const QString& fn);
    void dq0();
    void alphaBeta();
    void rms();
    void frequency();
    void phaseInputCard(int p);
    void pwm(bool extended);
    void device57();
    void device();
    // The statement rows and their operator texts.
    void andRow() { logical(" .AND. "); }
    void orRow() { logical(" .OR. "); }
    void nandRow() { notAnd(" .AND. "); }
    void norRow() { notAnd(" .OR. "); }
    void notRow();
    void gtRow() { binary(" .GT. "); }
    void geRow() { binary(" .GE. "); }
    void eqRow() { binary(" .EQ. "); }
    void neqRow() { binary(" .NE. "); }
    void multRow() { binary(" * "); }
    void divRow() { binary(" / "); }
    void diffRow() { binary(" - "); }
    void sumRow() { binary(" + "); }
    void powRow();
    void sqrRow();
    void negRow();
    void multkRow();
    void functionRow() { function(name()); }
    void randomRow();
    void pwmRow() { pwm(false); }
    void pwmExtendedRow() { pwm(true); }

    TCardStream& f_;
    bool autoPath_;
};

} // namespace rz
