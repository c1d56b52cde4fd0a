// The editor's frame: which size it opens at, how the grip and hosts resize it, and what it
// remembers for the next editor.
#include "EditorFixture.h"

#include "MainLayout.h"
#include "ThumpvaultIdentifiers.h"

namespace
{
using testsupport::EditorTest;

// One opening case: the size file's text, or none, and the editor size expected from it.
struct OpeningCase
{
    const char* what;
    const char* sizeFile; // null: no file
    int width, height;
};

class EditorOpening : public EditorTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P (EditorOpening, OpensAtACheckedRememberedSize)
{
    const auto& c = GetParam();
    if (c.sizeFile != nullptr)
        writeSizeFile (c.sizeFile);

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), c.width) << c.what;
    EXPECT_EQ (e.getHeight(), c.height) << c.what;
    // The main UI keeps the design size and is only transformed to fit the window.
    EXPECT_EQ (mainUI().getWidth(), MainLayout::designWidth);
    EXPECT_EQ (mainUI().getHeight(), MainLayout::designHeight);

    // The main window is scaled as a whole to the window, and the scale is published.
    const auto shown = juce::Point<float> (2048.0f, 1229.0f).transformedBy (mainUI().getTransform());
    EXPECT_NEAR (shown.x, (float) c.width, 1.0f) << c.what;
    EXPECT_NEAR (shown.y, (float) c.height, 1.5f) << c.what;
    // The published ratio is the window width over the design width, for example 1536 / 2048 =
    // 0.75.
    EXPECT_NEAR ((double) state().properties[UI_SCALE_RATIO], (double) c.width / 2048.0, 1.0e-3) << c.what;
}

// The XML declaration with CRLF, as the editor itself writes it.
const char* const declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Half the design size, 1024 by 614, is the default. Scales below the smallest clamp to
// 0.3330078125, which gives 682 by 409, and scales above 1 clamp to full size. Non-numbers,
// infinity, a missing attribute, broken or non-XML text and another root element fall back to the
// default.
INSTANTIATE_TEST_SUITE_P (SizeFile, EditorOpening, ::testing::Values (
    OpeningCase { "fresh folder", nullptr, 1024, 614 },
    OpeningCase { "three quarters", "<GUISize scale=\"0.75\"/>", 1536, 921 },
    OpeningCase { "full size", "<?xml version=\"1.0\"?>\r\n<GUISize scale=\"1.0\"/>\r\n", 2048, 1229 },
    OpeningCase { "smallest", "<GUISize scale=\"0.3330078125\"/>", 682, 409 },
    OpeningCase { "twice the design size", "<GUISize scale=\"2\"/>", 2048, 1229 },
    OpeningCase { "far too small", "<GUISize scale=\"0.01\"/>", 682, 409 },
    OpeningCase { "zero", "<GUISize scale=\"0\"/>", 682, 409 },
    OpeningCase { "negative", "<GUISize scale=\"-3\"/>", 682, 409 },
    OpeningCase { "not a number", "<GUISize scale=\"nan\"/>", 1024, 614 },
    OpeningCase { "infinite", "<GUISize scale=\"1e99999999999\"/>", 1024, 614 },
    OpeningCase { "no scale", "<GUISize/>", 1024, 614 },
    OpeningCase { "truncated", "<GUISize scale=\"0.75\"", 1024, 614 },
    OpeningCase { "not XML", "scale = 0.75", 1024, 614 },
    OpeningCase { "another document", "<Settings scale=\"0.75\"/>", 1024, 614 }));

// A width and height as the host restores them on the processor, and the editor size expected from
// them.
struct HostCase
{
    const char* what;
    int uiWidth, uiHeight;
    int width, height;
};

class HostSize : public EditorTest, public ::testing::WithParamInterface<HostCase> {};

TEST_P (HostSize, ARestoredHostSizeWinsOverTheFileAndIsChecked)
{
    const auto& c = GetParam();
    writeSizeFile (juce::String (declaration) + "<GUISize scale=\"0.5\"/>");
    // The file says 0.5, so any other size in these cases must come from the processor's stored
    // size.
    processor->uiWidth = c.uiWidth;
    processor->uiHeight = c.uiHeight;

    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), c.width) << c.what;
    EXPECT_EQ (e.getHeight(), c.height) << c.what;
}

// The height is derived from the width at the design aspect: for "no height", 1200 × 1229 / 2048 ≈
// 720.2 gives 720. A wrong height is replaced the same way, and an unset width gives 1024 by 614.
INSTANTIATE_TEST_SUITE_P (State, HostSize, ::testing::Values (
    HostCase { "as stored", 1536, 921, 1536, 921 },
    HostCase { "beyond the maximum", 5000, 3000, 2048, 1229 },
    HostCase { "below the minimum", 100, 60, 682, 409 },
    HostCase { "wrong aspect", 1536, 300, 1536, 921 },
    HostCase { "no height", 1200, 0, 1200, 720 },
    HostCase { "width unset", 0, 921, 1024, 614 }));

// Each asked rectangle is clamped to the width limits, with the height then set by the aspect. The
// scale, the published ratio and the main UI's transform must all equal width / 2048.
TEST_F (EditorTest, ResizingGoesThroughTheLimitsAndTheAspect)
{
    auto& e = openEditor();
    struct { juce::Rectangle<int> asked; int width; } cases[] = {
        { { 0, 0, 1536, 900 }, 1536 },
        { { 0, 0, 4000, 4000 }, 2048 },
        { { 0, 0, 300, 100 }, 682 },
    };

    for (auto& c : cases)
    {
        // The route hosts take (VST3 onSize, LV2 UIs, the standalone window).
        e.setBoundsConstrained (c.asked);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_NEAR ((double) e.getWidth() / e.getHeight(), 2048.0 / 1229.0, 0.005);
        EXPECT_NEAR (e.getScale(), c.width / 2048.0, 1.0e-6);
        EXPECT_NEAR ((double) state().properties[UI_SCALE_RATIO], c.width / 2048.0, 1.0e-6);
        EXPECT_NEAR (mainUI().getTransform().mat00, c.width / 2048.0, 1.0e-6);
    }

    // Only the end of a drag is remembered.
    EXPECT_FALSE (sizeFile().existsAsFile());
}

TEST_F (EditorTest, GripDragAndDoubleClickAreRemembered)
{
    auto& e = openEditor();
    auto& grip = *e.getResizeCorner();
    // The grip sits in the 20 by 20 bottom-right corner of the 1024 by 614 editor.
    EXPECT_EQ (grip.getBounds(), juce::Rectangle<int> (1004, 594, 20, 20));

    // Drag the grip 512 pixels right: the aspect follows, the end of the drag is remembered.
    testsupport::MouseGesture drag { grip, { 10.0f, 10.0f } };
    drag.press();
    // Moving 512 pixels right takes the width from 1024 to 1536, which is scale 0.75.
    drag.dragTo ({ 522.0f, 10.0f });
    drag.releaseAt ({ 522.0f, 10.0f });
    EXPECT_EQ (e.getWidth(), 1536);
    EXPECT_NEAR (e.getHeight(), 921, 1);
    EXPECT_DOUBLE_EQ (rememberedScale(), 0.75);
    EXPECT_EQ (processor->uiWidth, 1536);
    EXPECT_EQ (processor->uiHeight, e.getHeight());

    // Written as the system's other text documents are.
    const auto text = sizeFile().loadFileAsString();
    // The file starts with the UTF-8 declaration and a CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("<GUISize scale=\"0.75\"/>"));

    // A double-click elsewhere changes nothing; on the grip it restores half the design size.
    e.mouseDoubleClick (testsupport::MouseGesture { e, { 100.0f, 100.0f } }.event ({ 100.0f, 100.0f }, {}, 2));
    EXPECT_EQ (e.getWidth(), 1536);
    e.mouseDoubleClick (testsupport::MouseGesture { grip, { 5.0f, 5.0f } }.event ({ 5.0f, 5.0f }, {}, 2));
    EXPECT_EQ (e.getWidth(), 1024);
    EXPECT_EQ (e.getHeight(), 614);
    EXPECT_DOUBLE_EQ (rememberedScale(), 0.5);
    EXPECT_EQ (processor->uiWidth, 1024);

    // The next editor of a fresh instance opens at the remembered scale.
    editor.reset();
    writeSizeFile ("<GUISize scale=\"0.75\"/>");
    processor->uiWidth = 0;
    EXPECT_EQ (openEditor().getWidth(), 1536);
}

TEST_F (EditorTest, TheEditorOpenFlagFollowsTheEditor)
{
    // The output meter is fed only while an editor exists.
    auto meterValue = [this]
    {
        float left = -1.0f;
        struct Catch : corvane::LevelMeter::Listener
        {
            float* out;
            void updateLevelMetersUI (float l, float) override { *out = l; }
        } listener;
        listener.out = &left;
        processor->levelMeter->addListener (&listener);
        // Prepares at 48 kHz with 512-sample blocks and plays a full-velocity note 40 in the first
        // of eight silent blocks. A timer tick then delivers the gathered level to the listener.
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 8; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40, 1.0f), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
        processor->levelMeter->timerCallback();
        processor->levelMeter->removeListener (&listener);
        return left;
    };

    openEditor();
    // With an editor open, the listener receives a positive level.
    EXPECT_GT (meterValue(), 0.0f);
    editor.reset();
    processor->levelMeter->timerCallback();
    // The -1 sentinel is unchanged, so the listener was never called while no editor existed.
    EXPECT_EQ (meterValue(), -1.0f);
}
} // namespace
