/*
 * Gives each part of the document (a grandchild of the root) a number and keeps it while the part
 * stays unchanged. Every change notification finds the part it touches and forgets it.
 * takeSnapshot then copies each forgotten or new part under a fresh number and names each
 * remembered part by its number only. Each snapshot rebuilds the list of known parts from the
 * parts it met.
 */
#include "app/DocumentChangeTracker.h"

#include <algorithm>

namespace
{
    juce::NamedValueSet propertiesOf (const juce::ValueTree& tree)
    {
        juce::NamedValueSet properties;

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            auto name = tree.getPropertyName (i);
            properties.set (name, tree[name]);
        }

        return properties;
    }
}

void DocumentChangeTracker::forgetEverything()
{
    known.clear();
}

juce::ValueTree DocumentChangeTracker::partHolding (const juce::ValueTree& document, const juce::ValueTree& tree)
{
    juce::ValueTree part, child, t = tree;

    // Walks up to the top of the tree, with part trailing two levels below the node reached. For
    // document D > child C > part P > X, starting at X the loop ends with t = D and part = P.
    // Starting at C, part stays invalid.
    for (auto parent = t.getParent(); parent.isValid(); t = parent, parent = parent.getParent())
    {
        part = child;
        child = t;
    }

    return t == document ? part : juce::ValueTree();
}

void DocumentChangeTracker::forget (const juce::ValueTree& part)
{
    // An invalid part means a change at the root or child level, or outside the document; those
    // levels are copied whole anyway.
    if (! part.isValid())
        return;

    known.erase (std::remove_if (known.begin(), known.end(), [&] (const KnownPart& k) { return k.part == part; }),
                 known.end());
}

void DocumentChangeTracker::treeChanged (const juce::ValueTree& document, const juce::ValueTree& tree)
{
    forget (partHolding (document, tree));
}

void DocumentChangeTracker::childAdded (const juce::ValueTree& document, const juce::ValueTree&, const juce::ValueTree& child)
{
    // A part may come back (undo) with a content changed while it was out.
    forget (partHolding (document, child));
}

void DocumentChangeTracker::childRemoved (const juce::ValueTree& document, const juce::ValueTree& parent, const juce::ValueTree& child)
{
    // A removal inside a part changes that part. The removed child may itself be a part, so it is
    // forgotten too.
    forget (partHolding (document, parent));
    forget (child);
}

DocumentSnapshot DocumentChangeTracker::takeSnapshot (const juce::ValueTree& document, const juce::Identifier& skippedType)
{
    DocumentSnapshot snapshot;
    snapshot.rootType = document.getType();
    snapshot.rootProperties = propertiesOf (document);

    std::vector<KnownPart> stillKnown;
    auto skipped = false;

    for (auto child : document)
    {
        // Only the first child of the skipped type is left out; any later one is written.
        if (! skipped && child.hasType (skippedType))
        {
            skipped = true;
            continue;
        }

        DocumentSnapshot::Child shell { child.getType(), propertiesOf (child), {} };
        shell.parts.reserve ((size_t) child.getNumChildren());

        for (auto part : child)
        {
            // A linear search through the known parts for each part.
            auto found = std::find_if (known.begin(), known.end(), [&] (const KnownPart& k) { return k.part == part; });

            if (found != known.end())
            {
                shell.parts.push_back ({ found->number, {} });
                stillKnown.push_back (*found);
                continue;
            }

            // A fresh number is used, so the text kept under the part's old number is never taken
            // for the new content.
            auto number = nextNumber++;
            shell.parts.push_back ({ number, part.createCopy() });
            stillKnown.push_back ({ part, number });
        }

        snapshot.children.push_back (std::move (shell));
    }

    // Parts no longer in the document are dropped: should one come back, it
    // is copied anew.
    known = std::move (stillKnown);
    return snapshot;
}
