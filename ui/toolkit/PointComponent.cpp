/*
 * Puts two number fields beside a title. Each field's change goes to fieldChanged, which moves the
 * other field in proportion while linked. It then records both values in lastX and lastY as the
 * base for the next change and calls onChange. setPoint resets that base without reporting
 * anything.
 */
#include "ui/toolkit/PointComponent.h"

#include <cmath>

PointComponent::PointComponent (const juce::String& titleText, const juce::String& xName, const juce::String& yName)
    : xAxisName (xName), yAxisName (yName)
{
    title.setText (titleText, juce::dontSendNotification);
    title.setLookAndFeel (&titleLook);
    addAndMakeVisible (title);
    addAndMakeVisible (xField);
    addAndMakeVisible (yField);

    // lastX and lastY are read when the lambda runs, so fieldChanged gets the value from before
    // this change, while the editor already holds the new one.
    xField.editor->onValueChange = [this] { fieldChanged (*xField.editor, lastX, *yField.editor); };
    yField.editor->onValueChange = [this] { fieldChanged (*yField.editor, lastY, *xField.editor); };
}

PointComponent::~PointComponent()
{
    // Members are destroyed in reverse order, so titleLook goes before title, and the label is
    // detached from it first.
    title.setLookAndFeel (nullptr);
}

juce::Point<float> PointComponent::getPoint() const
{
    return { xField.editor->getValue(), yField.editor->getValue() };
}

void PointComponent::setPoint (juce::Point<float> point)
{
    xField.editor->setValue (point.x);
    yField.editor->setValue (point.y);
    lastX = point.x;
    lastY = point.y;
}

void PointComponent::fieldChanged (NumberEditor& changed, float lastChanged, NumberEditor& other)
{
    if (linked)
    {
        // Same factor as the changed number, or the same amount when it was 0.
        const auto ratio = lastChanged != 0.0f ? other.getValue() / lastChanged : 1.0f;
        const auto followed = other.getValue() + ratio * (changed.getValue() - lastChanged);

        // A proportion too steep for a float keeps the other number as it was.
        if (std::isfinite (followed))
            other.setValue (followed);
    }

    // Read after the linked move, so the next change measures from the values both fields show
    // now.
    lastX = xField.editor->getValue();
    lastY = yField.editor->getValue();

    if (onChange)
        onChange();
}

void PointComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto titleWidth = juce::jmin (width, 100);
    const auto rest = width - titleWidth;
    const auto half = rest / 2;
    const auto xWidth = juce::jmin (rest, half);

    title.setBounds (0, 0, titleWidth, height);
    xField.setBounds (titleWidth, 0, xWidth, height);
    yField.setBounds (titleWidth + xWidth, 0, juce::jmin (rest - xWidth, half), height);
}
