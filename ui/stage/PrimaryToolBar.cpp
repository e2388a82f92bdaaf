/*
 * Builds the top tool bar and lays its controls out left to right. Toggle clicks write the
 * controller's snapping, pan and inspector flags, toolsChanged writes pan and snapping back
 * silently, and document changes update the name label and the save button, which stays just right
 * of the label.
 */
#include "ui/stage/PrimaryToolBar.h"

#include "BinaryData.h"
#include "app/Palette.h"

namespace
{
    void setIconColours (SvgButton& button)
    {
        button.setColour (SvgButton::iconColourId, Palette::accentLight);
        button.setColour (SvgButton::iconOnColourId, Palette::white);
    }
}

PrimaryToolBar::PrimaryToolBar()
    : infoButton (BinaryData::info_circle_svg, (size_t) BinaryData::info_circle_svgSize),
      handButton (BinaryData::hand_paper_svg, (size_t) BinaryData::hand_paper_svgSize),
      magnetButton (BinaryData::magnet_svg, (size_t) BinaryData::magnet_svgSize),
      saveButton (BinaryData::save_svg, (size_t) BinaryData::save_svgSize)
{
    addAndMakeVisible (zoomControl);
    addAndMakeVisible (firstSeperator);
    addAndMakeVisible (secondSeperator);

    for (auto* button : { &infoButton, &handButton, &magnetButton, &saveButton })
        setIconColours (*button);

    // The save button stays a plain button; only these three flip their state on each click.
    for (auto* toggle : { &infoButton, &handButton, &magnetButton })
        toggle->setClickingTogglesState (true);

    // Snapping and the inspector start switched on, panning off.
    magnetButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (magnetButton);
    addAndMakeVisible (handButton);
    infoButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (infoButton);
    // Added hidden: dirtyStateChanged shows it only while changes are unsaved.
    addChildComponent (saveButton);

    nameLabel.setLookAndFeel (&labelLookAndFeel);
    addAndMakeVisible (nameLabel);

    // The controller is known only once the bar is registered.
    magnetButton.onClick = [this]
    {
        if (controller != nullptr)
            controller->setSnapping (magnetButton.getToggleState());
    };

    handButton.onClick = [this]
    {
        if (controller != nullptr)
            controller->setPanMode (handButton.getToggleState());
    };

    infoButton.onClick = [this]
    {
        if (controller != nullptr)
            controller->setInspectorVisible (infoButton.getToggleState());
    };
}

PrimaryToolBar::~PrimaryToolBar()
{
    // Its look-and-feel is declared after it and goes first.
    nameLabel.setLookAndFeel (nullptr);
}

void PrimaryToolBar::toolsChanged()
{
    if (controller == nullptr)
        return;

    // Set without notification, so the controller's own state does not fire onClick and get
    // written back to it.
    handButton.setToggleState (controller->isPanMode(), juce::dontSendNotification);
    magnetButton.setToggleState (controller->isSnapping(), juce::dontSendNotification);
}

juce::String PrimaryToolBar::documentNameFor (const juce::String& path)
{
    auto separator = path.lastIndexOfChar (juce::File::getSeparatorChar());
    auto dot = path.lastIndexOfChar ('.');

    // With no separator it is -1, and a dot before it or missing means no extension: "/a/b.c/name"
    // gives separator 6 and dot 4, keeping "name"; ".hidden" gives -1 and 0, keeping its dot.
    if (separator + 1 < dot)
        return path.substring (separator + 1, dot);

    return path.substring (separator + 1);
}

int PrimaryToolBar::nameWidth()
{
    // Measured in the font the label draws it in (bold, half the label's
    // height), not the label's own plain one, so the name reads whole.
    return labelLookAndFeel.getLabelWidthFor (nameLabel, nameLabel.getText());
}

void PrimaryToolBar::documentReloaded()
{
    juce::String path;

    // Without a controller or a saved file the path stays empty, and so does the name.
    if (controller != nullptr && controller->getLastUsedFile() != juce::File())
        path = controller->getLastUsedFile().getFullPathName();

    nameLabel.setText (documentNameFor (path), juce::dontSendNotification);
    nameLabel.setSize (nameWidth(), nameLabel.getHeight());
    placeSaveButton();
}

void PrimaryToolBar::dirtyStateChanged (bool saved)
{
    // The button doubles as the unsaved mark, so it shows while saved is false.
    saveButton.setVisible (! saved);
    placeSaveButton();
}

void PrimaryToolBar::placeSaveButton()
{
    saveButton.setBounds (nameLabel.getRight(), 16, 30, 20);
}

void PrimaryToolBar::paint (juce::Graphics& g)
{
    g.fillAll (Palette::surfaces.isEmpty() ? juce::Colours::transparentBlack : Palette::surfaces.getFirst());
}

void PrimaryToolBar::resized()
{
    // Sizes follow the bar's height, clamped at zero: at height 50, a is 40, the separators are 30
    // tall and the hand and magnet buttons 20.
    auto a = juce::jmax (0, getHeight() - 10);
    auto tall = juce::jmax (0, a - 10), low = juce::jmax (0, a - 20);
    auto area = getLocalBounds().reduced (5);

    // Each control takes a width from the left of what is left, at its own height.
    auto place = [&area] (juce::Component& component, int width, int y, int height)
    {
        auto column = area.removeFromLeft (width);
        component.setBounds (column.getX(), y, column.getWidth(), height);
    };

    area.removeFromLeft (120);
    place (zoomControl, 110, 5, a);

    if (controller != nullptr)
        controller->addListener (&zoomControl);

    area.removeFromLeft (20);
    place (firstSeperator, 1, 10, tall);

    area.removeFromLeft (12);
    place (handButton, a, 15, low);
    place (magnetButton, a, 15, low);

    area.removeFromLeft (12);
    place (secondSeperator, 1, 10, tall);

    area.removeFromLeft (12);
    // The label reaches a/6 beyond a above and below: at a = 40 it is 52 tall at y = -2.
    const auto labelHeight = a + 2 * (a / 6);
    nameLabel.setSize (nameLabel.getWidth(), labelHeight);   // its font follows its height
    place (nameLabel, nameWidth(), 4 - a / 6, labelHeight);
    placeSaveButton();

    // The info button is a square a wide, cut from the right end of what remains.
    auto info = area.removeFromRight (a);
    infoButton.setBounds (info.getX(), 10, info.getWidth(), tall);
}
