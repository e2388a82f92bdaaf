#include "app/BackgroundSlice.h"

#include "platform/BoundedXmlReader.h"
#include "platform/JpegReader.h"
#include "platform/PngReader.h"
#include "platform/StoredPaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    constexpr int stageCentre = 46340;

    // Far beyond any photo of a stage; the file is read whole before decoding.
    constexpr juce::int64 maxPictureBytes = 1024 * 1024 * 1024;

    // Only a regular file is read: a FIFO named as the picture would block
    // the message thread. Only PNG and JPEG, the kinds the guide panel
    // offers, are decoded, by readers of our own: the framework's readers
    // crash on damaged PNG, JPEG and GIF data, and a document naming such a
    // file would crash every start.
    juce::Image loadPicture (const juce::File& file)
    {
        juce::MemoryBlock content;
        juce::String whyRefused;

        if (! platform::BoundedXmlReader::readRegularFile (file, maxPictureBytes, content, whyRefused))
            return {};

        if (platform::PngReader::hasSignature (content.getData(), content.getSize()))
            return platform::PngReader::read (content.getData(), content.getSize());

        if (platform::JpegReader::hasSignature (content.getData(), content.getSize()))
            return platform::JpegReader::read (content.getData(), content.getSize());

        return {};
    }
}

BackgroundSlice::BackgroundSlice()
{
    name = "Background Guide";
}

BackgroundSlice::~BackgroundSlice() = default;

juce::ValueTree BackgroundSlice::toValueTree() const
{
    juce::ValueTree tree ("bgImage");
    tree.copyPropertiesAndChildrenFrom (KorvantisSlice::toValueTree(), nullptr);
    tree.setProperty ("file", file.getFullPathName(), nullptr);
    tree.setProperty ("opacity", (double) opacity, nullptr);
    return tree;
}

std::unique_ptr<BackgroundSlice> BackgroundSlice::fromImageFile (const juce::File& imageFile)
{
    auto guide = std::make_unique<BackgroundSlice>();
    guide->file = imageFile;
    guide->image = loadPicture (imageFile);

    if (guide->image.isNull())
        return {};

    auto width = guide->image.getWidth();
    auto height = guide->image.getHeight();

    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, (float) width, (float) height);
    guide->setShape (outline);

    // Whole-pixel halves, so the picture's pixels fall on canvas units.
    guide->transform.transform = juce::AffineTransform::translation ((float) (stageCentre - width / 2),
                                                                     (float) (stageCentre - height / 2));
    guide->transform.rotation = 0.0f;
    return guide;
}

std::unique_ptr<BackgroundSlice> BackgroundSlice::fromValueTree (const juce::ValueTree& tree, const BackgroundSlice* previous)
{
    auto guide = std::make_unique<BackgroundSlice>();
    guide->uid = (juce::int64) tree.getProperty ("uid");
    guide->name = tree.getProperty ("name").toString();
    guide->opacity = (float) (double) tree.getProperty ("opacity", 0.15);
    guide->readShapeFrom (tree);

    // The document may come from another machine: a path that is not a full
    // path of this system names no file here.
    guide->file = platform::fileFromStoredPath (tree.getProperty ("file").toString());
    auto samePicture = previous != nullptr && previous->image.isValid() && guide->file != juce::File()
                    && previous->file == guide->file && guide->file.existsAsFile();
    guide->image = samePicture ? previous->image : loadPicture (guide->file);

    if (guide->image.isNull())
        return {};

    return guide;
}
