// Model texts: compiled as a plain and as a type-94 element, then every
// message placed at its line and column and the tree listed. No library is
// ever loaded: the owner names no folder for FOREIGN calls.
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
        try {
            parser.Compile(1e-6, 1e-3);
        } catch (const rz::models::EParserError&) {
        }
        for (int i = 0; i < parser.Errors.Count(); ++i)
            (void)parser.Errors.Objects(i).PosToLineCol(parser.Text);
        std::string tree;
        for (int i = 0; i < parser.Statements.Count(); ++i)
            if (const rz::models::TParserNode* n = parser.Statements.Items(i))
                n->Dump(tree, 0);
    }
    return 0;
}
