#pragma once

#include "app/KorvantisSlice.h"

#include <memory>

// The background guide: a picture of the real stage shown faintly behind the
// slices. Its outline and placement are in canvas units.
class BackgroundSlice : public KorvantisSlice
{
public:
    BackgroundSlice();
    ~BackgroundSlice() override;

    // A "bgImage" tree: "name", "uid", "file", "opacity" and the child "shape".
    juce::ValueTree toValueTree() const override;

    // A guide showing the picture, centred on the stage; nothing when the
    // file is not a regular file holding a whole PNG or JPEG picture.
    static std::unique_ptr<BackgroundSlice> fromImageFile (const juce::File& imageFile);

    // Nothing when the tree's picture is gone or unreadable. A guide read
    // again (an undo) takes the picture of the guide it replaces when both
    // name the same file, rather than decoding the file once more.
    static std::unique_ptr<BackgroundSlice> fromValueTree (const juce::ValueTree& tree,
                                                           const BackgroundSlice* previous = nullptr);

    juce::Image getImage() const                        { return image; }
    juce::File getFile() const                          { return file; }
    float getOpacity() const noexcept                   { return opacity; }
    void setOpacity (float newOpacity) noexcept         { opacity = newOpacity; }

private:
    juce::Image image;
    juce::File file;
    float opacity = 0.15f;

    JUCE_LEAK_DETECTOR (BackgroundSlice)
};
