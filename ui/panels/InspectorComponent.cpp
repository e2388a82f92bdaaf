/*
 * Chooses which of the three panels show and stacks them top to bottom at a fixed width of 350.
 * selectionChanged picks the panels and sets a provisional height. resized then sets the height to
 * the Look panel's height plus the heights of the visible panels, and lays the panels out only
 * once the two agree. The focal panel is watched as a ComponentListener, so a change to its own
 * height resizes the inspector. Each layout registers the panels with the controller, so they
 * listen only once a controller exists and a layout has run.
 */
#include "ui/panels/InspectorComponent.h"

InspectorComponent::InspectorComponent()
{
    // The position and focal panels start hidden; selectionChanged shows them when the selection
    // asks for them.
    addChildComponent (positionPanel);
    addAndMakeVisible (lookPanel);
    addChildComponent (focalPanel);
    // When the focal panel changes its own height, componentMovedOrResized is called; the
    // destructor removes this listener again.
    focalPanel.addComponentListener (this);

    // 110 is the Look panel's height while it has no content size row, the same value
    // getLookPanelHeight gives without a controller.
    setSize (width, 110);
}

InspectorComponent::~InspectorComponent()
{
    focalPanel.removeComponentListener (this);
}

int InspectorComponent::getLookPanelHeight() const
{
    if (controller == nullptr)
        return 110;

    // The "Input Selection" row always shows; "Content Size" below it while
    // the Look is manual (or names a preset that is gone).
    auto* look = controller->getCurrentLook();
    // A missing Look counts as manual. Example: a Look whose roi file names no listed preset gives
    // 140, and one bound to a listed preset gives 110.
    auto showsContentSize = look == nullptr || ! controller->getPresetNames().contains (look->getRoiFile());
    return showsContentSize ? 140 : 110;
}

void InspectorComponent::toolsChanged()
{
    if (controller != nullptr)
        setVisible (controller->isInspectorVisible());
}

void InspectorComponent::modelChanged()
{
    // After a reload the panels and height are worked out again through the same path a selection
    // change takes.
    selectionChanged();
}

void InspectorComponent::visibilityChanged()
{
    // Hidden, it let every selection pass: shown again, it catches up.
    if (isVisible())
        selectionChanged();
}

bool InspectorComponent::isAnySliceSelected() const
{
    // These scans use controller without checking it; selectionChanged checks it before it calls
    // them.
    for (auto* screen : controller->getScreens())
        for (auto* slice : screen->slices)
            if (controller->isSelected (slice->getUid()))
                return true;

    return false;
}

bool InspectorComponent::isGuideSelected() const
{
    auto* guide = controller->getGuide();
    return guide != nullptr && controller->isSelected (guide->getUid());
}

bool InspectorComponent::isAnyFocalSelected() const
{
    for (auto* look : controller->getLooks())
        for (auto* focal : look->getFocals())
            if (controller->isSelected (focal->getUid()))
                return true;

    return false;
}

void InspectorComponent::selectionChanged()
{
    if (controller == nullptr || ! isVisible())
        return;

    auto ids = controller->getSelectedIds();
    positionPanel.setVisible (! ids.isEmpty());

    if (ids.isEmpty())
    {
        focalPanel.setVisible (false);
        // The layout settles the height at the Look panel's.
        setBounds (getX(), getY(), getWidth(), getLookPanelHeight() + 20);
    }
    else
    {
        auto sliceSelected = isAnySliceSelected();
        auto guideSelected = isGuideSelected();

        // Only a lone selected slice sets the kind label here; any other selection leaves its text
        // as it was.
        if (ids.size() == 1 && sliceSelected)
            positionPanel.getKindLabel().setText ("slice", juce::dontSendNotification);

        // The reset button is for slices and hides as soon as the guide is in the selection too.
        positionPanel.getResetButton().setVisible (sliceSelected && ! guideSelected);

        // A selection with no slice, guide or focal leaves the focal panel's visibility and the
        // height as they were.
        if (sliceSelected || guideSelected)
        {
            focalPanel.setVisible (false);
            // The height set here is provisional: resized replaces it with the sum of the visible
            // panels.
            setBounds (getX(), getY(), getWidth(), lookPanel.getBottom() + 280);
        }
        else if (isAnyFocalSelected())
        {
            focalPanel.setVisible (true);
            setBounds (getX(), getY(), getWidth(), positionPanel.getBottom() + focalPanel.getHeight());
        }
    }

    // Every pass ends by forcing the width back to 350, whichever height the branches chose.
    setBounds (getX(), getY(), width, getHeight());
}

void InspectorComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves are ignored; only a change in the focal panel's own height needs a new inspector
    // height.
    if (&component == &focalPanel && wasResized)
        setBounds (getX(), getY(), width, positionPanel.getBottom() + focalPanel.getHeight());
}

void InspectorComponent::resized()
{
    auto w = getWidth(), h = getHeight();
    auto lookHeight = getLookPanelHeight();
    // Example: a manual Look with the position panel and a three-row focal panel gives 140 +
    // PositionComponent::height + 110 (20 + 30 × 3).
    auto wanted = lookHeight + (positionPanel.isVisible() ? PositionComponent::height : 0)
                + (focalPanel.isVisible() ? focalPanel.getHeight() : 0);

    if (wanted != h)
    {
        // setBounds calls resized again at the wanted height; returning here keeps the panels from
        // being laid out at the old height.
        setBounds (getX(), getY(), w, wanted);
        return;
    }

    auto lookBottom = juce::jmin (h, lookHeight);
    lookPanel.setBounds (0, 0, w, lookBottom);
    positionPanel.setBounds (0, lookBottom, w, juce::jmin (h - lookBottom, PositionComponent::height));
    // Panels join the controller's listeners only when a layout runs, so nothing listens before
    // the inspector has been laid out with a controller set.
    registerPanel (lookPanel);
    registerPanel (positionPanel);

    if (focalPanel.isVisible())
    {
        // Only the width: the panel keeps the height its rows need.
        focalPanel.setBounds (0, positionPanel.getBottom(), w, focalPanel.getHeight());
        registerPanel (focalPanel);
    }
}

void InspectorComponent::registerPanel (KorvController::Listener& panel)
{
    // Registering twice has no effect; a new listener is filled at once.
    if (controller != nullptr)
        controller->addListener (&panel);
}
