// Model texts: compiled as a plain and as a type-94 element, then every
// message placed at its line and column and the tree listed; a text that
// compiles is run for a few steps. No library is ever loaded: the owner
// names no folder for FOREIGN calls.
//
// Compiling ends in messages or, for the fatal ones, EParserError; anything
// else thrown out of it is a finding. A run may end in a run-time error (the
// step answers false) or in EModelsFault, as a run of the solver does; a
// stop request after a few polls keeps each step short.
#include "solver/models/ModelStepper.h"
#include "solver/models/ModelsParser.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool type94 : {false, true}) {
        rz::models::TPlainModelOwner owner;
        owner.Type94 = type94;
        owner.Phases = 3;
        owner.Kind94 = 2;
        owner.Data = {1.5, -2, 1e3};
        owner.StepFields.SampleDt = 1e-6;
        rz::models::TModelsParser parser(owner, text);
        bool stopped = false;
        try {
            parser.Compile(1e-6, 1e-3);
        } catch (const rz::models::EParserError&) {
            stopped = true;
        }
        for (int i = 0; i < parser.Errors.Count(); ++i)
            (void)parser.Errors.Objects(i).PosToLineCol(parser.Text);
        std::string tree;
        for (int i = 0; i < parser.Statements.Count(); ++i)
            if (const rz::models::TParserNode* n = parser.Statements.Items(i))
                n->Dump(tree, 0);
        if (stopped || parser.Errors.Count() > 0)
            continue;
        int polls = 0;
        owner.Stop = [&polls] { return ++polls > 8; };
        rz::models::TModelStepper stepper(parser);
        try {
            for (int k = 0; k < 3; ++k) {
                polls = 0;
                if (!stepper.Step(k * 1e-6, {0.5, -1, 2}))
                    break;
            }
        } catch (const rz::models::EModelsFault&) {
        }
        owner.LogLines.clear();
    }
    return 0;
}
