// The flat XML document against the XmlElement tree: any file, read both
// ways through the bounded reader, must be refused by both or give the same
// elements, attributes, decoded values and numbers. A difference aborts.

#include "FuzzSupport.h"

#include "../support/FlatXmlComparison.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto file = FuzzSupport::home().getChildFile ("input.xml");
    FuzzSupport::writeInput (file, data, size);

    auto tree = platform::BoundedXmlReader::read (file);
    auto flat = platform::BoundedXmlReader::readFlat (file);

    juce::String difference;

    if ((tree == nullptr) != (flat == nullptr))
        difference = tree == nullptr ? "only the flat document accepts it" : "only the XmlElement tree accepts it";
    else if (tree != nullptr)
        difference = flatXmlComparison::describeDifference (*tree, flat->getDocumentElement());

    if (difference.isNotEmpty())
    {
        std::fprintf (stderr, "flat document differs: %s\n", difference.toRawUTF8());
        std::abort();
    }

    return 0;
}
