// A document file opened as the side bar's "Load" or a second launch opens
// it: the readability checks, then the model built from its trees (slices,
// focals, Looks, item states, the guide) and the commit that follows.

#include "FuzzSupport.h"

#include "app/KorvController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Refusals are shown in dialogs; nobody is there to read them.
    class QuietController final : public KorvController
    {
    public:
        QuietController() : KorvController (StartupJobs::skip) {}

    protected:
        void showMessage (const juce::String&, const juce::String&) override {}
    };

    struct Fixture
    {
        Fixture()
        {
            FuzzSupport::home();
            juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            controller = std::make_unique<QuietController>();
        }

        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
        std::unique_ptr<QuietController> controller;
        juce::File document = FuzzSupport::home().getChildFile ("shows/fuzz.korv");
    };

    Fixture& fixture()
    {
        // Lives until the process ends: libFuzzer leaves through exit().
        static auto* instance = new Fixture();
        return *instance;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& f = fixture();
    FuzzSupport::writeInput (f.document, data, size);

    auto* controller = f.controller.get();
    controller->loadDocument (f.document, [controller] { controller->documentLoaded(); });
    return 0;
}
