#include "ui/stage/Transform.h"
#include "ui/stage/NumberText.h"

#include <cmath>

juce::ValueTree Transform::toValueTree (const Transform& placement)
{
    auto& m = placement.transform;
    char text[6 * (maxNumberTextLength + 1)];
    auto* end = text;

    for (auto value : { m.mat00, m.mat01, m.mat02, m.mat10, m.mat11, m.mat12 })
    {
        if (end != text)
            *end++ = ',';

        end = writeNumberText (end, value);
    }

    juce::ValueTree tree ("transform");
    tree.setProperty ("t", juce::String (text, (size_t) (end - text)), nullptr);
    tree.setProperty ("r", (double) placement.rotation, nullptr);
    return tree;
}

Transform Transform::fromValueTree (const juce::ValueTree& tree)
{
    juce::StringArray tokens;
    tokens.addTokens (tree.getProperty ("t").toString(), ",", "");

    float numbers[6] {};

    for (int i = 0; i < 6; ++i)
        numbers[i] = (float) tokens[i].getDoubleValue();

    Transform placement;
    placement.transform = juce::AffineTransform (numbers[0], numbers[1], numbers[2],
                                                 numbers[3], numbers[4], numbers[5]);
    placement.rotation = (float) (double) tree.getProperty ("r", 0.0);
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
