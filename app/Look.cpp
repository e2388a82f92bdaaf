#include "app/Look.h"
#include "app/ItemId.h"

Look::Look()
    : uid (newItemId())
{
}

Look::~Look() = default;

bool Look::setResolution (int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0)
        return false;

    const auto oldWidth = (float) width, oldHeight = (float) height;

    width = newWidth;
    height = newHeight;

    juce::Path rectangle;
    rectangle.startNewSubPath (0.0f, 0.0f);
    rectangle.lineTo ((float) newWidth, 0.0f);
    rectangle.lineTo ((float) newWidth, (float) newHeight);
    rectangle.lineTo (0.0f, (float) newHeight);
    rectangle.closeSubPath();

    for (auto* focal : focals)
    {
        // The new rectangle is scaled back to the size of the focal's own
        // outline, which is the old content rectangle for most focals but
        // the input slice's outline for a focal on one: either way the focal
        // keeps its place, size and rotation on the stage.
        auto oldBounds = focal->getShape().getBounds();
        auto oldW = oldBounds.getWidth() > 0.0f ? oldBounds.getWidth() : oldWidth;
        auto oldH = oldBounds.getHeight() > 0.0f ? oldBounds.getHeight() : oldHeight;
        auto rescale = juce::AffineTransform::scale (oldW / (float) newWidth, oldH / (float) newHeight,
                                                     (float) newWidth / 2.0f, (float) newHeight / 2.0f);

        focal->setShape (rectangle);
        auto placement = focal->getTransform();
        placement.transform = rescale.followedBy (placement.transform);
        focal->setTransform (placement);
    }

    return true;
}

void Look::setScaler (juce::int64 screenId)
{
    scaler = screenId;
    focals.clear();
}

void Look::setRoiFile (const juce::String& presetName)
{
    roifile = presetName;
    focals.clear();
}

FocalSlice* Look::findFocal (juce::int64 focalId) const
{
    for (auto* focal : focals)
        if (focal->getUid() == focalId)
            return focal;

    return nullptr;
}

FocalSlice* Look::addFocal (std::unique_ptr<FocalSlice> focal)
{
    if (focal == nullptr)
        return nullptr;

    auto* added = focals.add (focal.release());
    added->setName ("Focal " + juce::String (focals.size()));
    scaler = 0;
    return added;
}

void Look::removeFocal (FocalSlice* focal)
{
    focals.removeObject (focal, true);
}

juce::ValueTree Look::toValueTree() const
{
    juce::ValueTree tree ("Look");
    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("uid", uid, nullptr);
    tree.setProperty ("x", width, nullptr);
    tree.setProperty ("y", height, nullptr);

    if (scaler != 0)
        tree.setProperty ("scaler", scaler, nullptr);

    if (roifile.isNotEmpty())
        tree.setProperty ("roifile", roifile, nullptr);

    if (! focals.isEmpty())
    {
        juce::ValueTree focalTrees ("focals");

        for (auto* focal : focals)
            focalTrees.appendChild (focal->toValueTree(), nullptr);

        tree.appendChild (focalTrees, nullptr);
    }

    return tree;
}

void Look::writeValueBits (juce::OutputStream& out) const
{
    out.writeString (name);
    out.writeInt64 (uid);
    out.writeInt (width);
    out.writeInt (height);
    out.writeInt64 (scaler);
    out.writeString (roifile);
    out.writeInt (focals.size());

    for (auto* focal : focals)
        focal->writeValueBits (out);
}

bool Look::hasSameValuesAs (const Look& other) const
{
    if (uid != other.uid || name != other.name || width != other.width || height != other.height
         || scaler != other.scaler || roifile != other.roifile || focals.size() != other.focals.size())
        return false;

    for (int i = 0; i < focals.size(); ++i)
        if (! focals.getUnchecked (i)->hasSameValuesAs (*other.focals.getUnchecked (i)))
            return false;

    return true;
}

std::unique_ptr<Look> Look::fromValueTree (const juce::ValueTree& tree)
{
    auto look = std::make_unique<Look>();

    // A Look without a usable size would divide by zero wherever its aspect
    // ratio or a change of resolution is computed.
    int x = tree.getProperty ("x", 0);
    int y = tree.getProperty ("y", 0);

    if (x > 0 && y > 0)
    {
        look->width = x;
        look->height = y;
    }

    look->name = tree.getProperty ("name").toString();
    look->uid = (juce::int64) tree.getProperty ("uid");
    look->scaler = (juce::int64) tree.getProperty ("scaler", 0);
    look->roifile = tree.getProperty ("roifile").toString();

    for (auto child : tree.getChildWithName ("focals"))
        if (auto focal = FocalSlice::fromValueTree (child))
            look->focals.add (focal.release());

    look->linkTwins();
    return look;
}

void Look::linkTwins()
{
    // Only a pair of two distinct, still unlinked focals is linked: a focal
    // named as its own twin, or a third focal naming an already linked one,
    // would leave one-sided links behind.
    for (auto* focal : focals)
    {
        if (focal->getTwinFocal() != nullptr || focal->getTwinId() == 0)
            continue;

        auto* partner = findFocal (focal->getTwinId());

        if (partner == nullptr || partner == focal || partner->getTwinFocal() != nullptr)
            continue;

        focal->setTwin (partner);
        partner->setTwin (focal);
    }
}
