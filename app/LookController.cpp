#include "app/LookController.h"

LookController::LookController()
{
    // Placeholders until the document is loaded.
    for (int i = 1; i <= maxLooks; ++i)
        looks.add (new Look ("Look " + juce::String (i)));
}
