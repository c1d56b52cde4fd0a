// The modulation tabs driven with real pointer input in windows, and pictures of each tab.
#include "support/GuiTestKit.h"
#include "LFOComponent.h"
#include "ModEnvComponent.h"
#include "ThumpvaultIdentifiers.h"
#include "support/ProcessorFixture.h"

namespace
{
using guitest::Mouse;
using guitest::PopupMenus;

// Adds menu cleanup, parameter unbinding and window-sized tab setup to ProcessorTest, which
// supplies state() and contentFolder.
class ModulationByHandTest : public testsupport::ProcessorTest
{
protected:
    void TearDown() override
    {
        // Closes any menu a failed assertion left open before the base teardown runs.
        PopupMenus::dismissAll();
        ProcessorTest::TearDown();
    }

    /** Declared after a test's components: unbinds the parameters before the controls go, as the
        main window does when it closes. */
    struct Unbinder
    {
        // Locals are destroyed in reverse order, so an Unbinder declared after a component unbinds
        // every parameter of the state before that component's destructor runs.
        ~Unbinder() { for (auto* p : state.getParameters()) p->unBind(); }
        // Held by reference: the state must outlive the Unbinder.
        corvane::PluginState& state;
    };

    corvane::ModulationMatrixState& matrix() { return *state().getModulationState(); }

    /** A tab body the size it has in the window, drawn by the instrument's look and feel. */
    template <typename Tab>
    void prepare (Tab& tab)
    {
        // JUCE keeps only a weak reference to the look and feel, so the state that owns it must
        // outlive the tab.
        tab.setLookAndFeel (state().lookAndFeel.get());
        // The tests that take pictures compare widths against this 840, scaled.
        tab.setSize (840, 273);
    }

    Mouse mouse;
};

TEST_F (ModulationByHandTest, DestinationMenuRoutesClearsAndLeavesAnOffRowOffWhenDismissed)
{
    LFOComponent lfo (*state().getWavetable (LFO1_WAVETABLE), "LFO 1");
    prepare (lfo);
    // The arguments 8 and 3 are the first row and the source. Handle 0 therefore drives row 8, and
    // picking a destination sets its source to 3, as checked below.
    lfo.bindToState (&state(), 0, 8, 3, nullptr);
    Unbinder unbinder { state() };
    guitest::OnDesktop window (lfo);
    auto& handle = lfo.getDestinations().getDestinationButton (0);
    // The menu lists destinationNames in order (checked on the next click), so any index names a
    // real item.
    const auto target = matrix().destinationNames[5];

    mouse.click (handle);
    ASSERT_TRUE (PopupMenus::waitForMenu());
    EXPECT_EQ (PopupMenus::itemTexts(), matrix().destinationNames);
    ASSERT_TRUE (PopupMenus::pick (target));
    EXPECT_TRUE (matrix().getRow (8).enabled);
    EXPECT_EQ (matrix().getRow (8).sourceIndex, 3);
    EXPECT_EQ (handle.getButtonText(), target);

    // The enable button switches the row off but keeps its destination, which the dismissal step
    // below relies on.
    mouse.click (lfo.getDestinations().getEnableButton (0));
    ASSERT_FALSE (matrix().getRow (8).enabled);

    mouse.click (handle);
    ASSERT_TRUE (PopupMenus::waitForMenu());
    // Dismissing the menu without a choice must neither re-enable the row nor change its
    // destination. The pump lets the dismissal finish first.
    PopupMenus::dismissAll();
    guitest::pump (30);
    EXPECT_FALSE (matrix().getRow (8).enabled);
    EXPECT_EQ (matrix().getRow (8).destName, target);

    mouse.click (handle);
    ASSERT_TRUE (PopupMenus::waitForMenu());
    // Choosing "---" clears the destination and resets the source to 0, leaving the row unrouted.
    ASSERT_TRUE (PopupMenus::pick ("---"));
    EXPECT_EQ (matrix().getRow (8).destName, "---");
    EXPECT_EQ (matrix().getRow (8).sourceIndex, 0);
    EXPECT_EQ (handle.getButtonText(), "---");
}

TEST_F (ModulationByHandTest, SustainPointDraggedByHandMovesTheSustainParameter)
{
    corvane::MultiStageEnvelopeComponent editor (*state().getEnvelope (MASTER_ENV_STATE));
    prepare (editor);
    bindEnvelopeKnobs (state(), editor, { MASTER_ATTACK, MASTER_DECAY, MASTER_SUSTAIN, MASTER_RELEASE });
    // Stage 2 starts at 0.4, so dragging it to the top gives a clear change to 1.0.
    state().getEnvelope (MASTER_ENV_STATE)->setAmplitude (2, 0.4f);
    Unbinder unbinder { state() };
    guitest::OnDesktop window (editor);

    auto& display = editor.getDisplay();
    const auto point = display.referencePosition (2) + juce::Point<float> (9.0f, 9.0f);
    // Drags from just off stage 2's reference point to y = 1, near the top edge, which must set
    // that stage's amplitude to its maximum of 1.0.
    mouse.dragBy (display, point, point.withY (1.0f));
    EXPECT_FLOAT_EQ (state().getEnvelope (MASTER_ENV_STATE)->amps[2], 1.0f);
    // The envelope changes at once, but the sustain parameter follows through the message loop, so
    // it is pumped for up to 500.
    EXPECT_TRUE (guitest::pumpUntil ([this] { return state().getParameter (MASTER_SUSTAIN).getRangedValue() == 1.0f; }, 500));
    EXPECT_FALSE (display.getTimeLabel().isVisible());
}

TEST_F (ModulationByHandTest, HoverArrowsAndThumbnailMenuOfAnLfoTable)
{
    auto* table = state().getWavetable (LFO2_WAVETABLE);
    auto folder = contentFolder.getChildFile ("tables");
    folder.createDirectory();
    // Writes three single-cycle 512-sample WAV files: a ramp from -1 to just under 1, a sine, and
    // a square at ±0.8. For example, at i = 0 the ramp gives 2·0 − 1 = -1, which is checked once
    // Ramp is chosen.
    for (auto [name, shape] : { std::pair ("Ramp", 0), { "Sine", 1 }, { "Square", 2 } })
    {
        juce::AudioBuffer<float> cycle (1, 512);
        for (int i = 0; i < 512; ++i)
        {
            const float phase = (float) i / 512.0f;
            cycle.setSample (0, i, shape == 0 ? 2.0f * phase - 1.0f
                                   : shape == 1 ? std::sin (juce::MathConstants<float>::twoPi * phase)
                                                : (phase < 0.5f ? 0.8f : -0.8f));
        }
        // The writer is destroyed at the end of each pass, which flushes the file before the table
        // reads the folder.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            folder.getChildFile (juce::String (name) + ".wav").createOutputStream().release(), 44100.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (cycle, 0, 512);
    }
    table->folder = folder;
    // The tables are listed Ramp, Sine, Square, so starting on Sine means Next moves to Square.
    table->updateTableFromFile (juce::String ("Sine"), true);

    LFOComponent lfo (*table, "LFO 2");
    prepare (lfo);
    // LFO 2 as source 4 with rows from 12.
    lfo.bindToState (&state(), 1, 12, 4, nullptr);
    Unbinder unbinder { state() };
    guitest::OnDesktop window (lfo);
    auto& selector = lfo.getWaveSelector();

    // Hovering shows the arrows but, on this LFO selector, not the edit button.
    mouse.move (selector, { 60.0f, 60.0f });
    EXPECT_TRUE (selector.getNextButton().isVisible());
    EXPECT_FALSE (selector.getEditButton().isVisible());
    mouse.click (selector.getNextButton());
    EXPECT_EQ (table->getName(), "Square");
    EXPECT_TRUE (selector.getPreviousButton().isVisible()); // still hovering the control

    mouse.click (selector, { 100.0f, 60.0f });
    ASSERT_TRUE (PopupMenus::waitForMenu());
    EXPECT_EQ (PopupMenus::itemTexts(), juce::StringArray ({ "Ramp", "Sine", "Square" }));
    guitest::saveSnapshot (guitest::snapshot (*PopupMenus::findOpenMenu()), "lfo-table-menu");
    PopupMenus::dismissAll();
    // Dismissing the thumbnail menu leaves the chosen table unchanged.
    EXPECT_EQ (table->getName(), "Square");

    mouse.click (selector, { 100.0f, 60.0f });
    ASSERT_TRUE (PopupMenus::waitForMenu());
    ASSERT_TRUE (PopupMenus::pick ("Ramp"));
    EXPECT_EQ (table->getName(), "Ramp");
    // Ramp's first sample is -1, which proves the file's samples were loaded and not only its
    // name.
    EXPECT_FLOAT_EQ (table->copyValues().front(), -1.0f);
    mouse.leave (lfo);
    // Leaving the component hides the arrows again.
    EXPECT_FALSE (selector.getNextButton().isVisible());
}

TEST_F (ModulationByHandTest, PicturesOfEachTab)
{
    corvane::MultiStageEnvelopeComponent master (*state().getEnvelope (MASTER_ENV_STATE));
    ModEnvComponent modEnv (*state().getEnvelope (MOD_ENV1));
    LFOComponent lfo (*state().getWavetable (LFO1_WAVETABLE), "LFO 1");
    prepare (master);
    prepare (modEnv);
    prepare (lfo);
    bindEnvelopeKnobs (state(), master, { MASTER_ATTACK, MASTER_DECAY, MASTER_SUSTAIN, MASTER_RELEASE });
    // The mod envelope starts at row 0 as source 1; the LFO starts at row 8 as source 3.
    modEnv.bindToState (&state(), 0, 0, 1, nullptr);
    lfo.bindToState (&state(), 0, 8, 3, nullptr);
    std::vector<float> sine (1024);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 1024.0);
    state().getWavetable (LFO1_WAVETABLE)->updateTableWithWaveform (sine.data(), (int) sine.size());
    state().getParameter (LFO1_SMOOTH).setValueNotifyingHost (0.5f);
    state().getParameter (LFO1_BIPOLAR).setValueNotifyingHost (1.0f);
    // The third argument is the destination index. Routing row 0 and row 9 gives the pictures one
    // routed line on the mod envelope tab and one on the LFO tab.
    matrix().setRow (0, 1, 2, matrix().sourceNames[1], matrix().destinationNames[2]);
    matrix().setRow (9, 3, 4, matrix().sourceNames[3], matrix().destinationNames[4]);
    // ROW10_AMOUNT belongs to row index 9, since amount parameters are numbered row + 1, so the
    // row just routed gets normalised amount 0.
    state().getParameter (ROW10_AMOUNT).setValueNotifyingHost (0.0f);
    for (auto* env : { state().getEnvelope (MASTER_ENV_STATE), state().getEnvelope (MOD_ENV1) })
    {
        env->setTime (1, 0.12f);
        env->setTime (2, 0.8f);
        env->setAmplitude (2, 0.55f);
        env->setTime (3, 1.1f);
    }
    state().getEnvelope (MASTER_ENV_STATE)->currentStage = 1;
    state().getEnvelope (MASTER_ENV_STATE)->stagePosition = 0.3f;
    // Pumped so the tabs pick up the waveform, parameter and envelope changes before the pictures
    // are taken.
    guitest::pump (120);
    // Declared after every tab, so the parameters are unbound before the tabs are destroyed.
    Unbinder unbinder { state() };

    const std::pair<juce::Component*, const char*> tabs[] = { { &master, "tab-master-envelope" },
                                                              { &modEnv, "tab-mod-envelope" },
                                                              { &lfo, "tab-lfo" } };
    for (auto [tab, name] : tabs)
    {
        for (float scale : { 1.0f, 0.5f })
        {
            // Tabs are transparent: judge them on the window's colour, as a user sees them.
            const auto picture = guitest::snapshot (*tab, scale);
            juce::Image onPanel (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
            {
                juce::Graphics g (onPanel);
                g.fillAll (juce::Colour (0xff323e44));
                g.drawImageAt (picture, 0, 0);
            }
            guitest::saveSnapshot (onPanel, juce::String (name) + (scale < 1.0f ? "-half" : ""));
            // At scale 0.5 the width must be roundToInt(420) = 420.
            EXPECT_EQ (picture.getWidth(), juce::roundToInt (840 * scale));

            int drawn = 0;
            // Samples every second pixel in both directions, a quarter of the image. At full
            // scale, 840 × 273 = 229320 pixels, so more than 1146 of about 57000 sampled points,
            // roughly 2 %, must be drawn.
            for (int y = 0; y < picture.getHeight(); y += 2)
                for (int x = 0; x < picture.getWidth(); x += 2)
                    drawn += picture.getPixelAt (x, y).getAlpha() > 0;
            EXPECT_GT (drawn, picture.getWidth() * picture.getHeight() / 200) << name;
        }
    }
}

} // namespace

namespace
{
TEST_F (ModulationByHandTest, OscillatorSelectorPicturesPlainHoveredAndMissing)
{
    auto* table = state().getWavetable (OSC1_WAVETABLE);
    std::vector<float> saw (2048);
    // 2048 samples of a tanh-shaped sine, loaded directly without any file.
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = std::tanh (2.5f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 2048.0f));
    table->updateTableWithWaveform (saw.data(), (int) saw.size());

    corvane::WaveDisplaySelector selector;
    selector.setLookAndFeel (state().lookAndFeel.get());
    selector.pluginState = &state();
    // Turns on the thumbnail menu mode for this selector.
    selector.thumbnailMenu = true;
    selector.setWavetable (table);
    selector.setSize (186, 116);
    guitest::OnDesktop window (selector);

    guitest::saveSnapshot (guitest::snapshot (selector), "wave-selector");
    mouse.move (selector, { 90.0f, 60.0f });
    // Unlike the LFO selector, this one shows its edit button on hover.
    ASSERT_TRUE (selector.getEditButton().isVisible());
    guitest::saveSnapshot (guitest::snapshot (selector), "wave-selector-hover");

    table->updateTableFromFile (juce::String ("Vanished Table"), true);
    // Loading a name with no matching file keeps the name but shows it with "-MISSING" appended.
    EXPECT_EQ (selector.getDisplayName(), "Vanished Table-MISSING");
    guitest::saveSnapshot (guitest::snapshot (selector), "wave-selector-missing");
    mouse.leave (selector);
    // Cleared before the selector is destroyed, so it no longer refers to the state's look and
    // feel.
    selector.setLookAndFeel (nullptr);
}
} // namespace
