// Renders the toolkit's dialogs and widgets to PNG files for a visual check:
//   ToolkitSnapshots <output folder> [seconds to stay open for a screen grab]
#include "BinaryData.h"
#include "app/Palette.h"
#include "ui/toolkit/BoldItalicLabelLookAndFeel.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/ProgressDialogComponent.h"
#include "ui/toolkit/SvgButton.h"
#include "ui/toolkit/VelmorLookAndFeel.h"
#include "tests/ui/toolkit/X11ErrorTolerance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    void writePng (juce::Component& component, const juce::File& file)
    {
        auto image = component.createComponentSnapshot (component.getLocalBounds());
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        std::cout << file.getFullPathName() << "\n";
    }

    struct Gallery : juce::Component
    {
        Gallery()
        {
            for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            {
                juce::String name (BinaryData::namedResourceList[i]);

                if (! name.endsWith ("_svg"))
                    continue;

                int size = 0;
                auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
                auto* button = icons.add (new SvgButton (data, (size_t) size));
                button->setToggleState ((icons.size() % 3) == 0, juce::dontSendNotification);
                addAndMakeVisible (button);
            }

            plain.setButtonText ("Plain");
            toggled.setButtonText ("Toggled");
            toggled.setToggleState (true, juce::dontSendNotification);
            disabled.setButtonText ("Disabled");
            disabled.setEnabled (false);
            heading.setButtonText ("Heading button");
            heading.setLookAndFeel (&headingLook);

            for (auto* b : { &plain, &toggled, &disabled, &heading })
                addAndMakeVisible (b);

            label.setText ("A label in the default look", juce::dontSendNotification);
            addAndMakeVisible (label);

            combo.setTextWhenNothingSelected ("Nothing selected");
            addAndMakeVisible (combo);

            slider.setRange (0.0, 1.0);
            slider.setValue (0.6);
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
    const auto seconds = argc > 2 ? juce::String (argv[2]).getIntValue() : 0;

    {
        VelmorLookAndFeel look;
        look.setColour (DialogComponent::backgroundColourId, juce::Colour::fromString ("FF280040"));
        juce::LookAndFeel::setDefaultLookAndFeel (&look);

        Gallery gallery;
        writePng (gallery, folder.getChildFile ("widgets.png"));

        ProgressDialogComponent::show();
        ProgressDialogComponent::update ("Downloading the new version...", 0.4f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        writePng (*ProgressDialogComponent::instance, folder.getChildFile ("progress-dialog.png"));

        DialogManager::getInstance()->showMessage ("Update available!",
                                                   "A new version of the program is ready to download. "
                                                   "It replaces this one and keeps your documents and preferences.",
                                                   { "Install", "Later", "Skip this version" });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        writePng (*DialogManager::getInstance()->getCurrentDialog(), folder.getChildFile ("message-dialog.png"));

        if (seconds > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);

        DialogManager::getInstance()->close();
        ProgressDialogComponent::close();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
