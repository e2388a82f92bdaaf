#include "ui/toolkit/ProgressDialogComponent.h"

juce::Component::SafePointer<ProgressDialogComponent> ProgressDialogComponent::instance;

namespace
{
    // Closes a progress dialog still open when the framework shuts down, while
    // the desktop it lives on still exists.
    struct ProgressDialogShutdownCloser final : private juce::DeletedAtShutdown
    {
        ~ProgressDialogShutdownCloser() override   { ProgressDialogComponent::close(); }
    };
}

ProgressDialogComponent::ProgressDialogComponent()
    : DialogComponent ("Hang on...", "Progressing", { " Cancel" })
{
    addAndMakeVisible (bar);
    bar.setInterceptsMouseClicks (false, false);

    bar.setSliderStyle (juce::Slider::LinearBar);
    bar.setRange (0.0, 1.0, 0.0);
    bar.setValue (0.0, juce::dontSendNotification);

    // A bar without its value written over it.
    bar.setColour (juce::Slider::trackColourId, juce::Colour::fromString ("FF54276C"));
    bar.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    resized();
}

ProgressDialogComponent::~ProgressDialogComponent()
{
    if (instance.getComponent() == this)
        instance = nullptr;
}

void ProgressDialogComponent::ensureClosedAtShutdown()
{
    static bool registered = false;

    if (registered)
        return;

    // Created after the desktop and the modal manager, so deleted before them.
    juce::Desktop::getInstance();
    juce::ModalComponentManager::getInstance();
    new ProgressDialogShutdownCloser();
    registered = true;
}

void ProgressDialogComponent::show (juce::ModalComponentManager::Callback* callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::unique_ptr<juce::ModalComponentManager::Callback> callbackOwner (callback);

    if (instance == nullptr)
    {
        ensureClosedAtShutdown();
        instance = new ProgressDialogComponent();
    }

    // Entering the modal state twice would drop the callback unseen.
    if (instance->isCurrentlyModal (false))
        return;

    instance->enterModalState (true, callbackOwner.release(), true);
}

void ProgressDialogComponent::update (const juce::String& text, float progress)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* dialog = instance.getComponent();

    if (dialog == nullptr || ! dialog->isCurrentlyModal (true))
        return;

    dialog->message.setText (text);
    dialog->message.layoutForWidth (dialog->viewport.getWidth());
    dialog->message.repaint();
    dialog->bar.setValue (progress, juce::dontSendNotification);
}

void ProgressDialogComponent::close()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* dialog = instance.getComponent())
    {
        instance = nullptr;
        dialog->exitModalState (1);
        delete dialog;
    }
}

void ProgressDialogComponent::buttonChosen (int index)
{
    if (instance.getComponent() == this)
        instance = nullptr;

    exitModalState (index);

    // Deleted inside its own button's click: nothing of this object is touched
    // after this line.
    delete this;
}

void ProgressDialogComponent::resized()
{
    DialogComponent::resized();

    const auto width = getWidth();
    const auto height = getHeight();
    const auto x = juce::jmin (width, 25);
    const auto y = juce::jmin (height, 150);

    bar.setBounds (x, y, width - x - juce::jmin (width - x, 25), juce::jmin (height - y, 40));
}
