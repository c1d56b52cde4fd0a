/*
 * Tests the modulation matrix and the ModulationMatrixState that drives it, with four sources and
 * three destinations; index 0 ("---") in each list means none. A fixture fills source buffers,
 * hands the matrix a table of them, and renders a sub-block by clearing the active destinations
 * and then accumulating every row. Edits to the state show up in the matrix at once, so each test
 * checks the matrix right after changing a row. The tests cover summing rows into a destination,
 * how disabling, moving and emptying rows free destinations, out-of-range calls, the
 * four-rows-per-source layout, XML save and load including damaged documents, and listener order.
 */
#include "corvane_lib/dsp/ModulationMatrix.h"

#include <gtest/gtest.h>

using corvane::ModulationMatrix;
using corvane::ModulationMatrixState;

namespace
{
// Only the first 64 samples of each source buffer are filled; every render covers exactly those.
constexpr int blockLength = 64;

/** A state with the instrument's sources and three destinations, a matrix listening to it and
    source buffers that tests fill: envelope 1 ramps 0…1, LFO 1 holds a constant. */
class MatrixFixture : public ::testing::Test
{
protected:
    // Envelope 1 ramps i / 64, so env1[32] is 0.5 and env1[63] is 63/64. The other sources are
    // constants: 0.25, -0.5 and 1.0.
    MatrixFixture()
    {
        for (int i = 0; i < blockLength; ++i)
        {
            env1[(size_t) i] = (float) i / blockLength;
            env2[(size_t) i] = 0.25f;
            lfo1[(size_t) i] = -0.5f;
            lfo2[(size_t) i] = 1.0f;
        }
        // Entry k belongs to source name k; entry 0 is null because "---" has no buffer.
        table = { nullptr, env1.data(), env2.data(), lfo1.data(), lfo2.data() };
        matrix.setSourceTable (table.data());
    }

    /** One sub-block as the voice renders it: clear the active destinations, then accumulate. */
    void render()
    {
        // Clearing comes first because updateDestinationBuffers adds into the buffers; without it
        // a second render would stack onto the first.
        matrix.clearActiveDestinations (0, blockLength);
        matrix.updateDestinationBuffers (blockLength, 0);
    }

    // Source and destination indices used in setRow below are positions in these lists; for
    // example destination 1 is Cutoff and destination 3 is Gain.
    ModulationMatrixState state { { "---", "Mod Env 1", "Mod Env 2", "LFO 1", "LFO 2" },
                                  { "---", "Cutoff", "Drive", "Gain" } };
    // Constructed from the state, so the state's later row edits reach this matrix without any
    // further call.
    ModulationMatrix matrix { state };
    // Sources hold a whole block of the largest size, as the voice's buffers do.
    std::array<float, ModulationMatrix::maxBlockSize> env1 {}, env2 {}, lfo1 {}, lfo2 {};
    std::array<const float*, 5> table {};
};

using ModulationMatrixRouting = MatrixFixture;
} // namespace

TEST_F (ModulationMatrixRouting, RowsScaleTheirSourceIntoTheDestinationAndAdd)
{
    // Each row sits in its source's block of four (row 0 for Mod Env 1, row 8 for LFO 1, row 12
    // for LFO 2), as EverySourceOwnsFourRows lays out.
    state.setRow (0, 1, 1, "Mod Env 1", "Cutoff");
    state.getRow (0).modAmt = 0.5f;
    state.setRow (8, 3, 1, "LFO 1", "Cutoff");      // same destination, another source
    state.setRow (12, 4, 3, "LFO 2", "Gain");
    state.getRow (12).modAmt = 0.0f;                // in use, contributes nothing
    render();

    for (int i : { 0, 1, 31, 63 })
    {
        // Row 8 keeps its default amount of 1, so Cutoff is 0.5 * env1 + (-0.5); at sample 32 that
        // is 0.25 - 0.5 = -0.25.
        EXPECT_FLOAT_EQ (matrix.getValue (1, i), 0.5f * env1[(size_t) i] - 0.5f) << "sample " << i;
        // Row 12 has amount 0, so Gain stays 0 although it counts as active below.
        EXPECT_FLOAT_EQ (matrix.getValue (3, i), 0.0f);
        EXPECT_FLOAT_EQ (matrix.getValue (2, i), 0.0f) << "no row targets Drive";
    }
    EXPECT_TRUE (matrix.isDestinationActive (3));
    EXPECT_FALSE (matrix.isDestinationActive (2));
    // Sample 0 of Cutoff is 0.5 * 0 - 0.5 = -0.5.
    EXPECT_FLOAT_EQ (state.getCurrentValue (1), -0.5f) << "the first sample of the sub-block is published";

    // The amount is read when rendering: a change lands at the next sub-block.
    state.getRow (0).modAmt = -1.0f;
    render();
    // Once the amount is -1, sample 32 gives -0.5 - 0.5 = -1.0.
    EXPECT_FLOAT_EQ (matrix.getValue (1, 32), -env1[32] - 0.5f);
}

TEST_F (ModulationMatrixRouting, EmptyingDisablingAndMovingRowsReleaseTheirDestinations)
{
    // Both rows read Mod Env 2 (constant 0.25) at amount 1, so each destination they feed gets
    // 0.25 per row.
    state.setRow (4, 2, 2, "Mod Env 2", "Drive");
    state.setRow (5, 2, 1, "Mod Env 2", "Cutoff");
    render();
    ASSERT_FLOAT_EQ (matrix.getValue (2, 10), 0.25f);

    // Disabling zeroes the destination at once but keeps it in use.
    state.setRowEnabled (4, false);
    // The value is zero straight after the call, before any render.
    EXPECT_FLOAT_EQ (matrix.getValue (2, 10), 0.0f);
    render();
    EXPECT_FLOAT_EQ (matrix.getValue (2, 10), 0.0f) << "a disabled row does not render";
    state.setRowEnabled (4, true);
    render();
    EXPECT_FLOAT_EQ (matrix.getValue (2, 10), 0.25f);

    // Moving row 4 onto Cutoff frees Drive; Cutoff now has two writers.
    state.setDestinationForRow (4, 1, "Cutoff");
    EXPECT_FALSE (matrix.isDestinationActive (2));
    render();
    // Rows 4 and 5 now both add 0.25 into Cutoff.
    EXPECT_FLOAT_EQ (matrix.getValue (1, 10), 0.5f);

    // Emptying one writer keeps Cutoff alive for the other.
    state.setRow (4, 2, 0, "Mod Env 2", "---");
    const auto& emptied = state.getRow (4);
    EXPECT_EQ (emptied.sourceIndex, 0);
    EXPECT_EQ (emptied.destIndex, 0);
    EXPECT_FALSE (emptied.enabled);
    EXPECT_EQ (emptied.destName, "---");
    EXPECT_EQ (emptied.sourceName, "Mod Env 2") << "names are stored as given";
    EXPECT_TRUE (matrix.isDestinationActive (1));
    render();
    EXPECT_FLOAT_EQ (matrix.getValue (1, 10), 0.25f);
    // Only row 5 remains routed.
    EXPECT_EQ (matrix.getNumActiveRows(), 1);

    // A destination for a row without source is remembered but stays off.
    state.setDestinationForRow (9, 3, "Gain");
    EXPECT_EQ (state.getRow (9).destIndex, 3);
    EXPECT_FALSE (state.getRow (9).enabled);
    EXPECT_FALSE (matrix.isDestinationActive (3));
}

TEST_F (ModulationMatrixRouting, CallsOutsideTheListsAreIgnoredAndRenderRangesAreClamped)
{
    // There are 16 rows, 5 sources and 4 destinations, so row 16, row -1, source 7, destination 4
    // and destination 200 are all outside, and none of these calls may change a row.
    state.setRow (16, 1, 1, "Mod Env 1", "Cutoff");
    state.setRow (-1, 1, 1, "Mod Env 1", "Cutoff");
    state.setRow (0, 7, 1, "?", "Cutoff");
    state.setRow (0, 1, 4, "Mod Env 1", "?");
    state.setDestinationForRow (0, 200, "?");
    for (const auto& row : state.getRows())
        EXPECT_EQ (row.destIndex, 0);
    EXPECT_EQ (matrix.getNumActiveRows(), 0);

    state.setRow (0, 1, 1, "Mod Env 1", "Cutoff");
    // A length far beyond maxBlockSize and a negative start must be clamped to the buffers.
    matrix.updateDestinationBuffers (1 << 20, -50); // no writes outside the buffers
    // With the first argument below the second, no sample is rendered and only the published
    // current value is updated.
    matrix.updateDestinationBuffers (3, 10);         // empty range: only publishes
    // Index maxBlockSize is one past the end of a buffer and destination 500 does not exist; both
    // read as 0.
    EXPECT_EQ (matrix.getValue (1, ModulationMatrix::maxBlockSize), 0.0f);
    EXPECT_EQ (matrix.getValue (500, 0), 0.0f);
}

TEST (ModulationMatrixState, EverySourceOwnsFourRows)
{
    // Source s owns rows 4(s - 1) to 4(s - 1) + 3; for example source 3 (LFO 1) owns rows 8 to 11.
    for (int source = 1; source <= 4; ++source)
        EXPECT_EQ (ModulationMatrixState::firstRowOfSource (source), 4 * (source - 1));
    EXPECT_EQ (ModulationMatrixState::numRows, 4 * ModulationMatrixState::rowsPerSource);
}

//==============================================================================
TEST_F (ModulationMatrixRouting, XmlRoundTripRestoresRowsAndTheirRendering)
{
    state.setRow (0, 1, 1, "Mod Env 1", "Cutoff");
    state.getRow (0).modAmt = -0.75f;
    state.setRow (13, 4, 3, "LFO 2", "Gain");
    state.setRowEnabled (13, false);

    // One attribute per row field: 16 rows of 7 attributes, named Row<n><field>, starting at
    // Row0source and ending at Row15index.
    const auto xml = state.getStateAsXml();
    ASSERT_EQ (xml->getTagName(), "Matrix");
    EXPECT_EQ (xml->getNumAttributes(), 16 * 7);
    EXPECT_EQ (xml->getAttributeName (0), "Row0source");
    EXPECT_EQ (xml->getAttributeName (16 * 7 - 1), "Row15index");
    // Untouched rows are written too, with destination "---" and their own index.
    EXPECT_EQ (xml->getStringAttribute ("Row5destName"), "---");
    EXPECT_EQ (xml->getIntAttribute ("Row5index"), 5);
    EXPECT_EQ (xml->getStringAttribute ("Row13enabled"), "0");

    // A fresh state with its own matrix: the loaded rows render without being touched again.
    ModulationMatrixState loaded { state.sourceNames, state.destinationNames };
    // The second constructor form takes the source table directly, instead of through
    // setSourceTable.
    ModulationMatrix loadedMatrix { loaded, table.data() };
    // Loading alone must route the matrix; nothing is rendered or edited in between.
    loaded.readFromXml (xml.get());

    for (int i = 0; i < ModulationMatrixState::numRows; ++i)
    {
        const auto& a = state.getRow (i);
        const auto& b = loaded.getRow (i);
        EXPECT_EQ (a.sourceIndex, b.sourceIndex) << "row " << i;
        EXPECT_EQ (a.destIndex, b.destIndex) << "row " << i;
        EXPECT_EQ (a.sourceName, b.sourceName) << "row " << i;
        EXPECT_EQ (a.destName, b.destName) << "row " << i;
        EXPECT_EQ (a.enabled, b.enabled) << "row " << i;
        EXPECT_FLOAT_EQ (a.modAmt, b.modAmt) << "row " << i;
        EXPECT_EQ (b.rowIndex, i);
    }

    loadedMatrix.clearActiveDestinations (0, blockLength);
    loadedMatrix.updateDestinationBuffers (blockLength, 0);
    // Row 0 at amount -0.75 into Cutoff: sample 40 gives -0.75 * 40/64 = -0.46875.
    EXPECT_FLOAT_EQ (loadedMatrix.getValue (1, 40), -0.75f * env1[40]);
    // Row 13 was saved disabled, so Gain stays in use but holds 0.
    EXPECT_TRUE (loadedMatrix.isDestinationActive (3)) << "a disabled row keeps its destination";
    EXPECT_FLOAT_EQ (loadedMatrix.getValue (3, 40), 0.0f);

    // Loading a document that routes elsewhere releases what the old routing used.
    ModulationMatrixState other { state.sourceNames, state.destinationNames };
    other.setRow (0, 1, 2, "Mod Env 1", "Drive");
    // The new document only routes row 0 to Drive, so Cutoff and Gain are released and Drive is
    // taken.
    loaded.readFromXml (other.getStateAsXml().get());
    EXPECT_FALSE (loadedMatrix.isDestinationActive (1));
    EXPECT_FALSE (loadedMatrix.isDestinationActive (3));
    EXPECT_TRUE (loadedMatrix.isDestinationActive (2));
}

TEST_F (ModulationMatrixRouting, DamagedRowsAreClampedToSomethingHarmless)
{
    // Row 2 is set before loading; the document has no Row2 attributes, so this routing must
    // survive.
    state.setRow (2, 1, 2, "Mod Env 1", "Drive");

    juce::XmlElement xml ("Matrix");
    xml.setAttribute ("Row0source", 9);
    xml.setAttribute ("Row0dest", 1);
    xml.setAttribute ("Row0enabled", 1);
    xml.setAttribute ("Row1source", 3);
    xml.setAttribute ("Row1dest", 500);
    xml.setAttribute ("Row1destName", "Nowhere");
    xml.setAttribute ("Row1enabled", 1);
    xml.setAttribute ("Row3source", -4);
    xml.setAttribute ("Row3dest", -2);
    xml.setAttribute ("Row4source", 2);
    xml.setAttribute ("Row4dest", 3);
    xml.setAttribute ("Row4enabled", 1);
    xml.setAttribute ("Row4modAmt", "nan");
    xml.setAttribute ("Row5source", 2);
    xml.setAttribute ("Row5dest", 3);
    xml.setAttribute ("Row5enabled", 1);
    xml.setAttribute ("Row5modAmt", 7.5);
    // The damage covers a source of 9, destinations of 500 and -2, a negative source, a "nan"
    // amount and an amount of 7.5.
    state.readFromXml (&xml);

    EXPECT_EQ (state.getRow (0).sourceIndex, 0);
    EXPECT_EQ (state.getRow (0).sourceName, "---");
    EXPECT_EQ (state.getRow (1).destIndex, 0);
    EXPECT_EQ (state.getRow (1).destName, "---");
    EXPECT_FALSE (state.getRow (1).enabled) << "a row without destination is off";
    EXPECT_EQ (state.getRow (3).sourceIndex, 0);
    EXPECT_EQ (state.getRow (3).destIndex, 0);
    EXPECT_EQ (state.getRow (2).destIndex, 2) << "missing attributes keep the field";
    // An unreadable amount falls back to 1.
    EXPECT_FLOAT_EQ (state.getRow (4).modAmt, 1.0f);
    EXPECT_FLOAT_EQ (state.getRow (5).modAmt, 1.0f) << "amounts stay within ±1";

    render();
    for (int d = 0; d < ModulationMatrix::numDestinations; ++d)
        for (int i = 0; i < blockLength; ++i)
            ASSERT_TRUE (std::isfinite (matrix.getValue (d, i)));
    // Rows 4 and 5 both route Mod Env 2 (0.25) into Gain at the clamped amount 1.
    EXPECT_FLOAT_EQ (matrix.getValue (3, 5), 0.5f) << "rows 4 and 5 add 0.25 each";
    // Row 2 still routes envelope 1 into Drive at amount 1, so sample 5 is 5/64.
    EXPECT_FLOAT_EQ (matrix.getValue (2, 5), env1[5]) << "row 2 kept its routing";
}

TEST_F (ModulationMatrixRouting, DocumentWithoutMatrixClearsDestinationsAndKeepsSources)
{
    state.setRow (8, 3, 1, "LFO 1", "Cutoff");
    state.getRow (8).modAmt = 0.3f;
    render();
    ASSERT_TRUE (matrix.isDestinationActive (1));

    // A null document clears every destination and resets the amount to 1, but keeps each row's
    // source.
    state.readFromXml (nullptr);
    const auto& row = state.getRow (8);
    EXPECT_EQ (row.sourceIndex, 3);
    EXPECT_EQ (row.sourceName, "LFO 1");
    EXPECT_EQ (row.destIndex, 0);
    EXPECT_FALSE (row.enabled);
    EXPECT_FLOAT_EQ (row.modAmt, 1.0f);
    EXPECT_FALSE (matrix.isDestinationActive (1));
    EXPECT_EQ (matrix.getNumActiveRows(), 0);
}

TEST_F (ModulationMatrixRouting, ListenersHearEveryChangeLastRegisteredFirst)
{
    // Logs each callback with the recorder's name, so the order across both listeners shows in one
    // list.
    struct Recorder : ModulationMatrixState::Listener
    {
        Recorder (std::vector<juce::String>& l, const char* n) : log (l), name (n) {}
        void rowUpdated (corvane::MatrixRow* r, bool changed) override
        {
            log.push_back (name + " updated " + juce::String (r->rowIndex) + (changed ? " changed" : ""));
        }
        void sourceEnabled (int s, bool inUse, bool) override
        {
            log.push_back (name + " source " + juce::String (s) + (inUse ? " in use" : ""));
        }
        void rowEnabled (corvane::MatrixRow* r) override { log.push_back (name + " enabled " + juce::String (r->rowIndex)); }
        std::vector<juce::String>& log;
        juce::String name;
    };

    std::vector<juce::String> log;
    Recorder first (log, "A"), second (log, "B");
    state.addListener (&first);
    state.addListener (&second);
    state.setRow (6, 2, 3, "Mod Env 2", "Gain");
    // The recorders are removed before they go out of scope, while the fixture's state lives on.
    state.removeListener (&first);
    state.removeListener (&second);

    // A single setRow sends three notices in order (source in use, row changed, row enabled), and
    // each reaches B, the last added, before A.
    EXPECT_EQ (log, (std::vector<juce::String> { "B source 2 in use", "A source 2 in use", "B updated 6 changed",
                                                 "A updated 6 changed", "B enabled 6", "A enabled 6" }));
}
