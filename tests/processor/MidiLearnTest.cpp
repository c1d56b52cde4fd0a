/*
 * Exercises MIDI learn through the fixture's processor. A parameter is armed through its popup
 * menu's result handler, and the next controller that arrives in a processed block is bound to it
 * and moves it at once. The bindings live in the state's midiControllers map, which travels inside
 * the host state block and the preset XML. The helpers keep the order a host would use:
 * prepareToPlay in SetUp, then menu choices, then one block per controller message.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"

using testsupport::ProcessorTest;

namespace
{
// These are the item IDs that popupMenuResult acts on and that createPopupMenu gives its items;
// the menu test compares itemID against unlearn.
constexpr int learn = 1;    // the parameter menu's "Midi Learn"
constexpr int unlearn = 2;  // and "Midi Unlearn"
} // namespace

class MidiLearn : public ProcessorTest
{
protected:
    void SetUp() override
    {
        ProcessorTest::SetUp();
        // sendController calls processBlock, so the processor must be prepared first; every buffer
        // uses the same blockSize announced here.
        processor->prepareToPlay (48000.0, blockSize);
    }

    corvane::ExoAudioParameter& parameter (const juce::String& id) { return state().getParameter (id); }

    // Goes through the same result handler a clicked menu item would reach, so no menu has to be
    // shown.
    void choose (const juce::String& id, int menuItem) { state().popupMenuResult (parameter (id), menuItem); }

    /** One block carrying a single controller message, as a host would deliver it. */
    void sendController (int controller, int value, int channel = 1)
    {
        juce::MidiBuffer midi;
        // Sample offset 17 lies inside the 128-sample block, so the event is not at the block's
        // edge.
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 17);
        juce::AudioBuffer<float> buffer (2, blockSize);
        processor->processBlock (buffer, midi);
    }

    // Gives the bytes a host would store for the project, for the restore tests to replay.
    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    static constexpr int blockSize = 128;
};

TEST_F (MidiLearn, TheNextControllerIsLearntAndThenMovesTheParameter)
{
    auto& cutoff = parameter (FILTER_CUTOFF);
    choose (FILTER_CUTOFF, learn);
    EXPECT_TRUE (cutoff.awaitingController);

    // Channel 9 here and channels 1 to 16 in the loop below show that neither learning nor moving
    // depends on the channel.
    sendController (74, 127, 9);  // any channel
    EXPECT_EQ (cutoff.midiController, 74);
    EXPECT_FALSE (cutoff.awaitingController);
    // The parameter takes the controller value divided by 127, so 127 gives 1.0 and 64 gives 64 /
    // 127.
    EXPECT_FLOAT_EQ (cutoff.getValue(), 1.0f) << "the controller that is learnt moves the parameter at once";

    for (int value : { 0, 64, 127, 1 })
    {
        // The channel is 1 + value % 16: 0 and 64 go on channel 1, 127 on channel 16 and 1 on
        // channel 2, and each still reaches the parameter.
        sendController (74, value, 1 + value % 16);
        EXPECT_FLOAT_EQ (cutoff.getValue(), (float) value / 127.0f) << "CC value " << value;
    }

    sendController (75, 127);
    // The loop ended on value 1, so the cutoff must still read 1 / 127 after controller 75.
    EXPECT_FLOAT_EQ (cutoff.getValue(), 1.0f / 127.0f) << "other controllers leave it alone";
}

TEST_F (MidiLearn, BankSelectSustainAndChannelModeMessagesAreNeverLearnt)
{
    auto& resonance = parameter (FILTER_RES);
    const auto before = resonance.getValue();
    choose (FILTER_RES, learn);

    // None of these controllers binds or moves the parameter, and the request stays armed through
    // all six.
    for (int controller : { 0, 64, 120, 121, 123, 127 })
    {
        sendController (controller, 100);
        EXPECT_EQ (resonance.midiController, -1) << "CC " << controller;
        EXPECT_EQ (resonance.getValue(), before) << "CC " << controller;
        EXPECT_TRUE (resonance.awaitingController) << "still waiting after CC " << controller;
    }

    // Each pass unlearns first so the previous controller is dropped, then arms again; 63, 65 and
    // 119 sit next to refused numbers yet are learnt.
    for (int controller : { 1, 32, 63, 65, 119 })
    {
        choose (FILTER_RES, unlearn);
        choose (FILTER_RES, learn);
        sendController (controller, 0);
        EXPECT_EQ (resonance.midiController, controller) << "CC " << controller;
    }
}

TEST_F (MidiLearn, UnlearnForgetsTheControllerAndTheMenuFollows)
{
    auto& gain = parameter (MASTER_GAIN);
    choose (MASTER_GAIN, learn);
    sendController (7, 100);
    ASSERT_EQ (gain.midiController, 7);

    // The menu built after learning must offer an enabled "Midi Unlearn" item and an item whose
    // text names the bound controller.
    const auto menu = gain.createPopupMenu();
    juce::PopupMenu::MenuItemIterator learnt (menu);
    bool unlearnEnabled = false, showsController = false;
    while (learnt.next())
    {
        unlearnEnabled = unlearnEnabled || (learnt.getItem().itemID == unlearn && learnt.getItem().isEnabled);
        showsController = showsController || learnt.getItem().text == "CC 7";
    }
    EXPECT_TRUE (unlearnEnabled);
    EXPECT_TRUE (showsController);

    // Unlearning sets midiController back to -1 and removes the entry from the map, so a later CC
    // 7 moves nothing.
    choose (MASTER_GAIN, unlearn);
    EXPECT_EQ (gain.midiController, -1);
    const auto value = gain.getValue();
    sendController (7, 3);
    EXPECT_EQ (gain.getValue(), value) << "a forgotten controller moves nothing";
    EXPECT_TRUE (state().midiControllers.getAssignments().empty());
}

TEST_F (MidiLearn, OneControllerOneParameterAndOneParameterArmedAtATime)
{
    auto& cutoff = parameter (FILTER_CUTOFF);
    auto& resonance = parameter (FILTER_RES);
    auto& drive = parameter (FILTER_DRIVE);

    choose (FILTER_CUTOFF, learn);
    // Binds controller 20 to the cutoff with value 0, which is why the cutoff still reads 0.0
    // after the controller moves away.
    sendController (20, 0);
    choose (FILTER_RES, learn);
    choose (FILTER_DRIVE, learn);  // replaces the resonance's request
    EXPECT_FALSE (resonance.awaitingController);
    // Controller 20 now goes to the drive, which takes value 127 as 1.0, and the cutoff loses it
    // because one controller serves one parameter.
    sendController (20, 127);

    EXPECT_EQ (drive.midiController, 20);
    EXPECT_EQ (cutoff.midiController, -1) << "the controller moved to the parameter learnt last";
    EXPECT_EQ (resonance.midiController, -1);
    EXPECT_FLOAT_EQ (drive.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (cutoff.getValue(), 0.0f);

    // Learning again moves the parameter to its new controller.
    choose (FILTER_DRIVE, learn);
    // After relearning, the drive follows 21 and the map no longer holds 20 for anyone.
    sendController (21, 0);
    EXPECT_EQ (drive.midiController, 21);
    EXPECT_EQ (state().midiControllers.getParameterFor (20), nullptr);

    // Choosing "Midi Learn" twice withdraws the request.
    choose (FILTER_CUTOFF, learn);
    // The second choice withdraws the first, so controller 22 that follows binds to nothing.
    choose (FILTER_CUTOFF, learn);
    sendController (22, 50);
    EXPECT_EQ (cutoff.midiController, -1);
    EXPECT_EQ (state().midiControllers.getParameterFor (22), nullptr);
}

TEST_F (MidiLearn, ControllersStillLearnAndMoveWhileTheSequencerReplacesTheNotes)
{
    // A value of 1.0 switches the sequencer on; learning and moving must still work while it runs.
    parameter (SEQUENCER_ON).setValue (1.0f);
    choose (FILTER_CUTOFF, learn);
    sendController (74, 127);
    EXPECT_EQ (parameter (FILTER_CUTOFF).midiController, 74);
    sendController (74, 0);
    EXPECT_FLOAT_EQ (parameter (FILTER_CUTOFF).getValue(), 0.0f);
}

/** Records whether the host was told of a change outside the parameters. */
struct StateChangeCounter : juce::AudioProcessorListener
{
    // Parameter changes are ignored here; only notices flagged nonParameterStateChanged are
    // counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++stateChanges;
    }
    int stateChanges = 0;
};

TEST_F (MidiLearn, TheHostHearsOfALearntControllerButNotOfARestoredMap)
{
    choose (FILTER_CUTOFF, learn);
    sendController (74, 10);
    // The saved state holds only the CC 74 binding, so restoring it later does change the map.
    const auto saved = hostState();
    // Lets whatever the first learn queued be delivered before the counter is attached, so only
    // the second learn is counted.
    testsupport::pumpMessages (100);

    StateChangeCounter host;
    processor->addListener (&host);
    choose (MASTER_GAIN, learn);
    sendController (7, 10);
    // The notice reaches the listener through the message loop, so it is counted only after the
    // messages are pumped.
    testsupport::pumpMessages (100);
    EXPECT_GE (host.stateChanges, 1) << "a learnt controller changes the project, so the host must save it";

    host.stateChanges = 0;
    // Replacing the current map with the one in the saved block must not be reported as a change
    // the project needs to save.
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    testsupport::pumpMessages (100);
    EXPECT_EQ (host.stateChanges, 0) << "restoring a project's own map leaves the project unmodified";
    processor->removeListener (&host);
}

TEST_F (MidiLearn, AssignmentsSurviveAHostStateRoundTrip)
{
    choose (FILTER_CUTOFF, learn);
    sendController (74, 10);
    choose (MASTER_GAIN, learn);
    sendController (7, 10);
    const auto saved = hostState();

    // A fresh instance stands in for a project reopened in a new session.
    ThumpvaultAudioProcessor restored;
    restored.prepareToPlay (48000.0, blockSize);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    // Writing the restored state back gives byte-identical output, which includes the map.
    EXPECT_EQ (again, saved) << "the restored instance saves what it was given";

    auto& cutoff = restored.pluginState.getParameter (FILTER_CUTOFF);
    EXPECT_EQ (cutoff.midiController, 74);
    EXPECT_EQ (restored.pluginState.getParameter (MASTER_GAIN).midiController, 7);

    juce::MidiBuffer midi;
    // Controller 74 on channel 3 at value 127 must move the restored binding to 1.0.
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 127), 0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    restored.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (cutoff.getValue(), 1.0f);
}

TEST_F (MidiLearn, ADocumentWithoutAMapLoadsAsBeforeAndKeepsTheCurrentMap)
{
    // Written before any controller was learnt, as older versions and plain presets are.
    testsupport::randomiseParameters (*processor, 77);
    const auto older = state().convertStateToXml();
    // A precondition of the test: a state saved with no bindings has no map element at all.
    ASSERT_EQ (older->getChildByName (corvane::MidiControllerMap::tagName), nullptr);
    const auto values = testsupport::parameterValues (*processor);

    testsupport::randomiseParameters (*processor, 78);
    choose (FILTER_CUTOFF, learn);
    sendController (74, 127);

    // Loading a document with no map restores the values but leaves the existing bindings
    // untouched.
    state().updateStateFromXML (older.get());
    EXPECT_EQ (testsupport::parameterValues (*processor), values);
    EXPECT_EQ (parameter (FILTER_CUTOFF).midiController, 74) << "the player's assignment stays";

    // A preset that brings its own map replaces the current one; a host state with an empty
    // map restores a session that had none.
    auto withMap = state().convertStateToXml();
    auto* map = withMap->getChildByName (corvane::MidiControllerMap::tagName);
    ASSERT_NE (map, nullptr);
    // The map is cut down to a single entry binding controller 1 to the resonance, so loading it
    // must drop the cutoff's CC 74.
    map->deleteAllChildElements();
    auto* entry = map->createNewChildElement ("CC");
    entry->setAttribute ("number", 1);
    entry->setAttribute ("parameter", FILTER_RES);
    state().updateStateFromXML (withMap.get());
    EXPECT_EQ (parameter (FILTER_CUTOFF).midiController, -1);
    EXPECT_EQ (parameter (FILTER_RES).midiController, 1);

    // An empty map element is not the same as a missing one: it clears every binding.
    map->deleteAllChildElements();
    state().updateStateFromXML (withMap.get());
    EXPECT_TRUE (state().midiControllers.getAssignments().empty());
}

TEST_F (MidiLearn, DamagedMapEntriesAreSkipped)
{
    juce::XmlElement map (corvane::MidiControllerMap::tagName);
    struct Entry { const char* number; juce::String parameter; };
    // The entries cover a refused controller (64), an out-of-range number (200), a non-number
    // ("x") and an unknown parameter; controller 6 is named twice, so only its last entry
    // survives.
    const Entry entries[] = { { "64", FILTER_CUTOFF }, { "200", FILTER_CUTOFF }, { "x", FILTER_CUTOFF },
                              { "5", "noSuchParameter" }, { "6", FILTER_DRIVE }, { "6", FILTER_RES } };
    for (const auto& e : entries)
    {
        auto* cc = map.createNewChildElement ("CC");
        cc->setAttribute ("number", e.number);
        cc->setAttribute ("parameter", e.parameter);
    }

    // Reads the map directly against the state's parameters, without going through a state block.
    state().midiControllers.readXml (map, state().getParameters());
    const auto assignments = state().midiControllers.getAssignments();
    ASSERT_EQ (assignments.size(), 1u);
    EXPECT_EQ (assignments[0].controller, 6);
    EXPECT_EQ (assignments[0].parameter, &parameter (FILTER_RES)) << "a controller named twice goes to the last";
    // The drive loses controller 6 to the later entry, so it ends up with no binding.
    EXPECT_EQ (parameter (FILTER_DRIVE).midiController, -1);
}
