#include "ui/toolkit/ArithmeticEvaluator.h"

// The expression library is a very large header: this is the only file that
// includes it. Features no number field needs are left out of the build.
#define exprtk_disable_string_capabilities
#define exprtk_disable_rtl_io
#define exprtk_disable_rtl_io_file
#define exprtk_disable_rtl_vecops
#define exprtk_disable_return_statement
#define exprtk_disable_break_continue
#define exprtk_disable_comments

#include <exprtk.hpp>

#include <cmath>

namespace
{
    using SymbolTable = exprtk::symbol_table<float>;
    using Expression  = exprtk::expression<float>;
    using Parser      = exprtk::parser<float>;
    using Settings    = Parser::settings_t;

    Settings arithmeticOnly()
    {
        Settings settings (Settings::default_compile_all_opts | Settings::e_disable_vardef);
        settings.disable_all_base_functions()
                .disable_all_control_structures()
                .disable_all_logic_ops()
                .disable_all_assignment_ops()
                .disable_all_inequality_ops()
                .disable_arithmetic_operation (Settings::e_arith_mod)
                .disable_arithmetic_operation (Settings::e_arith_pow);
        return settings;
    }

    struct SharedEvaluator
    {
        SharedEvaluator()
            : sharedParser (arithmeticOnly())
        {
            sharedSymbolTable.add_constants();
            sharedExpression.register_symbol_table (sharedSymbolTable);
        }

        SymbolTable sharedSymbolTable;
        Expression sharedExpression;
        Parser sharedParser;
    };

    SharedEvaluator& sharedEvaluator()
    {
        static SharedEvaluator evaluator;
        return evaluator;
    }

    // Besides what can be typed, the letter e of the scientific notation in
    // which a field shows large numbers: a shown text must evaluate to itself.
    bool onlyNumberCharacters (const juce::String& text)
    {
        return text.containsOnly (juce::String (ArithmeticEvaluator::typeableCharacters) + "e");
    }
}

std::optional<float> ArithmeticEvaluator::evaluate (const juce::String& text)
{
    if (text.length() > maxTextLength || ! onlyNumberCharacters (text))
        return std::nullopt;

    auto& shared = sharedEvaluator();

    // After a failed compile the expression still holds an earlier text of
    // some other field: it is never read then.
    if (! shared.sharedParser.compile (text.toStdString(), shared.sharedExpression))
        return std::nullopt;

    const auto value = shared.sharedExpression.value();

    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}
