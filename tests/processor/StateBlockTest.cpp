/*
 * Checks the block exchanged with the host: a 4-byte magic and a little-endian length, then one
 * line of UTF-8 XML and a zero byte. A saved block must restore every parameter and the effects
 * they drive, and saving again must give the same bytes. Damaged or mislabelled blocks must leave
 * everything as it was. The root tag match and value parsing are lenient, and the tests also cover
 * the editor size and the program name.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"

using testsupport::ProcessorTest;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The length field is written as given and not taken from text, so a test can claim more or fewer
// bytes than follow; terminate adds the final zero byte.
juce::MemoryBlock makeBlock (juce::uint32 magic, juce::uint32 length, const juce::String& text, bool terminate = true)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) magic);
    out.writeInt ((int) length);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (terminate)
        out.writeByte (0);
    out.flush();
    return block;
}
} // namespace

class StateBlock : public ProcessorTest {};

TEST_F (StateBlock, HasTheBinaryXmlLayout)
{
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length counts only the text: size minus 8 header bytes minus the terminator, so a block
    // of 1009 bytes holds 1000.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n')) << "the document is on one line";
    EXPECT_TRUE (text.contains ("<PluginState "));
    EXPECT_TRUE (text.contains ("PresetVersion=\"0\""));
}

TEST_F (StateBlock, RoundTripRestoresEveryParameterExactly)
{
    testsupport::randomiseParameters (*processor, 1234);
    const auto saved = testsupport::parameterValues (*processor);
    // The fixture exposes 112 parameters, and every one must come back exactly.
    ASSERT_EQ (saved.size(), 112u);
    const auto block = stateOf (*processor);

    ThumpvaultAudioProcessor restored;
    // Restored without any prepareToPlay, the values must still reach the equaliser, filter and
    // chorus checked below.
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (testsupport::parameterValues (restored), saved);

    // The restored values reach the effects, not only the parameters.
    for (size_t b = 0; b < 3; ++b)
    {
        const auto& original = processor->effectRack->equaliser->filters[b];
        const auto& copy = restored.effectRack->equaliser->filters[b];
        EXPECT_EQ (copy.getFrequency(), original.getFrequency()) << "band " << b;
        EXPECT_EQ (copy.getGainDb(), original.getGainDb()) << "band " << b;
        EXPECT_EQ (copy.getQ(), original.getQ()) << "band " << b;
    }
    EXPECT_EQ (restored.effectRack->lowHigh->lowpassCutoff.load(), processor->effectRack->lowHigh->lowpassCutoff.load());
    EXPECT_EQ (restored.effectRack->chorus->getCrossoverCoefficient(), processor->effectRack->chorus->getCrossoverCoefficient());

    const auto again = stateOf (restored);
    // Writing again from the restored instance gives the same bytes.
    EXPECT_EQ (again, block) << "saving the restored state gives the same bytes";
}

TEST_F (StateBlock, DamagedBlocksChangeNothing)
{
    testsupport::randomiseParameters (*processor, 99);
    const auto before = testsupport::parameterValues (*processor);
    const auto good = stateOf (*processor);
    // The real XML text, reused under a wrong magic and a wrong length so that only the header is
    // at fault.
    const auto goodText = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);

    ThumpvaultAudioProcessor donor;
    // A second, untouched instance whose block is cut in half for the truncated case.
    const auto other = stateOf (donor);

    struct Case { const char* what; juce::MemoryBlock block; };
    // 0x7fffffff claims far more text than the block holds, and 0xffffffff is read as -1 when
    // taken as an int.
    std::vector<Case> cases {
        { "empty", {} },
        { "eight bytes", makeBlock (corvane::ExoAudioProcessor::stateMagic, 0, {}, false) },
        { "wrong magic", makeBlock (0x12345678, (juce::uint32) goodText.getNumBytesAsUTF8(), goodText) },
        { "zero length", makeBlock (corvane::ExoAudioProcessor::stateMagic, 0, goodText) },
        { "not xml", makeBlock (corvane::ExoAudioProcessor::stateMagic, 20, "this is not xml at all") },
        { "wrong root", makeBlock (corvane::ExoAudioProcessor::stateMagic, 40, "<Other filCut=\"0.1\"/>") },
        { "truncated document", juce::MemoryBlock (other.getData(), other.getSize() / 2) },
        { "length larger than the block", makeBlock (corvane::ExoAudioProcessor::stateMagic, 0x7fffffff, "<PluginState") },
        { "negative length", makeBlock (corvane::ExoAudioProcessor::stateMagic, 0xffffffff, goodText) },
    };

    // Seed 7 makes the 4096 noise bytes the same in every run.
    juce::Random random (7);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);
    cases.push_back ({ "random bytes", noise });

    for (auto& c : cases)
    {
        processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (testsupport::parameterValues (*processor), before) << c.what;
        // A rejected block must not leave the processor suspended.
        EXPECT_FALSE (processor->isSuspended()) << c.what;
    }
    // A null pointer with a nonzero size must be ignored too.
    processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (testsupport::parameterValues (*processor), before);
}

TEST_F (StateBlock, RootTagIsMatchedIgnoringCaseAndOutOfRangeValuesAreClamped)
{
    // The root tag is in lower case, mastGain is out of range and filRes is not a number;
    // attributes that are left out, such as the sub gain's, also count.
    const auto text = juce::String ("<pluginstate filCut=\"0.25\" mastGain=\"7.5\" filRes=\"nan\" sp7=\"0.9\"/>");
    const auto block = makeBlock (corvane::ExoAudioProcessor::stateMagic, (juce::uint32) text.getNumBytesAsUTF8(), text);
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (state().getParameter (FILTER_CUTOFF).getValue(), 0.25f);
    // 7.5 is clamped to the top of the range, 1.0.
    EXPECT_FLOAT_EQ (state().getParameter (MASTER_GAIN).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (state().getParameter (FILTER_RES).getValue(), 0.3f) << "a value that is not a number restores the default";
    EXPECT_FLOAT_EQ (state().getParameter (SUB_GAIN).getValue(), state().getParameter (SUB_GAIN).getDefaultValue())
        << "a missing attribute returns the parameter to its default";
}

TEST_F (StateBlock, EditorSizeIsSavedFromTheSecondStateOn)
{
    processor->uiWidth = 1024;
    processor->uiHeight = 614;

    // The first state has no editor size in it; only the second one carries UIWidth="1024".
    const auto first = stateOf (*processor);
    EXPECT_FALSE (juce::String::fromUTF8 ((const char*) first.getData() + 8, (int) first.getSize() - 9).contains ("UIWidth"));

    const auto second = stateOf (*processor);
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) second.getData() + 8, (int) second.getSize() - 9).contains ("UIWidth=\"1024\""));

    ThumpvaultAudioProcessor fresh;
    fresh.setStateInformation (second.getData(), (int) second.getSize());
    // A fresh instance keeps a width of 0 because the size entries it would update are not there.
    EXPECT_EQ (fresh.uiWidth, 0) << "a fresh instance has no size entries to update";

    // After the width is cleared, restoring the second block brings back 1024 by 614.
    processor->uiWidth = 0;
    processor->setStateInformation (second.getData(), (int) second.getSize());
    EXPECT_EQ (processor->uiWidth, 1024);
    EXPECT_EQ (processor->uiHeight, 614);
}

TEST_F (StateBlock, ProgramNameIsTheCurrentPreset)
{
    EXPECT_EQ (processor->getProgramName (0), "Init");
    // The program name becomes the preset file's name without its extension.
    const auto file = contentFolder.getChildFile ("Preset Banks/Subs/My Bass.808Preset");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (state().savePreset (file));
    EXPECT_EQ (processor->getProgramName (0), "My Bass");
}
