#pragma once

namespace corvane
{
/** One filled grid cell. The player also uses a copy of it as the record of a note it started. */
struct SequencerStep
{
    SequencerStep() = default;
    SequencerStep (int stepColumn, int gridRow, float gateLength, bool flag) noexcept
        : column (stepColumn), row (gridRow), length (gateLength), stepFlag (flag) {}

    int note = 0;       // note last played for this cell
    int onTime = 0;     // sample position of that note's start, relative to the current block
    int offTime = 0;    // sample position of its end, relative to the current block
    int column = 0;     // step number, from 0
    int row = 0;        // the note is root + 12 * octave - row
    float length = 0.5f;    // gate, as a fraction of a step
    float velocity = 1.0f;  // velocity (0 to 1) the cell last played with; its note-off reuses it
    bool stepFlag = false;  // kept with the cell; playback ignores it
};

} // namespace corvane
