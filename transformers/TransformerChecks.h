#pragma once
// The checks the BCTRAN and hybrid transformers' data pass before a model
// is made of them, on every road: their dialogs (Run and OK), the engine's
// data case, the built-in solver and the console tools. A refusal names the
// field as the dialog labels it, the winding or winding pair, and the value,
// and carries the control's name so that the dialog can put the user on it.
#include "common/DataFault.h"
#include "transformers/TransformerRecords.h"

namespace rz::transformers {

// Control is the dialog's ("eFreq", "sgShortPos", ...); a grid's cell
// counts the pair or winding from 1.
using TTransformerFault = TDataFault;

// The first fault of a BCTRAN transformer's test data, or none: a test
// frequency, voltage or power not above 0; an autotransformer whose
// secondary voltage is not below its primary's; a short-circuit test whose
// impedance or power is not above 0 or whose losses are negative; a given
// winding resistance below 0; an open-circuit test whose current or losses
// are negative or whose losses exceed the power its current draws.
TTransformerFault CheckBctranData(const TBctranData& d);

// The same for a hybrid transformer's record, before its model is built:
// frequency, ratings, the autotransformer's voltages and, where the model
// takes them, the short-circuit tests and typical reactances.
TTransformerFault CheckXfmrRecord(const tXFMR& rec);

// The winding resistances a built hybrid model hands to the engine and the
// built-in solver, one rule for both: every value a number, each winding's
// series resistance r1 above 0 (a winding without resistance has no branch
// to stand on), and with frequency-dependent resistance the cells' r2..r5
// above 0. The compensating inductance r6 may take either sign: the fit
// makes it negative, the inductance the two cells (r2 ∥ r4, r3 ∥ r5) have
// at the rated frequency taken back, so that the winding keeps its tested
// reactance there; it lies in series with the winding's leakage, and what
// counts is the energy of the two together. With the inverse inductances A
// (order `order`, NumPhases blocks) the windings' flux linkages λ store
// ½ λᵀ(A + A·D·A)λ, D holding each winding's r6; that must not fall below
// what A alone stores. What fails, or nothing.
TDataFault XfmrResistanceFault(const tXFMR& rec, int order);

// Whether the record holds a model at all: a built leakage model is never
// all zero. A build that fails leaves none.
bool XfmrHasModel(const tXFMR& rec);

// What the engine's deck and the built-in solver read of a built model of
// matrix order `order`, checked item by item, named by its field: a model
// at all, every matrix entry a number, the inverse inductance and
// capacitance matrices symmetric and of no negative energy (for every
// connection: autotransformers and zigzags too), the winding resistances
// (XfmrResistanceFault), and the core's curves: one point of positive
// inductance or resistance, or several rising from the origin in both
// values (a loss current may stand still), a final slope and a hysteresis
// loop that do not fall, a zero-sequence path of no negative value. The
// model maker's gate asks the same before it keeps a model. Empty when sound.
TDataFault XfmrModelFault(const tXFMR& rec, int order);

} // namespace rz::transformers
