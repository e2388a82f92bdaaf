#pragma once

#include "ui/stage/Transform.h"

// An outline placed on the stage: Arena slices, focals and the background
// guide all derive from it. A copy keeps the id.
class KorvantisSlice
{
public:
    KorvantisSlice();
    KorvantisSlice (const KorvantisSlice&) = default;
    KorvantisSlice& operator= (const KorvantisSlice&) = default;
    virtual ~KorvantisSlice();

    // A "slice" tree: "name", "uid" and the child "shape" ("path" and the "transform").
    virtual juce::ValueTree toValueTree() const;

    juce::String getName() const                        { return name; }
    void setName (const juce::String& newName)          { aboutToChange(); name = newName; }
    juce::int64 getUid() const noexcept                 { return uid; }
    const juce::Path& getShape() const noexcept         { return shape; }
    Transform getTransform() const noexcept             { return transform; }
    void setTransform (const Transform& newTransform)   { aboutToChange(); transform = newTransform; }

    // Replaces the outline while the slice keeps its centre, scale and
    // rotation on the stage.
    void setShape (juce::Path newShape);

    // The same name, id, outline and placement, exactly.
    bool hasSameValuesAs (const KorvantisSlice& other) const;

protected:
    // Called by the setters before a value changes.
    virtual void aboutToChange() {}

    // Reads "shape" (outline and placement) from a slice tree's child.
    void readShapeFrom (const juce::ValueTree& sliceTree);

    // The bits of the name, id, outline and placement, as they are: two
    // slices that write the same bits here write the same text.
    void writeSliceBits (juce::OutputStream& out) const;

    juce::String name;
    juce::int64 uid;
    juce::Path shape;
    Transform transform;

private:
    JUCE_LEAK_DETECTOR (KorvantisSlice)
};
