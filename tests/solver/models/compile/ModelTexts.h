/*
 * Compiles a model text while a TCompiled is being constructed and keeps the owner, the parser and
 * any stopping message for a test to read. The parser's messages, statement tree and variable
 * names can each be had as one string for plain comparison, and single values are looked up by
 * name.
 */
#pragma once
// Compiling model texts in tests, with a plain owner.
#include "solver/models/ModelsParser.h"

#include <memory>
#include <string>

namespace rz::models::modeltests {

struct TCompiled {
    // The parser works on this owner and writes step settings back to it, so it is declared first
    // and outlives Parser.
    TPlainModelOwner Owner;
    std::unique_ptr<TModelsParser> Parser;
    std::string Fatal;  // the message of a stopped compilation

    explicit TCompiled(const std::string& text, double dt = 1e-3, double tmax = 0.1)
    {
        Owner.StepFields.SampleDt = dt;
        Run(text, dt, tmax);
    }
    TCompiled(const std::string& text, TPlainModelOwner owner, double dt = 1e-3, double tmax = 0.1)
        : Owner(std::move(owner))
    {
        // Zero means the caller left the step open; a value already set is kept.
        if (Owner.StepFields.SampleDt == 0)
            Owner.StepFields.SampleDt = dt;
        Run(text, dt, tmax);
    }
    void Run(const std::string& text, double dt, double tmax)
    {
        Parser = std::make_unique<TModelsParser>(Owner, text);
        try {
            Parser->Compile(dt, tmax);
        } catch (const EParserError& e) {
            // Parser stays in place after a stop, so what was compiled up to then can still be
            // read.
            Fatal = e.what();
        }
    }
    // Every message, one a line, each with its line and column.
    std::string Messages() const
    {
        std::string out;
        for (int i = 0; i < Parser->Errors.Count(); ++i) {
            const auto lc = Parser->Errors.Objects(i).PosToLineCol(Parser->Text);
            out += std::to_string(lc.Line) + ":" + std::to_string(lc.Col) + " " + Parser->Errors.Strings(i) + "\n";
        }
        return out;
    }
    std::string Tree() const
    {
        std::string out;
        for (int i = 0; i < Parser->Statements.Count(); ++i)
            if (const TParserNode* n = Parser->Statements.Items(i))
                n->Dump(out, 0);
        return out;
    }
    std::string VariableNames() const
    {
        std::string out;
        for (int i = 0; i < Parser->Variables.Count; ++i)
            out += (i ? " " : "") + Parser->Variables.Names[static_cast<std::size_t>(i)];
        return out;
    }
    double Var(const std::string& name) const
    {
        int32_t i = 0;
        // -999 stands for an unknown name, so no case should expect it as a value.
        return Parser->Variables.Find(name, i) ? Parser->Variables.GetValue(i) : -999.0;
    }
    double Const(const std::string& name) const
    {
        int32_t i = 0;
        return Parser->Constants.Find(name, i) ? Parser->Constants.GetValue(i) : -999.0;
    }
};

} // namespace rz::models::modeltests
