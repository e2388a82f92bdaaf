#include "ui/stage/Transform.h"
#include "ui/stage/NumberText.h"
#include "platform/PlainDecimal.h"

#include <cmath>

namespace
{
    // Names that each of thousands of slices reads and writes, made once
    // instead of being looked up in the framework's pool for every use.
    const juce::Identifier transformId ("transform"), placementId ("t"), rotationId ("r");
}

juce::ValueTree Transform::toValueTree (const Transform& placement)
{
    auto& m = placement.transform;
    char text[6 * (maxNumberTextLength + 1)];
    auto* end = text;

    for (auto value : { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12 })
    {
        if (end != text)
            *end++ = ',';

        end = writeExactNumberText (end, value);
    }

    juce::ValueTree tree (transformId);
    tree.setProperty (placementId, juce::String (text, (size_t) (end - text)), nullptr);
    tree.setProperty (rotationId, (double) placement.rotation, nullptr);
    return tree;
}

Transform Transform::fromValueTree (const juce::ValueTree& tree)
{
    // The numbers juce::StringArray::addTokens (text, ",", "") and each
    // token's getDoubleValue would give, missing ones 0, without a String
    // per number: plain decimals are read directly, anything else (and any
    // text beyond ASCII) as the framework reads it.
    auto text = tree.getProperty (placementId).toString();
    auto* p = text.toRawUTF8();
    float numbers[6] {};

    for (int i = 0; i < 6 && *p != 0; ++i)
    {
        auto* end = p;

        while (*end != 0 && *end != ',')
            ++end;

        auto plain = platform::readPlainDecimal (p, end);
        numbers[i] = (float) (plain.has_value() ? *plain : juce::String::fromUTF8 (p, (int) (end - p)).getDoubleValue());
        p = *end == ',' ? end + 1 : end;
    }

    Transform placement;
    placement.transform = juce::AffineTransform (numbers[0], numbers[1], numbers[2],
                                                 numbers[3], numbers[4], numbers[5]);
    placement.rotation = (float) (double) tree.getProperty (rotationId, 0.0);
    return placement;
}

bool Transform::isInvertible() const
{
    auto& m = transform;

    for (auto value : { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12 })
        if (! std::isfinite (value))
            return false;

    auto determinant = m.mat00 * m.mat11 - m.mat10 * m.mat01;
    return std::isfinite (determinant) && determinant != 0.0f;
}
