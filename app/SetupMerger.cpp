#include "app/SetupMerger.h"

#include <cmath>

namespace
{
    // The ratio of an old to a new side. A side of zero (a slice squeezed to a
    // line) gives no usable ratio, so that axis keeps its scale rather than
    // writing an infinite or NaN matrix into the document.
    float sideRatio (float oldSide, float newSide)
    {
        if (oldSide == 0.0f || newSide == 0.0f)
            return 1.0f;

        auto ratio = oldSide / newSide;
        return std::isfinite (ratio) ? ratio : 1.0f;
    }

    template <typename Value, typename Equal>
    juce::Array<Value> findRepeated (const juce::Array<Value>& values, Equal equal)
    {
        juce::Array<Value> repeated;

        for (int i = 0; i < values.size(); ++i)
            for (int j = i + 1; j < values.size(); ++j)
                if (equal (values.getReference (i), values.getReference (j)))
                {
                    repeated.add (values.getReference (i));
                    break;
                }

        return repeated;
    }

    template <typename Value, typename Equal>
    bool containsEqual (const juce::Array<Value>& values, const Value& value, Equal equal)
    {
        for (auto& v : values)
            if (equal (v, value))
                return true;

        return false;
    }
}

//==============================================================================
// Names and outlines that occur more than once among the new slices: those
// cannot tell which old slice a new one stands for.
struct SetupMerger::Repeats
{
    explicit Repeats (const juce::Array<StageScreen*>& screens)
    {
        juce::Array<juce::String> names;
        juce::Array<juce::Path> inputs, outputs;

        for (auto* screen : screens)
            for (auto* slice : screen->slices)
            {
                names.add (slice->getName());
                inputs.add (slice->getInputPath());
                outputs.add (slice->getOutputPath());
            }

        repeatedNames = findRepeated (names, [] (const juce::String& a, const juce::String& b) { return a == b; });
        repeatedInputs = findRepeated (inputs, outlinesEqual);
        repeatedOutputs = findRepeated (outputs, outlinesEqual);
    }

    bool isNameUnique (const juce::String& name) const
    {
        return ! repeatedNames.contains (name);
    }

    bool isInputUnique (const juce::Path& path) const    { return ! containsEqual (repeatedInputs, path, outlinesEqual); }
    bool isOutputUnique (const juce::Path& path) const   { return ! containsEqual (repeatedOutputs, path, outlinesEqual); }

    juce::Array<juce::String> repeatedNames;
    juce::Array<juce::Path> repeatedInputs, repeatedOutputs;
};

//==============================================================================
SetupMerger::SetupMerger (const juce::Array<StageScreen*>& currentScreens)
{
    for (auto* screen : currentScreens)
        for (auto* slice : screen->slices)
            previous.push_back (*slice);
}

int SetupMerger::applyTo (const juce::Array<StageScreen*>& newScreens, int deltaWidth, int deltaHeight) const
{
    Repeats repeats (newScreens);
    int matched = 0;

    for (auto* screen : newScreens)
        for (auto* slice : screen->slices)
            if (auto* oldSlice = findMatch (*slice, repeats))
            {
                slice->setTransform (placementOver (*oldSlice, slice->getShape(), deltaWidth, deltaHeight));
                ++matched;
            }

    return matched;
}

const ArenaSlice* SetupMerger::findMatch (const ArenaSlice& newSlice, const Repeats& repeats) const
{
    // Within a rule the last old slice that fits wins.
    auto lastFitting = [this] (auto fits) -> const ArenaSlice*
    {
        const ArenaSlice* found = nullptr;

        for (auto& oldSlice : previous)
            if (fits (oldSlice))
                found = &oldSlice;

        return found;
    };

    if (auto* byId = lastFitting ([&] (const ArenaSlice& o) { return o.getUid() == newSlice.getUid(); }))
        return byId;

    if (repeats.isNameUnique (newSlice.getName()))
        if (auto* byName = lastFitting ([&] (const ArenaSlice& o) { return o.getName() == newSlice.getName(); }))
            return byName;

    auto input = newSlice.getInputPath();

    if (repeats.isInputUnique (input))
        if (auto* byInput = lastFitting ([&] (const ArenaSlice& o) { return outlinesEqual (o.getInputPath(), input); }))
            return byInput;

    auto output = newSlice.getOutputPath();

    if (repeats.isOutputUnique (output))
        return lastFitting ([&] (const ArenaSlice& o) { return outlinesEqual (o.getOutputPath(), output); });

    return nullptr;
}

Transform SetupMerger::placementOver (const ArenaSlice& oldSlice, const juce::Path& newShape,
                                      int deltaWidth, int deltaHeight)
{
    auto oldBounds = oldSlice.getShape().getBounds();
    auto newBounds = newShape.getBounds();
    auto old = oldSlice.getTransform();

    auto scaleX = sideRatio (oldBounds.getWidth(), newBounds.getWidth());
    auto scaleY = sideRatio (oldBounds.getHeight(), newBounds.getHeight());
    auto placed = old.transform;

    // An outline of the same size keeps its placement as it is: turning it
    // upright and back would move a turned slice in its last bits at every
    // read of an unchanged setup.
    if (scaleX != 1.0f || scaleY != 1.0f)
    {
        // Take the rotation out, scale the upright placement so the new outline
        // covers the old one's box, then turn it back about the old centre.
        auto placedCentre = oldBounds.transformedBy (old.transform).getCentre();
        auto upright = old.transform.rotated (-old.rotation, placedCentre.x, placedCentre.y);

        auto uprightBox = oldBounds.transformedBy (upright);
        auto corner = uprightBox.getTopLeft();
        auto centre = uprightBox.getCentre();

        auto scaled = upright.scaled (scaleX, scaleY, corner.x, corner.y);
        placed = scaled.rotated (old.rotation, centre.x, centre.y);
    }

    // Integer halves, truncated toward zero, as the stage shift always is.
    placed = placed.translated ((float) (deltaWidth / 2), (float) (deltaHeight / 2));

    return { placed, old.rotation };
}

bool SetupMerger::outlinesEqual (const juce::Path& a, const juce::Path& b)
{
    // The framework compares the fill rule and every stored number with ==,
    // so a NaN never equals anything.
    return a == b;
}
