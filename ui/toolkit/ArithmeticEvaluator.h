#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The one expression evaluator shared by every number field: it turns typed
// arithmetic such as "1920/2" or "(100+20)*3" into a float. Built on first use
// and kept until the program exits; message thread only.
//
// Only arithmetic compiles: numbers, + - * /, signs and parentheses. Control
// structures, assignments, variables, functions, logic and comparisons are
// switched off in the parser, and texts longer than maxTextLength or holding
// any other character are refused before they reach it.
namespace ArithmeticEvaluator
{
    // The characters a number field lets the user type.
    inline constexpr const char* typeableCharacters = "-.0123456789+-*/()";

    // The longest text a number field accepts or the evaluator reads.
    inline constexpr int maxTextLength = 100;

    // The value of the text, or nothing when it does not compile or its value
    // is not a finite number ("0/0", "1/0", an overflow).
    std::optional<float> evaluate (const juce::String& text);
}
