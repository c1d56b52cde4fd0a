#include <gtest/gtest.h>

#include "support/TestContentFolder.h"

#include <juce_events/juce_events.h>

namespace
{
/** Keeps the framework's message manager alive for the whole run and points every
    processor at a throw-away content folder. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        testsupport::useFreshContentFolder();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
