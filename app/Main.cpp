#include <juce_gui_basics/juce_gui_basics.h>

class PlaceholderApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "Korvantis"; }
    const juce::String getApplicationVersion() override { return "1.5.3"; }
    void initialise (const juce::String&) override      {}
    void shutdown() override                            {}
};

START_JUCE_APPLICATION (PlaceholderApplication)
