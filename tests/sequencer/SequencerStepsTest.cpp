/*
 * Checks the step pattern's XML form and its sequence files. It covers the attribute order and
 * cell text written, how older and newer cell layouts are read, and that damaged input is rejected
 * with no change and no listener call. It also checks the values a player built over the pattern
 * picks up, and the names that may map to files inside the sequences folder. Patterns are compared
 * through cellsOf, which writes each cell as column/row/length/flag. The file tests use a fixture
 * with a fresh content folder, its Sequences child and a counting listener attached to the
 * pattern.
 */
#include "corvane_lib/sequencer/StepSequencer.h"
#include "support/TestContentFolder.h"

#include <gtest/gtest.h>

namespace
{
// Counts stepsChanged calls, so a test can tell a successful load (one call) from a failed one
// (none).
struct CountingListener : corvane::SequencerSteps::Listener
{
    void stepsChanged() override { ++count; }
    int count = 0;
};

// juce::parseXML returns null for text it cannot parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

juce::String cellsOf (const corvane::SequencerSteps& pattern)
{
    juce::StringArray out;
    // Lengths are printed with three decimals, so a cell at column 4, row 20, gate 0.25 with its
    // flag set reads 4/20/0.250/1.
    for (auto& s : pattern.getStepsCopy())
        out.add (juce::String (s.column) + "/" + juce::String (s.row) + "/" + juce::String (s.length, 3) + "/"
                 + (s.stepFlag ? "1" : "0"));
    return out.joinIntoString (" ");
}

class SequenceFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = testsupport::useFreshContentFolder();
        folder = root.getChildFile ("Sequences");
        // The listener stays attached for the whole test, so any notification from pattern is
        // counted.
        pattern.addListener (&listener);
    }
    void TearDown() override { root.deleteRecursively(); }

    /** A recognisable pattern with every setting away from its start value. */
    void fill (corvane::SequencerSteps& p)
    {
        // Cells are added in column order, so cellsOf can be compared with a fixed string after a
        // round trip.
        p.addStep (0, 24, 0.5f, false);
        p.addStep (4, 20, 0.25f, true);
        p.speed = 0.35;
        p.numSteps = 12;
        p.arpMode = 4;
        p.name = "Bounce";
        p.human = true;
    }

    juce::File root, folder;
    corvane::SequencerSteps pattern;
    CountingListener listener;
};
} // namespace

TEST (SequencerSteps, WritesTheCellsAndSettingsInOrder)
{
    corvane::SequencerSteps pattern;
    pattern.addStep (0, 24, 0.5f, false);
    pattern.addStep (4, 20, 0.25f, false);
    pattern.name = "Walk";
    pattern.numSteps = 8;

    const auto xml = pattern.getStateAsXML();
    EXPECT_EQ (xml->getTagName(), "SeqPreset");
    juce::StringArray names;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));
    // The attributes must appear in exactly this order, not merely be present.
    EXPECT_EQ (names.joinIntoString (" "), "Version Seq Speed Steps ArpMode Name Human");
    // Each cell is four comma-separated fields: the column, the row, the length with five
    // decimals, and the flag. Cells are joined by the same comma.
    EXPECT_EQ (xml->getStringAttribute ("Seq"), "0,24,0.50000,0,4,20,0.25000,0");
    EXPECT_EQ (xml->getIntAttribute ("Version"), 2);
    EXPECT_EQ (xml->getIntAttribute ("Steps"), 8);
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Walk");

    corvane::SequencerSteps empty;
    // An empty pattern has no cell text.
    EXPECT_EQ (empty.getStateAsXML()->getStringAttribute ("Seq"), "");
}

TEST (SequencerSteps, ReadsEveryFormatVersionAndKeepsWhatIsMissing)
{
    struct Case { const char* xml; const char* cells; };
    // With no Version, and at Version 1, a cell is three fields (column, row, length) and its flag
    // reads as 0; a trailing lone field is dropped. Version 2 uses four fields, and the tag
    // matches regardless of case.
    const Case cases[] {
        { R"(<SeqPreset Seq="1,2,0.5,3,4,0.25"/>)", "1/2/0.500/0 3/4/0.250/0" },
        { R"(<SeqPreset Version="1" Seq="1,2,0.5,3,4,0.25,9"/>)", "1/2/0.500/0 3/4/0.250/0" },
        { R"(<seqpreset Version="2" Seq="1,2,0.5,1,3,4,0.25"/>)", "1/2/0.500/1" },   // an unfinished cell is left out
        { R"(<SeqPreset Version="2" Seq=""/>)", "" },
        { R"(<SeqPreset Version="2" Seq="0,24,99,0, 1 , 5 ,-2, 0"/>)", "0/24/16.000/0 1/5/0.000/0" },   // gates kept sane
    };

    for (auto& c : cases)
    {
        corvane::SequencerSteps pattern;
        pattern.name = "Kept";
        pattern.numSteps = 9;
        const auto xml = parse (c.xml);
        ASSERT_TRUE (pattern.setStateFromXML (xml.get()).wasOk()) << c.xml;
        EXPECT_EQ (cellsOf (pattern), c.cells) << c.xml;
        // None of the cases carries Name or Steps, so both keep the values set before the read.
        EXPECT_EQ (pattern.name, "Kept");
        EXPECT_EQ (pattern.numSteps.load(), 9);
    }
}

TEST (SequencerSteps, ADamagedSequenceChangesNothing)
{
    // Each entry fails for its own reason: a non-numeric length, a non-numeric later column, a
    // column too large for an int, a length that overflows to infinity, an unknown Version, and a
    // wrong element name.
    const char* damaged[] {
        R"(<SeqPreset Version="2" Seq="0,24,abc,0"/>)",
        R"(<SeqPreset Version="2" Seq="0,24,0.5,0,x,1,0.5,0"/>)",
        R"(<SeqPreset Version="2" Seq="99999999999,24,0.5,0"/>)",
        R"(<SeqPreset Version="2" Seq="0,24,1e999,0"/>)",
        R"(<SeqPreset Version="3" Seq="0,24,0.5,0"/>)",
        R"(<OtherThing Seq="0,24,0.5,0"/>)",
    };

    for (auto* text : damaged)
    {
        corvane::SequencerSteps pattern;
        CountingListener listener;
        pattern.addListener (&listener);
        pattern.addStep (3, 7, 0.75f, false);
        pattern.arpMode = 2;

        const auto xml = parse (text);
        const auto result = pattern.setStateFromXML (xml.get());
        EXPECT_TRUE (result.failed()) << text;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
        EXPECT_EQ (cellsOf (pattern), "3/7/0.750/0") << text;
        EXPECT_EQ (pattern.arpMode.load(), 2);
        // On any failure the test requires the pattern and its arp mode to stay untouched and no
        // listener to be told.
        EXPECT_EQ (listener.count, 0);
    }

    juce::StringArray many;
    // This builds maxSteps + 1 identical cells, one more than allowed.
    for (int i = 0; i <= corvane::SequencerSteps::maxSteps; ++i)
        many.add ("0,24,0.5,0");
    corvane::SequencerSteps pattern;
    juce::XmlElement huge ("SeqPreset");
    huge.setAttribute ("Version", 2);
    huge.setAttribute ("Seq", many.joinIntoString (","));
    EXPECT_TRUE (pattern.setStateFromXML (&huge).failed()) << "more cells than the player can hold";
    EXPECT_TRUE (pattern.setStateFromXML (nullptr).failed());
}

TEST (SequencerSteps, TheSequenceReachesThePlayerAsSaved)
{
    corvane::SequencerSteps pattern;
    // The player is built over the pattern and must pick up the arp mode and humanise flag after
    // each load.
    corvane::StepSequencer player (pattern);
    ASSERT_EQ (player.arpMode.load(), 0);

    const auto xml = parse (R"(<SeqPreset Version="2" Seq="" ArpMode="3" Human="1"/>)");
    ASSERT_TRUE (pattern.setStateFromXML (xml.get()).wasOk());
    EXPECT_EQ (player.arpMode.load(), 3);
    EXPECT_TRUE (player.humanise.load());

    // A read with no Version and no Seq still succeeds. Its out-of-range values are clamped:
    // ArpMode 77 to 5 and Steps 500 to 16.
    const auto clamped = parse (R"(<SeqPreset ArpMode="77" Human="0" Steps="500"/>)");
    ASSERT_TRUE (pattern.setStateFromXML (clamped.get()).wasOk());
    EXPECT_EQ (player.arpMode.load(), 5);
    EXPECT_FALSE (player.humanise.load());
    EXPECT_EQ (pattern.numSteps.load(), 16);
}

TEST_F (SequenceFiles, SaveAndLoadRoundTrip)
{
    fill (pattern);
    ASSERT_TRUE (pattern.saveSequenceNamed (folder, "Bass Line").wasOk());

    const auto file = folder.getChildFile ("Bass Line.seq");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // Saved files start with the XML declaration followed by a CRLF line end.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    corvane::SequencerSteps loaded;
    CountingListener told;
    loaded.addListener (&told);
    ASSERT_TRUE (loaded.loadSequence (file).wasOk());
    EXPECT_EQ (cellsOf (loaded), "0/24/0.500/0 4/20/0.250/1");
    EXPECT_DOUBLE_EQ (loaded.speed, 0.35);
    EXPECT_EQ (loaded.numSteps.load(), 12);
    EXPECT_EQ (loaded.arpMode.load(), 4);
    EXPECT_EQ (loaded.name, "Bounce");
    EXPECT_TRUE (loaded.human.load());
    // A successful load notifies exactly once, not once per changed field.
    EXPECT_EQ (told.count, 1);
}

TEST_F (SequenceFiles, ADamagedFileChangesNothingAndSaysWhy)
{
    corvane::SequencerSteps source;
    fill (source);
    ASSERT_TRUE (source.saveSequenceNamed (folder, "Good").wasOk());
    const auto good = folder.getChildFile ("Good.seq").loadFileAsString();

    auto write = [this] (const char* name, const juce::String& text)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    };

    // The cases are a missing file, a directory, a file cut mid-text, an empty file, plain text,
    // XML with another root element, and a well-formed sequence with a non-numeric length.
    const juce::File files[] {
        folder.getChildFile ("missing.seq"),
        folder,
        write ("truncated.seq", good.substring (0, good.length() / 2)),
        write ("empty.seq", ""),
        write ("text.seq", "not a sequence at all"),
        write ("other.seq", "<?xml version=\"1.0\"?>\n<PluginState/>"),
        write ("cells.seq", "<SeqPreset Version=\"2\" Seq=\"1,2,three,0\"/>"),
    };

    pattern.addStep (3, 7, 0.75f, false);
    pattern.name = "Before";
    for (auto& f : files)
    {
        const auto result = pattern.loadSequence (f);
        EXPECT_TRUE (result.failed()) << f.getFileName();
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << f.getFileName();
        EXPECT_EQ (cellsOf (pattern), "3/7/0.750/0") << f.getFileName();
        EXPECT_EQ (pattern.name, "Before");
    }
    // None of the failed loads notified the fixture's listener.
    EXPECT_EQ (listener.count, 0);
}

TEST_F (SequenceFiles, NamesNeverLeadOutOfTheSequencesFolder)
{
    // Rejected here: parent or current directory names, path separators of either kind, absolute
    // and home paths, a drive prefix, empty or blank names, control characters, an over-long name
    // and a question mark.
    const juce::String hostile[] {
        "../escape", "..", ".", "...", "sub/dir", "a\\b", "/tmp/absolute", "~/home", "C:evil", "",
        "   ", "bad\nname", "tab\there", juce::String::repeatedString ("x", 200), "..\\..\\up", "what?",
    };

    for (auto& name : hostile)
    {
        EXPECT_EQ (corvane::SequencerSteps::fileForName (folder, name), juce::File()) << name;
        EXPECT_TRUE (pattern.saveSequenceNamed (folder, name).failed()) << name;
    }

    // The rejected saves must write nothing anywhere under the content folder.
    juce::Array<juce::File> written;
    root.findChildFiles (written, juce::File::findFiles, true, "*");
    EXPECT_TRUE (written.isEmpty()) << written[0].getFullPathName();

    struct Good { const char* name; const char* file; };
    // Surrounding spaces are trimmed while inner ones stay. An existing .seq ending is not
    // doubled, and non-ASCII letters are kept.
    for (auto g : { Good { "Bass", "Bass.seq" }, Good { "  Bass 2 ", "Bass 2.seq" }, Good { "Ends.seq", "Ends.seq" },
                    Good { "Grüße", "Grüße.seq" } })
    {
        EXPECT_EQ (corvane::SequencerSteps::fileForName (folder, juce::CharPointer_UTF8 (g.name)),
                   folder.getChildFile (juce::CharPointer_UTF8 (g.file)));
        EXPECT_TRUE (pattern.saveSequenceNamed (folder, juce::CharPointer_UTF8 (g.name)).wasOk()) << g.name;
    }
}
