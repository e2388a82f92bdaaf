#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>

// One input preset: the slice layout of an Arena setup file, kept so a Look
// can take its content regions from a setup other than the stage's.
struct InputPreset
{
    juce::String name;      // the file name without its extension
    juce::ValueTree tree;   // the file's "input" root
};

// Writes input presets into the "inputs" folder of the program folder, reads
// them all back from there, and answers lookups by preset name. Several
// presets may share a name (files of one name in different subfolders).
class InputSliceController
{
public:
    InputSliceController();

    // Keeps its presets in the given folder instead of the program folder's.
    explicit InputSliceController (const juce::File& presetFolder);

    virtual ~InputSliceController();

    // Makes "<setup file name> ROI.xml" from an Arena setup file, replacing a
    // preset of that name. A setup that yields no slices (missing, unreadable
    // or empty) is refused, so it can never overwrite a good preset. The list
    // of presets is not changed: the caller reloads it.
    juce::Result savePreset (const juce::File& setupFile);

    // Reads every ".xml" file in the folder and below whose root is "input",
    // in the order of their full paths.
    void reloadPresets();

    juce::StringArray getPresetNames() const;

    // The first preset of that name's composition size; (0, 0) when none has it.
    std::pair<int, int> getPresetResolution (const juce::String& presetName) const;

    // The slice ids and names of every preset of that name, in list order.
    juce::Array<juce::int64> getPresetSliceIds (const juce::String& presetName) const;
    juce::StringArray getPresetSliceNames (const juce::String& presetName) const;

    // The first slice tree of that name among the presets of that name;
    // invalid when there is none.
    juce::ValueTree getPresetSlice (const juce::String& presetName, const juce::String& sliceName) const;

    juce::File getInputsFolder() const                  { return folder; }
    const juce::OwnedArray<InputPreset>& getPresets() const noexcept  { return presets; }

    // The file a preset made from this setup file is written to: the setup's
    // name as it is, with " ROI.xml"; an empty File for a name that cannot be
    // a file name here.
    juce::File getPresetFileFor (const juce::File& setupFile) const;

protected:
    juce::OwnedArray<InputPreset> presets;
    juce::File folder;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputSliceController)
};
