#pragma once

#include "app/DocumentSnapshot.h"

#include <unordered_map>

// Turns document snapshots into the document file's text: the tree as XML,
// as juce::XmlElement::writeTo writes it without a declaration, with lines
// wrapped after 60 characters of attributes, "\r\n" line ends and
// two-space indents. The text of each part is kept, so a part a snapshot
// names only by number costs nothing. Snapshots must come in the order they
// were taken. Used by one thread at a time.
class DocumentTextWriter
{
public:
    // The document's text; empty when the snapshot names a part this writer
    // never received (snapshots lost or out of order).
    juce::MemoryBlock write (const DocumentSnapshot& snapshot);

    // The text options of the document file.
    static juce::XmlElement::TextFormat documentFormat();

private:
    // Puts the text together from the parts' texts; false when a part's
    // lines are not as expected.
    bool writeText (const DocumentSnapshot& snapshot, juce::MemoryOutputStream& out);

    std::unordered_map<int, juce::MemoryBlock> partTexts;
    size_t lastSize = 0;
};
