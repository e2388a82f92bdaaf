#pragma once

#include "resolume/PreviewMesh.h"

#include <juce_graphics/juce_graphics.h>

// What the preview receives for the background guide.
struct PreviewBackground
{
    juce::Image image;        // null when there is no guide
    float opacity = 0.0f;     // 0 while the guide is hidden
    PreviewMesh mesh;
};
