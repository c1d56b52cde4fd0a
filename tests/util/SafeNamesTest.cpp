/*
 * Tests name checking for files that users name. whyRefused gives a non-empty reason for every
 * listed hostile name. childFile then fails with a "cannot be used" message and resets the output
 * file to a default File. Ordinary names are trimmed and given the extension, without doubling it
 * when it is already there. Processor-level tests check that preset, bank, sequence and wavetable
 * names, whether typed or read back from saved state, never create a file outside the content
 * folder and never load a file from outside it.
 */
#include "support/ProcessorFixture.h"

#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/Wavetable.h"
#include "corvane_lib/util/SafeNames.h"

namespace
{
using corvane::SafeNames::childFile;
using corvane::SafeNames::whyRefused;

// Covers empty and dot-only names, path separators of both kinds, absolute and home paths, a drive
// prefix, and forbidden punctuation. It also covers control characters, a trailing dot, and
// reserved device names in any case, with or without an extension. The last name is one character
// longer than maxLength.
const juce::String hostileNames[] {
    "", "   ", ".", "..", "...", "../up", "..\\..\\up", "a/../../b", "sub/dir", "a\\b", "/etc/passwd",
    "~", "~/home", "C:evil", "what?", "star*", "pipe|", "quote\"", "<tag>", "bad\nname", "tab\there",
    juce::String::charToString (0x7f), "trailing.", "CON", "con.txt", "Nul", "COM1", "lpt9.wav",
    juce::String::repeatedString ("x", corvane::SafeNames::maxLength + 1),
};

juce::Array<juce::File> filesUnder (const juce::File& root)
{
    juce::Array<juce::File> files;
    root.findChildFiles (files, juce::File::findFiles, true, "*");
    return files;
}
} // namespace

TEST (SafeNames, HostileNamesAreRefusedWithAReason)
{
    const auto folder = juce::File ("/tmp/thumpvault-names");
    for (auto& name : hostileNames)
    {
        EXPECT_TRUE (whyRefused (name).isNotEmpty()) << "[" << name << "]";
        // Starts from a non-default file, so the check below shows that a refusal clears it.
        juce::File file ("/tmp/placeholder");
        const auto result = childFile (folder, name, ".seq", file);
        EXPECT_TRUE (result.failed()) << "[" << name << "]";
        EXPECT_TRUE (result.getErrorMessage().contains ("cannot be used")) << result.getErrorMessage();
        EXPECT_EQ (file, juce::File());
    }
}

TEST (SafeNames, OrdinaryNamesStayInTheirFolder)
{
    const auto folder = juce::File ("/tmp/thumpvault-names");
    struct Case { const char* name; const char* file; };
    // Spaces at both ends are trimmed, and an existing ".seq" is not doubled. Names that only
    // begin with a device name, such as CONsole or COM0, are accepted.
    for (auto c : { Case { "Bass", "Bass.seq" }, Case { "  Deep Bass 2 ", "Deep Bass 2.seq" },
                    Case { "Ends.seq", "Ends.seq" }, Case { "v1.2 (final)", "v1.2 (final).seq" },
                    Case { "Grüße", "Grüße.seq" }, Case { "CONsole", "CONsole.seq" }, Case { "COM0", "COM0.seq" } })
    {
        // Read as UTF-8, so the non-ASCII name reaches the check as the intended characters.
        const juce::String name = juce::CharPointer_UTF8 (c.name);
        EXPECT_EQ (whyRefused (name), juce::String()) << c.name;
        juce::File file;
        ASSERT_TRUE (childFile (folder, name, ".seq", file).wasOk()) << c.name;
        EXPECT_EQ (file, folder.getChildFile (juce::CharPointer_UTF8 (c.file)));
    }
    juce::File file;
    // Exactly maxLength characters is still accepted, which pins the boundary.
    EXPECT_TRUE (childFile (folder, juce::String::repeatedString ("x", corvane::SafeNames::maxLength), ".seq", file).wasOk());
}

class NamedFiles : public testsupport::ProcessorTest {};

TEST_F (NamedFiles, HostilePresetAndBankNamesWriteNothing)
{
    auto& s = state();
    // A snapshot of every file, compared after the failed saves to show that nothing was written.
    const auto before = filesUnder (contentFolder);

    for (auto& name : hostileNames)
    {
        EXPECT_TRUE (s.savePresetNamed ("Bank", name).failed()) << "[" << name << "]";
        // With a hostile bank name, the error must name the bank even though the preset name is
        // ordinary.
        const auto result = s.savePresetNamed (name, "Preset");
        EXPECT_TRUE (result.failed()) << "[" << name << "]";
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Bank")) << result.getErrorMessage();
    }
    EXPECT_EQ (filesUnder (contentFolder), before);
    // A name such as "../up" would have put a preset file just above the content folder.
    EXPECT_FALSE (contentFolder.getParentDirectory().getChildFile ("up.808Preset").exists());

    // The stored preset name drops the extension it was given.
    ASSERT_TRUE (s.savePresetNamed ("My Bank", "My Preset.808Preset").wasOk());
    const auto saved = s.presetsFolder.getChildFile ("My Bank").getChildFile ("My Preset.808Preset");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (s.presetName, "My Preset");
    EXPECT_EQ (s.bankName, "My Bank");
}

TEST_F (NamedFiles, PresetBankAndSequenceNamesReadFromFilesCannotLeadOutWhenSavedBack)
{
    // A downloaded preset carries the names it was saved under; saving it back under those
    // names must stay inside the content folder.
    auto& s = state();
    // Round-trips the current state through XML with the preset and bank attributes replaced, as a
    // downloaded preset could carry them.
    juce::XmlElement hostile (*s.convertStateToXml());
    hostile.setAttribute ("preset", "../../../Escaped");
    hostile.setAttribute ("bank", "/tmp");
    s.updateStateFromXML (&hostile);
    EXPECT_TRUE (s.savePresetNamed (s.bankName, s.presetName).failed());

    s.sequencerSteps.name = "../../Escaped";
    // A sequence name loaded into the steps is checked again when saved, so it cannot write
    // outside the Sequences folder.
    EXPECT_TRUE (s.sequencerSteps.saveSequenceNamed (contentFolder.getChildFile ("Sequences"), s.sequencerSteps.name).failed());
    EXPECT_FALSE (contentFolder.getParentDirectory().getChildFile ("Escaped.seq").exists());
}

TEST_F (NamedFiles, WavetableNamesOnlyReachTheirFolder)
{
    auto* table = state().getWavetable (OSC1_WAVETABLE);
    ASSERT_NE (table, nullptr);
    const auto folder = contentFolder.getChildFile ("Wavetables");
    folder.createDirectory();
    table->folder = folder;

    // A readable table just outside the folder: a name must not reach it.
    juce::AudioBuffer<float> cycle (1, 256);
    // One sine cycle of 256 samples, which makes the outside file a table that would load if a
    // name could reach it.
    for (int i = 0; i < 256; ++i)
        cycle.setSample (0, i, std::sin (juce::MathConstants<float>::twoPi * (float) i / 256.0f));
    const auto outside = contentFolder.getChildFile ("Outside.wav");
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream; the enclosing block ends the writer, so the
        // file is complete before any load is tried.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (outside.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (cycle, 0, 256);
    }

    const auto nameBefore = table->name;
    // Relative names that climb out with either separator are refused.
    for (auto* name : { "../Outside", "..\\Outside", "sub/../../Outside" })
        EXPECT_FALSE (table->updateTableFromFile (juce::String (name), false)) << name;
    // A full path with ".wav" dropped is refused as well, and the failures leave the table's name
    // unchanged.
    EXPECT_FALSE (table->updateTableFromFile (outside.getFullPathName().dropLastCharacters (4), false));
    EXPECT_EQ (table->name, nameBefore);

    ASSERT_TRUE (outside.copyFileTo (folder.getChildFile ("Inside.wav")));
    // The same audio copied inside the folder loads by its bare name, so the refusals above come
    // from the name check and not from the file.
    EXPECT_TRUE (table->updateTableFromFile (juce::String ("Inside"), false));
}
