/*
 * Shows and edits the frame of the current selection. Each controller notification that can move
 * or change the selection calls refresh. refresh reads the frame from the stage's transformer
 * manager when that manager holds exactly the selected items, and otherwise builds a temporary
 * frame from the model's slices, focals and guide. Values are shown relative to stageCentre. Typed
 * values are turned back into canvas units and reach the manager only while it frames the whole
 * selection and the numbers are finite, then the panel refreshes. The proportions toggle links the
 * size and scale fields and mirrors the controller's keep-proportions setting.
 */
#include "ui/panels/PositionComponent.h"

#include "BinaryData.h"
#include "app/ItemId.h"
#include "app/Palette.h"
#include "ui/stage/StageLookup.h"
#include "ui/stage/TransformerManager.h"

#include <cmath>

namespace
{
    constexpr float degreesPerRadian = 57.295776f;
    constexpr float radiansPerDegree = 0.017453292f;

    // Guards every entry: dividing by a zero width or height yields an infinity or NaN, and such a
    // point is dropped rather than applied.
    bool isFinite (juce::Point<float> p)
    {
        return std::isfinite (p.x) && std::isfinite (p.y);
    }

    juce::Colour dimmedWhite()
    {
        return Palette::white.darker (0.88f);
    }
}

PositionComponent::PositionComponent()
    : resetButton (BinaryData::rotate_left_svg, (size_t) BinaryData::rotate_left_svgSize),
      proportionsToggle (BinaryData::link_slash_svg, (size_t) BinaryData::link_slash_svgSize,
                         BinaryData::link_svg, (size_t) BinaryData::link_svgSize)
{
    kindLabel.setLookAndFeel (&boldItalicLook);
    kindLabel.setJustificationType (juce::Justification::centredRight);
    kindLabel.setMinimumHorizontalScale (1.0f);
    addChildComponent (kindLabel);

    nameLabel.setLookAndFeel (&boldItalicLook);
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.onTextChange = [this] { nameChanged(); };
    addAndMakeVisible (nameLabel);

    titleLabel.setText ("Transform", juce::dontSendNotification);
    titleLabel.setLookAndFeel (&boldLook);
    titleLabel.setColour (juce::Label::textColourId, dimmedWhite());
    addAndMakeVisible (titleLabel);

    for (auto* point : { &centre, &topLeft, &size, &scale })
        addAndMakeVisible (point);

    centre.onChange = [this] { centreChanged(); };
    topLeft.onChange = [this] { topLeftChanged(); };
    size.onChange = [this] { sizeChanged(); };
    scale.onChange = [this] { scaleChanged(); };
    // Linked from the start to match the toggle, which is switched on below without a
    // notification.
    size.linked = true;
    scale.linked = true;

    rotationLabel.setText ("Rotation", juce::dontSendNotification);
    rotationLabel.setLookAndFeel (&boldLook);
    addAndMakeVisible (rotationLabel);
    rotation.editor->onValueChange = [this] { rotationChanged(); };
    addAndMakeVisible (rotation);

    resetButton.setColour (SvgButton::iconColourId, Palette::accentLight);
    resetButton.setColour (SvgButton::iconOnColourId, Palette::white);
    resetButton.onClick = [this]
    {
        if (controller != nullptr)
            controller->resetSlices();
    };
    addAndMakeVisible (resetButton);

    proportionsToggle.setColour (SvgButton::iconColourId, Palette::white);
    proportionsToggle.setColour (SvgButton::iconOnColourId, Palette::white);
    proportionsToggle.setClickingTogglesState (true);
    proportionsToggle.setToggleState (true, juce::dontSendNotification);
    proportionsToggle.onClick = [this] { proportionsToggled(); };
    addAndMakeVisible (proportionsToggle);

    // The bracket that joins the linked "Size" and "Scale %" rows.
    bracket.startNewSubPath (0.0f, 0.0f);
    // A bracket opening to the right, drawn upward from its origin to 40 units above it with
    // rounded corners; getBracketPlacement puts it beside the toggle.
    bracket.cubicTo (-5.0f, 0.0f, -5.0f, -5.0f, -5.0f, -5.0f);
    bracket.lineTo (-5.0f, -35.0f);
    bracket.cubicTo (-5.0f, -40.0f, 0.0f, -40.0f, 0.0f, -40.0f);
}

PositionComponent::~PositionComponent()
{
    // Members are destroyed in reverse order of declaration, so boldItalicLook and boldLook go
    // before some of the labels that use them. Clearing here keeps those labels from holding a
    // destroyed look-and-feel.
    for (auto* label : std::initializer_list<juce::Label*> { &kindLabel, &nameLabel, &titleLabel, &rotationLabel })
        label->setLookAndFeel (nullptr);
}

TransformerManager* PositionComponent::getManager() const
{
    auto* manager = controller != nullptr ? controller->getTransformerManager() : nullptr;
    // Null when there is no controller, no manager, or a manager that does not hold exactly the
    // selected items.
    return manager != nullptr && framesTheSelection (*manager) ? manager : nullptr;
}

bool PositionComponent::framesTheSelection (const TransformerManager& manager) const
{
    // The stage selects only the items it shows: a hidden or folded item, or
    // a locked guide, is selected in the model but not on the stage.
    auto ids = controller->getSelectedIds();
    auto onStage = manager.getSelectedItems();

    // For example, three selected items with one hidden leave two on the stage, so the sizes
    // differ and the panel frames from the model instead.
    if (onStage.size() != ids.size())
        return false;

    for (auto* item : onStage)
        if (! ids.contains (itemIdFromText (item->getComponentID())))
            return false;

    return true;
}

bool PositionComponent::frameFromModel (TransformableComponent& frame) const
{
    // Arena slices are placed in stage pixels, everything else in canvas units.
    const juce::Point<float> sliceOffset (stageCentre - (float) (controller->getStageWidth() / 2),
                                          stageCentre - (float) (controller->getStageHeight() / 2));
    auto* guide = controller->getGuide();
    juce::Array<std::pair<juce::Path, Transform>> placed;

    // Each id is tried as a slice, then a focal, then the guide; an id that matches none adds
    // nothing.
    for (auto id : controller->getSelectedIds())
    {
        if (auto* slice = StageLookup::findSlice (*controller, id))
        {
            auto placement = slice->getTransform();
            placement.transform = placement.transform.translated (sliceOffset);
            placed.add ({ slice->getShape(), placement });
        }
        else if (auto* focal = StageLookup::findFocal (*controller, id))
        {
            placed.add ({ focal->getShape(), focal->getTransform() });
        }
        else if (guide != nullptr && guide->getUid() == id)
        {
            placed.add ({ guide->getShape(), guide->getTransform() });
        }
    }

    if (placed.isEmpty())
        return false;

    // Framed as the stage frames a selection: one item by its own outline
    // and placement, several by the rectangle around them all.
    if (placed.size() == 1)
    {
        frame.setOutline (placed.getReference (0).first, placed.getReference (0).second);
        return true;
    }

    // Starts empty. getUnion with an empty rectangle returns the other one, so the origin is never
    // pulled into the frame.
    juce::Rectangle<float> all;

    for (auto& [outline, placement] : placed)
        all = all.getUnion (outline.getBounds().transformedBy (placement.transform));

    frame.setRectangleOutline (all);
    return true;
}

//==============================================================================
void PositionComponent::selectionChanged()                  { refresh(); }
void PositionComponent::stageItemsChanged()                 { refresh(); }
void PositionComponent::modelChanged()                      { refresh(); }

// Only a change to outlines can move the frame.
void PositionComponent::focalsChanged (Look*, bool refreshOutlines)
{
    if (refreshOutlines)
        refresh();
}

void PositionComponent::toolsChanged()
{
    // Set without a notification so the state is not written straight back to the controller.
    if (controller != nullptr)
        proportionsToggle.setToggleState (controller->isKeepProportions(), juce::dontSendNotification);
}

void PositionComponent::refresh()
{
    if (controller == nullptr)
        return;

    // The stage's frame while it holds the whole selection (it moves during
    // a gesture before the model does); otherwise the manager's frame is
    // whatever it last held, and the selection is framed from the model.
    TransformableComponent modelFrame;
    // Points either at the manager or at the local modelFrame, which lives until the end of this
    // call.
    const TransformableComponent* frame = getManager();

    if (frame == nullptr)
    {
        if (! frameFromModel (modelFrame))
            return;

        frame = &modelFrame;
    }

    auto bounds = frame->getTransformedOutline().getBounds();

    // Written as a negated test so that a NaN width or height is rejected too. A frame without
    // area leaves the fields showing what they showed before.
    if (! (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f))
        return;

    auto unrotated = frame->getUnrotatedOutline().getBounds();
    auto original = frame->getOutline().getBounds();

    // A frame centred at (stageCentre + 100, stageCentre - 50) shows as 100, -50.
    centre.setPoint (frame->getCentre() - juce::Point<float> (stageCentre, stageCentre));
    topLeft.setPoint (bounds.getTopLeft() - juce::Point<float> (stageCentre, stageCentre));
    size.setPoint ({ unrotated.getWidth(), unrotated.getHeight() });
    // Scale compares the unrotated size with the outline before its placement: an outline 200 wide
    // that now spans 300 shows 150.
    scale.setPoint ({ unrotated.getWidth() / original.getWidth() * 100.0f,
                      unrotated.getHeight() / original.getHeight() * 100.0f });
    rotation.editor->setValue (frame->getRotation() * degreesPerRadian);

    showName();
}

void PositionComponent::showName()
{
    auto ids = controller->getSelectedIds();
    // With no selection the name is looked up for -1; with two or more items the fixed text is
    // used and the kind label is hidden, as it is for the guide.
    auto name = ids.size() < 2 ? controller->getItemName (ids.isEmpty() ? -1 : ids.getFirst()) : juce::String ("Multiple Items");

    kindLabel.setVisible (ids.size() < 2 && name != "Guide");
    nameLabel.setText (name, juce::dontSendNotification);
    // Reset on every refresh; only a single selected focal makes the name editable again.
    nameLabel.setEditable (false);

    if (ids.size() != 1)
        return;

    for (auto* look : controller->getLooks())
    {
        if (look->findFocal (ids.getFirst()) != nullptr)
        {
            kindLabel.setText ("focal", juce::dontSendNotification);
            // A single click edits; leaving the field keeps what was typed.
            nameLabel.setEditable (true, false, false);
            return;
        }
    }
}

//==============================================================================
// Every entry ends with a refresh: the manager may refuse it without a word
// (a locked item among the selection), and the fields must then show again
// what is in effect rather than what was typed.
void PositionComponent::centreChanged()
{
    if (auto* manager = getManager())
    {
        auto point = centre.getPoint();
        auto bounds = manager->getTransformedOutline().getBounds();
        // Typed centre to top-left: with a frame 200 by 100 and a typed centre of 0, 0, the
        // top-left goes to (stageCentre - 100, stageCentre - 50).
        auto topLeftOfCentre = point - juce::Point<float> (bounds.getWidth() / 2.0f, bounds.getHeight() / 2.0f)
                             + juce::Point<float> (stageCentre, stageCentre);

        if (isFinite (topLeftOfCentre))
            manager->setPosition (topLeftOfCentre);
    }

    refresh();
}

void PositionComponent::topLeftChanged()
{
    if (auto* manager = getManager())
    {
        auto point = topLeft.getPoint() + juce::Point<float> (stageCentre, stageCentre);

        if (isFinite (point))
            manager->setPosition (point);
    }

    refresh();
}

void PositionComponent::sizeChanged()
{
    if (auto* manager = getManager())
    {
        // The factors apply to the outline before its placement.
        auto original = manager->getOutline().getBounds();
        auto wanted = size.getPoint();
        // Wanting 300 from an outline 200 wide gives a factor of 1.5.
        juce::Point<float> factors (wanted.x / original.getWidth(), wanted.y / original.getHeight());

        // An outline without width or height gives no factor at all.
        if (isFinite (factors))
            manager->setScale (factors);
    }

    refresh();
}

void PositionComponent::scaleChanged()
{
    if (auto* manager = getManager())
    {
        // A typed 150 becomes a factor of 1.5.
        auto factors = scale.getPoint() / 100.0f;

        if (isFinite (factors))
            manager->setScale (factors);
    }

    refresh();
}

void PositionComponent::rotationChanged()
{
    if (auto* manager = getManager())
    {
        auto radians = rotation.editor->getValue() * radiansPerDegree;

        if (std::isfinite (radians))
            manager->setRotation (radians);
    }

    refresh();
}

void PositionComponent::proportionsToggled()
{
    auto on = proportionsToggle.getToggleState();
    size.linked = on;
    scale.linked = on;

    // The controller keeps the setting, and toolsChanged reads it back into the toggle.
    if (controller != nullptr)
        controller->setKeepProportions (on);
}

void PositionComponent::nameChanged()
{
    // Text set by showName does not count, since only a single focal's name is ever made editable.
    if (controller == nullptr || ! nameLabel.isEditable())
        return;

    auto ids = controller->getSelectedIds();

    if (ids.isEmpty())
        return;

    // Looked up now: the focal shown when the edit began may be gone.
    for (auto* look : controller->getLooks())
    {
        // Only the first selected id is renamed, in the first look that holds it.
        if (auto* focal = look->findFocal (ids.getFirst()))
        {
            focal->setName (nameLabel.getText());
            controller->focalNameChanged (focal);
            return;
        }
    }
}

//==============================================================================
void PositionComponent::resized()
{
    // c and e are the width and height inside a 10-pixel margin, and f is the name row, at most 60
    // high. A width of 300 gives c = 280, a name label 220 wide and a kind label 60 wide at its
    // right.
    auto c = juce::jmax (getWidth() - 20, 0);
    auto e = juce::jmax (getHeight() - 20, 0);
    auto f = juce::jmin (e, 60);

    kindLabel.setBounds (10 + c - juce::jmin (c, 60), 25, juce::jmin (c, 60), juce::jmax (f - 30, 0));
    nameLabel.setBounds (10, 10, c - juce::jmin (c, 60), f);
    titleLabel.setBounds (10, f + 10, juce::jmin (c, 100), juce::jmax (0, juce::jmin (e - f, 30)));

    // The reset button takes up to 20 pixels right of the title's 100. With c = 280 it is 20 wide,
    // at x = 270.
    auto r = juce::jmin (c - juce::jmin (c, 100), 20);
    resetButton.setBounds (c - r + 10, f + 10, r, 20);

    auto y = f + 40;
    auto bottom = e + 10;

    // Rows are 30 high and shrink to 0 once the bottom is reached. At the panel's height of 260, e
    // is 240, the rows start at 100, 130, 160 and 190, and rotation sits at 220.
    auto nextRow = [&y, bottom]
    {
        auto rowHeight = juce::jmax (0, juce::jmin (30, bottom - y));
        auto top = y;
        y += rowHeight;
        return std::make_pair (top, rowHeight);
    };

    for (auto* point : { &centre, &topLeft, &size, &scale })
    {
        auto [top, rowHeight] = nextRow();
        point->setBounds (10, top, c, rowHeight);
    }

    // The toggle and its bracket stand just left of the linked fields, clear
    // of the numbers: a wide value fills its field up to the left edge.
    auto scaleBounds = scale.getBounds();
    // Placed 75 pixels into the scale row and 15 above it, so it sits between the Size and Scale
    // rows.
    proportionsToggle.setBounds (scaleBounds.getX() + 75, scaleBounds.getY() - 15,
                                 juce::jmin (scaleBounds.getWidth(), 15), scaleBounds.getHeight());

    auto labelWidth = juce::jmin (c, 125);
    auto fieldSpace = c - labelWidth;
    rotationLabel.setBounds (10, y, labelWidth, 30);
    // With c = 280 the label is 125 wide, leaving 155, and the field gets min(155, 64) = 64.
    rotation.setBounds (10 + labelWidth, y, juce::jmin (fieldSpace, fieldSpace / 2 - 13), 30);
}

void PositionComponent::paint (juce::Graphics& g)
{
    // Falls back to transparent when the palette has no second surface.
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (juce::Rectangle<int> (1, 0, getWidth() - 2, getHeight()).toFloat(), 5.0f);

    g.setColour (Palette::white);
    g.strokePath (bracket, juce::PathStrokeType (1.0f), getBracketPlacement());
}

juce::AffineTransform PositionComponent::getBracketPlacement() const
{
    // Anchored to the toggle: a toggle at (85, 175) puts the bracket's foot at (110, 211), and the
    // bracket reaches up to 171.
    return juce::AffineTransform::translation ((proportionsToggle.getPosition() + juce::Point<int> (25, 36)).toFloat());
}

juce::Rectangle<float> PositionComponent::getBracketBounds() const
{
    // Uses the same placement as paint, so the bounds match what is drawn.
    return bracket.getBoundsTransformed (getBracketPlacement());
}
