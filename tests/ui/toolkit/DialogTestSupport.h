#pragma once

#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/DialogManager.h"
#include "ui/toolkit/ProgressDialogComponent.h"

#include <gtest/gtest.h>

namespace ToolkitTest
{
    // What a modal callback received, and whether it was deleted. Shared with
    // the callback, which may outlive the test that made it.
    struct Record
    {
        std::vector<int> results;
        bool deleted = false;
    };

    using RecordPtr = std::shared_ptr<Record>;

    inline RecordPtr makeRecord()    { return std::make_shared<Record>(); }

    struct RecordingCallback : juce::ModalComponentManager::Callback
    {
        explicit RecordingCallback (RecordPtr r, std::function<void (int)> then = {})
            : record (std::move (r)), afterwards (std::move (then)) {}

        ~RecordingCallback() override   { record->deleted = true; }

        void modalStateFinished (int result) override
        {
            record->results.push_back (result);

            if (afterwards)
                afterwards (result);
        }

        RecordPtr record;
        std::function<void (int)> afterwards;
    };

    inline juce::ModalComponentManager::Callback* recordInto (RecordPtr r, std::function<void (int)> then = {})
    {
        return new RecordingCallback (std::move (r), std::move (then));
    }

    // Waits until the modal state ended for the callback: the framework calls
    // it, or drops it uncalled, on a message of its own, then deletes it.
    inline bool waitUntilFinished (const RecordPtr& r)
    {
        return pumpUntil ([r] { return r->deleted; });
    }

    // Leaves no dialog open behind a test, whatever it did.
    struct DialogTest : ::testing::Test
    {
        void SetUp() override
        {
            X11ErrorTolerance::install();
        }

        void TearDown() override
        {
            DialogManager::getInstance()->close();
            ProgressDialogComponent::close();
            handleMessagesPostedSoFar();
        }

        template <typename ComponentType>
        static ComponentType* findChild (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
                if (auto* found = dynamic_cast<ComponentType*> (child))
                    return found;

            return nullptr;
        }
    };
}
