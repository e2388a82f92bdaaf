// Renders the toolkit's dialogs and widgets to PNG files for a visual check:
//   ToolkitSnapshots <output folder> [seconds to stay open for a screen grab]
#include "BinaryData.h"
#include "app/Palette.h"
#include "ui/panels/SliceButtonComponent.h"
#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/FlatTextEditor.h"
#include "ui/toolkit/FoldableComponent.h"
#include "ui/toolkit/LabeledComboBox.h"
#include "ui/toolkit/ListComponent.h"
#include "ui/toolkit/PointComponent.h"
#include "ui/toolkit/ProgressDialogComponent.h"
#include "ui/toolkit/SelectableFoldableComponent.h"
#include "ui/toolkit/SvgButton.h"
#include "ui/toolkit/VelmorLookAndFeel.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    // Snapshots the component's own bounds, which works without the component being on screen
    // because each gallery sets its size in its constructor. The old file is deleted first because
    // juce::FileOutputStream appends to an existing file. The file's path is printed.
    void writePng (juce::Component& component, const juce::File& file)
    {
        auto image = component.createComponentSnapshot (component.getLocalBounds());
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        std::cout << file.getFullPathName() << "\n";
    }

    // Shows every SVG resource as a button in a grid of 11 per row, followed by text buttons in
    // plain, toggled, disabled and heading styles, a label, a combo box and a slider.
    struct Gallery : juce::Component
    {
        Gallery()
        {
            for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            {
                juce::String name (BinaryData::namedResourceList[i]);

                // Only resources whose names end in "_svg" become buttons.
                if (! name.endsWith ("_svg"))
                    continue;

                int size = 0;
                auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
                auto* button = icons.add (new SvgButton (data, (size_t) size));
                // The count is taken after the add, so the 3rd, 6th, 9th and so on icons are drawn
                // toggled on.
                button->setToggleState ((icons.size() % 3) == 0, juce::dontSendNotification);
                addAndMakeVisible (button);
            }

            plain.setButtonText ("Plain");
            toggled.setButtonText ("Toggled");
            toggled.setToggleState (true, juce::dontSendNotification);
            disabled.setButtonText ("Disabled");
            disabled.setEnabled (false);
            heading.setButtonText ("Heading button");
            // headingLook is declared after heading, so it is destroyed first. The destructor
            // therefore takes it off the button beforehand.
            heading.setLookAndFeel (&headingLook);

            for (auto* b : { &plain, &toggled, &disabled, &heading })
                addAndMakeVisible (b);

            label.setText ("A label in the default look", juce::dontSendNotification);
            addAndMakeVisible (label);

            combo.setTextWhenNothingSelected ("Nothing selected");
            addAndMakeVisible (combo);

            slider.setRange (0.0, 1.0);
            slider.setValue (0.6);
            // With no text box, only the slider's track and thumb are drawn.
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            addAndMakeVisible (slider);

            setSize (760, 330);
        }

        ~Gallery() override
        {
            heading.setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (Palette::background);
        }

        void resized() override
        {
            for (int i = 0; i < icons.size(); ++i)
                icons[i]->setBounds (10 + (i % 11) * 68, 10 + (i / 11) * 60, 48, 48);

            plain.setBounds (10, 140, 170, 40);
            toggled.setBounds (190, 140, 170, 40);
            disabled.setBounds (370, 140, 170, 40);
            heading.setBounds (550, 140, 200, 40);
            label.setBounds (10, 190, 400, 40);
            combo.setBounds (420, 190, 250, 36);
            slider.setBounds (10, 250, 400, 40);
        }

        juce::OwnedArray<SvgButton> icons;
        juce::TextButton plain, toggled, disabled, heading;
        BoldItalicLabelLookAndFeel headingLook;
        juce::Label label;
        juce::ComboBox combo;
        juce::Slider slider;
    };

    // The inspector's and the side bar's widgets: number rows, an option row,
    // the zoom field and a stage list of foldable screens with slice rows.
    struct PanelGallery : juce::Component, NumberEditor::Traverser
    {
        // Uses sample values of different magnitudes, a large one and a tiny one, with the size
        // pair linked, so the number formatting can be checked.
        PanelGallery()
        {
            position.setPoint ({ 960.0f, 540.0f });
            size.setPoint ({ 1234.567f, 0.005f });
            size.linked = true;
            number.editor->setValue (12.345f);

            options.setItems ("Input", { "Composition", "-", "Layer 1", "Layer 2", "" });
            options.setSelectedIndex (1);
            mixed.setItems ("Mixed values", { "On", "Off" });
            // Index -1 selects no item.
            mixed.setSelectedIndex (-1);

            zoom.setText ("100%");
            // This text is far longer than its 120 px field, so the snapshot shows how overflow is
            // drawn.
            longZoom.setText ("A zoom text far too long for its pill");

            for (auto* c : std::initializer_list<juce::Component*> { &position, &size, &number, &options, &mixed,
                                                                      &zoom, &longZoom, &stage })
                addAndMakeVisible (c);

            buildStageList();
            setSize (760, 520);
        }

        ~PanelGallery() override
        {
            // The destructor body runs before any member is destroyed, so stage lets go of rowLook
            // while both still exist.
            stage.setLookAndFeel (nullptr);
        }

        void buildStageList()
        {
            stage.setName ("Stage");
            stage.setLookAndFeel (&rowLook);
            stage.setWidth (300);
            stage.setMaximumHeight (440);

            auto* screens = new ListComponent();
            screens->setSize (300, 0);

            // Three screens of three slices each. In every screen, slice 2 is hidden and slice 3
            // is locked. Only Screen 1's first slice is selected, Screen 2's rows show a remove
            // button, and Screen 3 is folded.
            for (int screen = 1; screen <= 3; ++screen)
            {
                auto* section = new SelectableFoldableComponent ("Screen " + juce::String (screen));
                section->setHeaderHeight (30);
                section->getHeader().setShown (true);

                auto* rows = new ListComponent();
                rows->indent = 20;

                for (int slice = 1; slice <= 3; ++slice)
                {
                    auto* row = new SliceButtonComponent ("Slice " + juce::String (slice));
                    row->setSize (280, 30);
                    row->setShown (slice != 2);
                    row->setLocked (slice == 3);
                    row->setSelected (screen == 1 && slice == 1);
                    row->setFoldButtonVisible (false);

                    if (screen == 2)
                        row->showRemoveButton();

                    rows->addAndMakeVisible (row);
                }

                section->setContent (rows);
                section->setFolded (screen == 3);
                screens->addAndMakeVisible (section);
            }

            stage.setContent (screens);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (Palette::background);
        }

        void resized() override
        {
            position.setBounds (10, 10, 400, 30);
            size.setBounds (10, 50, 400, 30);
            number.setBounds (110, 90, 150, 30);
            options.setBounds (10, 130, 400, 30);
            mixed.setBounds (10, 170, 400, 30);
            zoom.setBounds (10, 220, 120, 30);
            longZoom.setBounds (140, 220, 120, 30);
            // stage only gets a position here; its width and maximum height were set in
            // buildStageList.
            stage.setTopLeftPosition (440, 10);
        }

        PointComponent position { "Position" }, size { "Size" };
        NumberComponent number;
        LabeledComboBox options, mixed;
        FlatTextEditor zoom { Palette::surfaces[1], Palette::white };
        FlatTextEditor longZoom { Palette::surfaces[1], Palette::white };
        BoldItalicLabelLookAndFeel rowLook;
        FoldableComponent stage;
    };
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: ToolkitSnapshots <output folder> [seconds]\n";
        return 2;
    }

    X11ErrorTolerance::install();
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    // Read as a whole number, so "1.5" gives 1 second.
    const auto seconds = argc > 2 ? juce::String (argv[2]).getIntValue() : 0;

    {
        // look lives only in this block, and the default look and feel is reset to nullptr at the
        // end of the block, before look is destroyed.
        VelmorLookAndFeel look;
        // The dialog background colour is set on the look before it becomes the default and before
        // any dialog is shown.
        look.setColour (DialogComponent::backgroundColourId, juce::Colour::fromString ("FF280040"));
        juce::LookAndFeel::setDefaultLookAndFeel (&look);

        // Both galleries are snapshotted before either one is placed on the desktop.
        Gallery gallery;
        writePng (gallery, folder.getChildFile ("widgets.png"));

        PanelGallery panels;
        writePng (panels, folder.getChildFile ("panel-widgets.png"));

        if (seconds > 0)
        {
            // With a grab time, the panel gallery goes on screen with keyboard focus in the
            // position's X editor, so the focused state can be captured.
            panels.addToDesktop (0);
            panels.setVisible (true);
            panels.position.getXComponent().editor->grabKeyboardFocus();
        }

        ProgressDialogComponent::show();
        ProgressDialogComponent::update ("Downloading the new version...", 0.4f);
        // The 200 ms of message dispatching let the dialog appear before it is snapshotted through
        // its static instance.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        writePng (*ProgressDialogComponent::instance, folder.getChildFile ("progress-dialog.png"));

        DialogManager::getInstance()->showMessage ("Update available!",
                                                   "A new version of the program is ready to download. "
                                                   "It replaces this one and keeps your documents and preferences.",
                                                   { "Install", "Later", "Skip this version" });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        // The message dialog just shown is taken as the current dialog and snapshotted.
        writePng (*DialogManager::getInstance()->getCurrentDialog(), folder.getChildFile ("message-dialog.png"));

        if (seconds > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);

        DialogManager::getInstance()->close();
        ProgressDialogComponent::close();
        // Both dialogs are closed and the loop runs briefly, so closing finishes while the custom
        // look is still the default.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Frees the DeletedAtShutdown objects while the GUI initialiser is still alive.
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
