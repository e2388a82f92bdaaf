#include "app/Look.h"
#include "app/ItemId.h"

Look::Look (const juce::String& lookName)
    : name (lookName), id (newItemId())
{
}
