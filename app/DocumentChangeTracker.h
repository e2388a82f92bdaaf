#pragma once

#include "app/DocumentSnapshot.h"

// Follows which parts of a document changed since the last snapshot, so that
// a save copies only those on the message thread: a part is a grandchild of
// the document's root (a Look, a screen, a list of item states). The root
// and its children are small and are taken whole every time.
//
// The owner reports every change of the document (it listens to the tree)
// and a replaced document. Snapshots must be written in the order they were
// taken, each one: a part left out of a snapshot is one whose text an
// earlier snapshot carried. Message thread only.
class DocumentChangeTracker
{
public:
    // The document was replaced: nothing written before can be kept.
    void forgetEverything();

    // A property of tree changed, or the order of its children.
    void treeChanged (const juce::ValueTree& document, const juce::ValueTree& tree);

    void childAdded (const juce::ValueTree& document, const juce::ValueTree& parent, const juce::ValueTree& child);
    void childRemoved (const juce::ValueTree& document, const juce::ValueTree& parent, const juce::ValueTree& child);

    // The document without the first child of type skippedType, with copies
    // of the parts changed since the previous snapshot (and of new parts).
    DocumentSnapshot takeSnapshot (const juce::ValueTree& document, const juce::Identifier& skippedType);

    // The grandchild of the document's root that holds tree (or is tree); an
    // invalid tree for the root, its children and trees outside the document.
    static juce::ValueTree partHolding (const juce::ValueTree& document, const juce::ValueTree& tree);

private:
    // A part whose text the writer has, or will have once the snapshots
    // taken so far are written.
    struct KnownPart
    {
        juce::ValueTree part;
        int number;
    };

    void forget (const juce::ValueTree& part);

    std::vector<KnownPart> known;
    int nextNumber = 1;
};
