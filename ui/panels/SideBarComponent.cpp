/*
 * Runs the side bar: six toggle tabs of which at most one stays on, a holder for the open tab's
 * panel, and a bottom strip with the version and the credits heart. A tab click empties the
 * holder, turns the other tabs off and adds the chosen panel; layoutPanel then sizes the holder to
 * that panel or hides it. The holder is a child of the bar's parent, joined in the first resized
 * that finds one. It is laid out again when the guide, stage or looks panel moves or resizes.
 */
#include "ui/panels/SideBarComponent.h"

#include "BinaryData.h"
#include "app/Palette.h"
#include "app/PreferencesHandler.h"
#include "ui/toolkit/DialogManager.h"

namespace
{
    constexpr int tabHeight = 50;

    // The tool bar's height: the holder's top lines up with the bar's.
    constexpr int panelTop = 50;
}

const juce::String SideBarComponent::versionText = juce::String ("v") + PreferencesHandler::currentVersion;

SideBarComponent::SideBarComponent()
    : heartButton (BinaryData::heart_svg, (size_t) BinaryData::heart_svgSize)
{
    // The holder does not lie inside the bar, so it is given the look and feel itself rather than
    // getting it through the bar.
    lookAndFeel = std::make_unique<BoldItalicLabelLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    panelHolder.setLookAndFeel (lookAndFeel.get());

    for (auto* text : { "File", "Guide", "Stage", "Looks", "Preview", "Update" })
    {
        auto* tab = new juce::TextButton (text);
        tab->setClickingTogglesState (true);
        tab->addListener (this);
        addAndMakeVisible (tab);
        tabs.add (tab);
    }

    looksList.addComponentListener (this);
    stageList.addComponentListener (this);
    backgroundGuide.addComponentListener (this);

    heartButton.setColour (SvgButton::iconColourId, Palette::accentLight);
    heartButton.setColour (SvgButton::iconOnColourId, Palette::white);
    addAndMakeVisible (heartButton);
    heartButton.onClick = [this] { showCredits(); };

    // Asynchronous: the command that ends with this may still be running
    // inside the file menu's own click.
    fileMenu.onDone = [this] { tabs[fileTab]->triggerClick(); };
}

SideBarComponent::~SideBarComponent()
{
    looksList.removeComponentListener (this);
    stageList.removeComponentListener (this);
    backgroundGuide.removeComponentListener (this);

    // Both components let go of the look and feel before it is deleted, so neither is left
    // pointing at it.
    setLookAndFeel (nullptr);
    panelHolder.setLookAndFeel (nullptr);
    lookAndFeel.reset();
}

void SideBarComponent::modelChanged()
{
    if (controller == nullptr)
        return;

    for (auto* panel : std::initializer_list<KorvController::Listener*> { &fileMenu, &stageList, &looksList,
                                                                          &backgroundGuide, &previewMenu })
        controller->addListener (panel);
}

void SideBarComponent::buttonClicked (juce::Button* button)
{
    // Emptied on every click, including the re-entrant clicks that turn other tabs off. That is
    // why those tabs go off before the new panel is added.
    while (panelHolder.getNumChildComponents() > 0)
        panelHolder.removeChildComponent (panelHolder.getNumChildComponents() - 1);

    auto index = tabs.indexOf (static_cast<juce::TextButton*> (button));

    if (button->getToggleState())
    {
        // A tab that was on re-enters here, off, and only empties the holder.
        for (auto* tab : tabs)
            if (tab != button)
                tab->setToggleState (false, juce::sendNotificationSync);

        if (index == updateTab)
            runUpdateTab (*button);
        else
            showPanel (index);
    }

    layoutPanel();
}

void SideBarComponent::showPanel (int tabIndex)
{
    juce::Component* panels[] = { &fileMenu, &backgroundGuide, &stageList, &looksList, &previewMenu };

    // The array follows the Tab order up to previewTab. updateTab, and the -1 of an unknown
    // button, fall outside it and show nothing.
    if (! juce::isPositiveAndBelow (tabIndex, (int) std::size (panels)))
        return;

    auto* panel = panels[tabIndex];
    panel->setVisible (true);
    panelHolder.addChildComponent (panel);

    if (tabIndex == previewTab)
        previewMenu.previewSettingsChanged();
}

void SideBarComponent::runUpdateTab (juce::Button& tab)
{
    if (controller != nullptr && controller->windowed)
    {
        controller->windowed = false;
        controller->updatePreview();
    }

    checkForUpdates();
    // Turned off without notification, so the Update tab never stays on and the holder, emptied by
    // buttonClicked, stays empty.
    tab.setToggleState (false, juce::dontSendNotification);
}

void SideBarComponent::checkForUpdates()
{
    updater.checkForUpdates (false);
}

void SideBarComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    layoutPanel();
}

void SideBarComponent::layoutPanel()
{
    if (auto* panel = panelHolder.getChildComponent (0))
    {
        // The holder's x is the bar's width, which puts it just beside the bar when the bar sits
        // at its parent's left edge.
        panelHolder.setBounds (getWidth(), panelTop, panel->getWidth(), panel->getHeight());
        panelHolder.setVisible (true);
    }
    else
    {
        panelHolder.setVisible (false);
    }
}

void SideBarComponent::resized()
{
    // The holder joins the bar's parent here because the constructor runs before the bar has one.
    if (panelHolder.getParentComponent() == nullptr)
    {
        if (auto* parent = getParentComponent())
            parent->addAndMakeVisible (panelHolder);
    }

    stageList.setMaximumHeight (getHeight());
    looksList.setMaximumHeight (getHeight());

    auto area = getLocalBounds();

    for (auto* tab : tabs)
        tab->setBounds (area.removeFromTop (juce::jmin (tabHeight, area.getHeight())));

    auto strip = juce::jmin (tabHeight, area.getHeight());
    // The heart fills the strip left below the six tabs, inset by 21 at top and bottom. With a bar
    // 400 high the tabs take 300 and the strip is 50, so the heart sits at y 371 and is 8 high. At
    // 300 or less it gets no height.
    heartButton.setBounds (16, getHeight() - strip + 21, juce::jmax (0, getWidth() - 42), juce::jmax (0, strip - 42));
}

void SideBarComponent::paint (juce::Graphics& g)
{
    auto surface = Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack;
    g.setColour (surface);
    g.fillRoundedRectangle (juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2)).toFloat(),
                            5.0f);

    // The version text uses the bottom 50 pixels of the whole bar, the same strip the heart lies
    // in when the bar is taller than the tabs.
    auto strip = juce::jmin (getHeight(), tabHeight);
    g.setColour (Palette::white);
    g.setFont (juce::FontOptions (14.0f, juce::Font::bold | juce::Font::italic));
    g.drawText (versionText, juce::Rectangle<int> (10, getHeight() - strip, juce::jmax (0, getWidth() - 20), strip),
                juce::Justification::centredLeft, true);
}

void SideBarComponent::showCredits()
{
    DialogManager::getInstance()->showMessage ("<3",
                                               "Korvantis is made by a small team of video people, with the help "
                                               "of the operators who tried it on real stages and told us what hurt."
                                               "\r\n\r\n"
                                               "Thanks to everyone who sent a setup file, a bug report or an idea, "
                                               "and to all who lent us a stage to test on. And thank you for using it!",
                                               { "Awww..." });
}
