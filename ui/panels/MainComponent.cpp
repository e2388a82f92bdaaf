#include "ui/panels/MainComponent.h"

#include "app/Palette.h"
#include "ui/toolkit/DialogComponent.h"

namespace
{
    const juce::String hiddenKeyCode ("vjv");
}

MainComponent::MainComponent (KorvController& korv, std::function<void()> beforeText)
{
    lookAndFeel = std::make_unique<VelmorLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    lookAndFeel->setColour (DialogComponent::backgroundColourId, juce::Colour (0xff280040));

    setOpaque (true);
    setWantsKeyboardFocus (true);

    korv.addListener (this);

    // Before the views register: each builds itself once, from the model as
    // it will show, instead of building and then rebuilding for the first Look.
    korv.selectFirstLook();

    // The canvas is registered before the inspector: the inspector's panels
    // read the selection through the canvas's transformer manager.
    stage = new StageComponent();
    korv.addListener (stage);

    // The panels exist already (members), but none lays out text before it
    // is filled, which the broadcast below does.
    if (beforeText != nullptr)
        beforeText();

    viewport.setContent (stage);
    addAndMakeVisible (viewport);
    addKeyListener (&viewport);

    viewport.onZoomChanged = [this] (float scale) { onZoomportZoomChanged (scale); };
    viewport.onPanModeChanged = [this] (bool isPanning) { onZoomportPanModeChanged (isPanning); };

    addAndMakeVisible (toolBar);
    korv.addListener (&toolBar);

    addAndMakeVisible (sideBar);
    korv.addListener (&sideBar);
    korv.setEmbedParent (&sideBar);

    addAndMakeVisible (inspector);
    korv.addListener (&inspector);

    korv.broadcast ([] (KorvController::Listener& l) { l.documentReloaded(); });

    auto size = juce::Rectangle<int> (1280, 800);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        size = display->userArea;

    setSize (size.getWidth(), size.getHeight());
}

MainComponent::~MainComponent()
{
    // The preview may live inside the side bar: it goes first, and nothing
    // may embed it there again once the side bar is gone.
    if (controller != nullptr)
    {
        controller->closePreview();
        controller->setEmbedParent (nullptr);
    }

    removeKeyListener (&viewport);

    // Components still being deleted must not find the look-and-feel gone.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void MainComponent::resized()
{
    auto width = getWidth(), height = getHeight();
    auto bar = juce::jmin (height, toolBarHeight);

    toolBar.setBounds (0, 0, width, bar);
    viewport.setBounds (0, bar, width, height - bar);
    zoomToFitRequested();

    auto side = juce::jmin (width, sideBarWidth);
    sideBar.setBounds (0, bar, side, height - bar);

    auto column = juce::jmin (width - side, InspectorComponent::width);
    inspector.setBounds (width - column, bar, column, height - bar);
}

void MainComponent::zoomChanged()
{
    if (controller == nullptr)
        return;

    viewport.setZoom (controller->getZoom());

    // The viewport refuses a zoom outside its range without a word: the
    // controller, and everything that shows the zoom, learn the one in effect.
    auto inEffect = viewport.getContentScale();

    if (viewport.getContent() != nullptr && ! juce::approximatelyEqual (inEffect, controller->getZoom()))
        controller->setZoom (inEffect);
}

void MainComponent::zoomToFitRequested()
{
    if (stage == nullptr)
        return;

    // An empty stage gives the animation's area; a width of 0 has nothing to fit.
    auto itemsWidth = stage->getItemsBounds().getWidth();

    if (itemsWidth > 0)
        viewport.zoomToFit ((float) (fitNumerator / itemsWidth));
}

void MainComponent::toolsChanged()
{
    if (controller != nullptr)
        viewport.setPanMode (controller->isPanMode(), this);
}

void MainComponent::documentReloaded()
{
    resized();
}

void MainComponent::onZoomportZoomChanged (float scale)
{
    if (controller != nullptr)
        controller->setZoom (scale);
}

void MainComponent::onZoomportPanModeChanged (bool isPanning)
{
    if (controller != nullptr)
        controller->setPanMode (isPanning);
}

void MainComponent::openDocument (const juce::File& file)
{
    if (controller == nullptr || file == juce::File() || ! file.existsAsFile())
        return;

    auto* korv = controller;
    korv->loadDocument (file, [korv]
    {
        korv->setSelection ({}, false, true);
        korv->documentLoaded();
    });
}

void MainComponent::followKeySequence (const juce::KeyPress& key)
{
    const juce::ModifierKeys ctrlShift (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (key.getModifiers() == ctrlShift && key.getKeyCode() < 256 && hiddenKeyCode.containsChar (letter))
        keySequence += juce::String::charToString (letter);
    else
        keySequence.clear();

    if (keySequence == hiddenKeyCode && controller != nullptr)
        controller->advancedMode = true;
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    followKeySequence (key);

    if (controller == nullptr)
        return false;

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    if (key == juce::KeyPress ('z', ctrl, 0))
    {
        controller->undo();
        return true;
    }

    if (key == juce::KeyPress ('y', ctrl, 0) || key == juce::KeyPress ('z', ctrl | shift, 0))
    {
        controller->redo();
        return true;
    }

    auto mods = key.getModifiers();
    auto noEditModifiers = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();

    if ((key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey)) && noEditModifiers)
    {
        controller->removeSelectedFocals();
        return true;
    }

    if (key == juce::KeyPress ('f') || key == juce::KeyPress ('f', alt, 0))
    {
        // A focal is made around a selection; without one there is nothing to frame.
        if (! controller->getSelectedIds().isEmpty())
            controller->addFocal();

        return true;
    }

    return false;
}
