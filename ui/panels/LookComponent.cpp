/*
 * Runs the inspector's Look panel. currentLookChanged fills the name, the content size and the
 * input choice from the controller's current Look. Each edit writes into that Look and then tells
 * the controller through lookNameChanged, lookResolutionChanged or regionOfInterestChanged. The
 * input box lists "Manual", the controller's preset names, a separator and "Create...", so a
 * preset's position in the box is its index in getPresetNames plus one. "Create..." asks for a
 * setup file, through browseForOutputSetup or an async file chooser, saves it as a preset, and
 * binds the Look to it.
 */
#include "ui/panels/LookComponent.h"

#include "BinaryData.h"
#include "app/Palette.h"
#include "platform/SystemFolders.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/KeyboardFocusReturn.h"

#include <cmath>

// Box entries are told apart by comparing the box's text with these two strings.
const juce::String LookComponent::manualItem ("Manual");
const juce::String LookComponent::createItem ("Create...");

namespace
{
    void styleIcon (SvgButton& button)
    {
        button.setColour (SvgButton::iconColourId, Palette::accentLight);
        button.setColour (SvgButton::iconOnColourId, Palette::white);
    }

    // A content size is a whole number of pixels, at least one.
    bool isUsableSize (float value)
    {
        // isfinite rejects NaN and infinities, the lower bound rejects zero and negatives, and the
        // upper bound keeps the (int) cast in onContentSizeChanged within int range. Example: 0.5
        // is rejected, and 1920.7 passes and becomes 1920.
        return std::isfinite (value) && value >= 1.0f && value < 2147483648.0f;
    }
}

LookComponent::LookComponent()
    : nextButton (BinaryData::chevron_circle_right_svg, (size_t) BinaryData::chevron_circle_right_svgSize),
      previousButton (BinaryData::chevron_circle_left_svg, (size_t) BinaryData::chevron_circle_left_svgSize),
      addFocalButton (BinaryData::plus_circle_svg, (size_t) BinaryData::plus_circle_svgSize),
      titleLookAndFeel (std::make_unique<BoldItalicLabelLookAndFeel>()),
      comboLookAndFeel (std::make_unique<BoldLabelLookAndFeel>())
{
    // The name is edited on a single click, not a double click, and losing focus keeps the typed
    // text rather than throwing it away.
    nameLabel.setEditable (true, false, false);
    // A scale of 1.0 keeps long names from being squeezed horizontally to fit.
    nameLabel.setMinimumHorizontalScale (1.0f);
    nameLabel.setLookAndFeel (titleLookAndFeel.get());
    // Only edits reach this handler: the panel sets the text elsewhere with dontSendNotification.
    nameLabel.onTextChange = [this] { onNameChanged(); };
    addAndMakeVisible (nameLabel);

    for (auto* button : { &nextButton, &previousButton, &addFocalButton })
        styleIcon (*button);

    nextButton.onClick = [this] { onNextLook(); };
    previousButton.onClick = [this] { onPreviousLook(); };
    addFocalButton.onClick = [this] { onAddFocal(); };
    addAndMakeVisible (nextButton);
    addAndMakeVisible (previousButton);
    // The add-focal button starts hidden; selectionChanged shows it once something is selected.
    addChildComponent (addFocalButton);

    inputSelection.setLookAndFeel (comboLookAndFeel.get());
    // The item index is ignored: the handler goes by the box's text.
    inputSelection.onItemSelected = [this] (int) { onInputSelectionChanged(); };
    // Shown also while there is no preset: its "Create..." makes the first one.
    addAndMakeVisible (inputSelection);

    addAndMakeVisible (contentSize);
}

LookComponent::~LookComponent()
{
    // Members are destroyed in reverse order, so the owned look-and-feels go before the label and
    // box that use them; detaching them here means neither is left pointing at a deleted
    // look-and-feel.
    inputSelection.setLookAndFeel (nullptr);
    nameLabel.setLookAndFeel (nullptr);
}

//==============================================================================
void LookComponent::selectionChanged()
{
    if (controller != nullptr)
        addFocalButton.setVisible (! controller->getSelectedIds().isEmpty());
}

void LookComponent::modelChanged()
{
    selectionChanged();
    currentLookChanged();
}

void LookComponent::lookRenamed (Look* look)
{
    if (controller != nullptr && look != nullptr && look == controller->getCurrentLook())
        nameLabel.setText (look->getName(), juce::dontSendNotification);
}

juce::StringArray LookComponent::getInputSelectionItems() const
{
    // Constructed from one string, the array starts with "Manual" at index 0, which is what gives
    // presets their offset of one.
    juce::StringArray items (manualItem);

    if (controller != nullptr)
        items.addArray (controller->getPresetNames());

    items.add ("-");
    items.add (createItem);
    return items;
}

void LookComponent::currentLookChanged()
{
    if (controller == nullptr)
        return;

    auto* look = controller->getCurrentLook();

    // With no current Look the fields keep whatever they showed last.
    if (look == nullptr)
        return;

    nameLabel.setText (look->getName(), juce::dontSendNotification);

    contentSize.setPoint ({ (float) look->getWidth(), (float) look->getHeight() });
    auto lookId = look->getUid();
    // The callback is bound again for each Look shown, with that Look's id captured, so an edit
    // lands on the Look that was shown, not on whichever Look is current when the edit arrives.
    contentSize.onChange = [this, lookId] { onContentSizeChanged (lookId); };

    // The items are rebuilt on every refresh, so added or removed presets appear.
    inputSelection.setItems ("Input Selection", getInputSelectionItems());
    showRegionOfInterest (*look);
}

void LookComponent::showRegionOfInterest (const Look& look)
{
    // Example: with presets {A, B} and roi file "B", the index is 1 and the box shows item 2; an
    // empty roi file or a preset that is gone gives -1, which shows item 0, "Manual", together
    // with the content size.
    auto index = controller->getPresetNames().indexOf (look.getRoiFile());
    inputSelection.setSelectedIndex (index + 1);
    contentSize.setVisible (index == -1);
}

//==============================================================================
void LookComponent::onNameChanged()
{
    if (controller == nullptr)
        return;

    if (auto* look = controller->getCurrentLook())
    {
        look->setName (nameLabel.getText());
        // The name goes straight into the Look, and the controller hears of it afterwards.
        controller->lookNameChanged();
    }
}

void LookComponent::onNextLook()
{
    if (controller == nullptr)
        return;

    // Alt held while clicking next adds a new Look instead of stepping to the next one.
    if (juce::ModifierKeys::currentModifiers.isAltDown())
        controller->addLook();
    else
        controller->nextLook();
}

void LookComponent::onPreviousLook()
{
    if (controller != nullptr)
        controller->previousLook();
}

void LookComponent::onAddFocal()
{
    if (controller != nullptr)
        controller->addFocal();
}

void LookComponent::onContentSizeChanged (juce::int64 lookId)
{
    if (controller == nullptr)
        return;

    // The Look is found by id: it may have gone since the panel was refreshed.
    auto* look = controller->findLook (lookId);
    auto wanted = contentSize.getPoint();

    // The Look rescales its focals by the new size: a size that is not a
    // usable number of pixels would break every focal's placement.
    if (look == nullptr || ! isUsableSize (wanted.x) || ! isUsableSize (wanted.y)
        || ! look->setResolution ((int) wanted.x, (int) wanted.y))
    {
        // Any rejected value puts every field back to what the Look holds, so the typed value is
        // not left on screen.
        currentLookChanged();
        return;
    }

    // The field shows the whole pixels the Look took, not the fraction typed.
    contentSize.setPoint ({ (float) look->getWidth(), (float) look->getHeight() });
    controller->lookResolutionChanged();
}

void LookComponent::onInputSelectionChanged()
{
    if (controller == nullptr)
        return;

    auto text = inputSelection.getText();
    auto* look = controller->getCurrentLook();

    if (text == createItem)
    {
        // "Create..." is a command, not a choice: the box goes back to the
        // Look's own choice at once, so that a cancelled or failed create
        // leaves "Create..." free to be chosen again.
        if (look != nullptr)
            showRegionOfInterest (*look);

        chooseOutputSetup();
        return;
    }

    if (look == nullptr)
        return;

    // "Manual" is stored as an empty roi file, which no preset name matches.
    look->setRoiFile (text == manualItem ? juce::String() : text);
    controller->regionOfInterestChanged();
}

void LookComponent::chooseOutputSetup()
{
    auto documents = platform::getUserDocumentsFolder();
    // Without a documents folder the chooser starts from an empty file; otherwise it starts in a
    // fixed subfolder of the documents folder.
    auto startFolder = documents == juce::File() ? juce::File()
                                                 : documents.getChildFile ("Resolume Arena/Presets/Advanced Output");

    // With the hook set, no chooser is made and the method returns here.
    if (browseForOutputSetup)
    {
        browseForOutputSetup (startFolder);
        return;
    }

    // The chooser is kept in a member so it lives for as long as the async launch is running.
    chooser = std::make_unique<juce::FileChooser> ("Select Output Setup File", startFolder, "*.xml", true);

    // The SafePointer turns into null if the panel is deleted before the chooser answers, and the
    // callback then does nothing.
    juce::Component::SafePointer<LookComponent> self (this);
    KeyboardFocusReturn::launch (*chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [self] (const juce::FileChooser& fc)
                                 {
                                     if (self != nullptr)
                                         self->onOutputSetupChosen (fc.getResult());
                                 });
}

void LookComponent::onOutputSetupChosen (const juce::File& setupFile)
{
    // An empty path is what a cancelled chooser gives.
    if (controller == nullptr || setupFile.getFullPathName().isEmpty())
        return;

    auto saved = controller->savePreset (setupFile);
    // Presets are read again so the new one appears in getPresetNames and in the rebuilt box.
    controller->reloadPresets();

    auto items = getInputSelectionItems();
    inputSelection.setItems ("Input Selection", items);

    // The expected preset name is the file's name plus " ROI". Example: "Stage.xml" gives "Stage
    // ROI".
    auto presetName = setupFile.getFileNameWithoutExtension() + " ROI";
    auto* look = controller->getCurrentLook();

    // Binding the Look to a preset deletes its focals: a preset that could
    // not be made must leave the Look as it was.
    if (saved.failed() || look == nullptr || ! controller->getPresetNames().contains (presetName))
    {
        if (look != nullptr)
            showRegionOfInterest (*look);

        DialogManager::getInstance()->showMessage ("Input Selection",
                                                   saved.failed() ? saved.getErrorMessage()
                                                                  : "No input preset named " + presetName + " was found.",
                                                   { "OK" });
        return;
    }

    // The added one accounts for "Manual" at index 0.
    inputSelection.setSelectedIndex (controller->getPresetNames().indexOf (presetName) + 1);
    look->setRoiFile (presetName);
    controller->regionOfInterestChanged();
}

//==============================================================================
void LookComponent::resized()
{
    // A 10-pixel margin on each side; jmax keeps the sizes from going negative in a tiny panel.
    auto w = juce::jmax (0, getWidth() - 20);
    auto h = juce::jmax (0, getHeight() - 20);
    auto rowTop = juce::jmin (h, 60);
    auto e = w;

    for (auto* button : { &nextButton, &previousButton, &addFocalButton })
    {
        auto buttonWidth = e < 30 ? juce::jmax (0, e - 4) : 26;
        // Buttons go right to left, 30 apart. Example: a width of 350 gives w = 330, so next sits
        // at x 312, previous at 282 and add-focal at 252, and the name label is 240 wide. The
        // add-focal button keeps its space even while it is hidden.
        button->setBounds ((e - juce::jmin (e, 30)) + 12, 10, buttonWidth, rowTop);
        e -= 30;
    }

    nameLabel.setBounds (10, 10, juce::jmax (0, e), rowTop);

    auto y = 10 + rowTop;
    auto bottom = getHeight() - 10;

    if (inputSelection.isVisible())
    {
        auto rowHeight = juce::jmax (0, juce::jmin (bottom - y, 30));
        inputSelection.setBounds (10, y, w, rowHeight);
        y += rowHeight;
    }

    // Each row is clipped to the space above the bottom margin. Example: at a height of 140 the
    // box takes 70–100 and the content size 100–130; at 110 the content size gets a height of
    // zero.
    contentSize.setBounds (10, y, w, juce::jmax (0, juce::jmin (bottom - y, 30)));
}

void LookComponent::paint (juce::Graphics& g)
{
    // With fewer than two palette surfaces the panel is drawn transparent.
    g.setColour (Palette::surfaces.size() > 1 ? Palette::surfaces[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (juce::Rectangle<int> (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2)).toFloat(),
                            5.0f);
}
