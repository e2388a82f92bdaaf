#pragma once

#include <juce_core/juce_core.h>

// Keeps the input presets stored in the "inputs" folder of the program folder.
class InputSliceController
{
public:
    InputSliceController();
    virtual ~InputSliceController() = default;

    juce::File getInputsFolder() const  { return inputsFolder; }

private:
    juce::File inputsFolder;
};
