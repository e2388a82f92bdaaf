#include "app/KorvantisApplication.h"

START_JUCE_APPLICATION (KorvantisApplication)
