#pragma once

#include "ui/toolkit/BoldLabelLookAndFeel.h"
#include "ui/toolkit/NumberComponent.h"

// One inspector row editing a pair of numbers: a bold title and an x and a y
// field. When linked, a change of one number scales the other in proportion.
class PointComponent : public juce::Component
{
public:
    explicit PointComponent (const juce::String& title,
                             const juce::String& xAxisName = "x",
                             const juce::String& yAxisName = "y");
    ~PointComponent() override;

    // Called after the user changed x or y; read both with getPoint.
    std::function<void()> onChange;

    bool linked = false;

    juce::Point<float> getPoint() const;
    void setPoint (juce::Point<float> point);

    juce::Label& getTitleLabel() noexcept          { return title; }
    NumberComponent& getXComponent() noexcept      { return xField; }
    NumberComponent& getYComponent() noexcept      { return yField; }
    const juce::String& getXAxisName() const noexcept   { return xAxisName; }
    const juce::String& getYAxisName() const noexcept   { return yAxisName; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    // Follows a change of one field: the other moves with it while linked.
    void fieldChanged (NumberEditor& changed, float lastChanged, NumberEditor& other);

    juce::Label title;
    NumberComponent xField, yField;
    BoldLabelLookAndFeel titleLook;
    juce::String xAxisName, yAxisName;
    float lastX = 0.0f, lastY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointComponent)
};
