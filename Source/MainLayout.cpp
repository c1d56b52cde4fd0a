/*
 * Holds the main window's layout as fixed data: a table of named control places and a list of
 * titled section frames, both in design pixels. Each table is built once, on its first request,
 * into a function-local static and handed out by const reference, so callers may keep references
 * for the life of the program. find walks the control table by name and falls back to an empty
 * place. Nothing here computes positions; every number is written out by hand.
 */
#include "MainLayout.h"

#include "ThumpvaultIdentifiers.h"

namespace MainLayout
{
namespace
{
using K = ControlKind;

std::vector<ControlPlace> makeControls()
{
    // One empty string serves as both the missing parameter id and the missing caption.
    const juce::String none;
    // Bounds are x, y, width, height. Each entry whose kind notes a size uses exactly that size,
    // such as 73 x 73 for every knob and 34 x 32 for every small toggle. Everything fits the 2048
    // x 1229 design: the lowest buttons end at 1170 + 44 = 1214 and redo at 1952 + 78 = 2030. The
    // progress bar ends at 1079 + 10 = 1089, exactly where the export and folder buttons start.
    return {
        { "presetBrowser",       K::panel,          { 0, 0, 368, 1144 },      none,                   none },
        { "transientDrive",      K::knobA,          { 389, 357, 73, 73 },     TRANSIENT_DRIVE,        "DRIVE" },
        { "transientGain",       K::knobA,          { 542, 357, 73, 73 },     TRANSIENT_GAIN,         "GAIN" },
        { "transientPitch",      K::knobB,          { 699, 357, 73, 73 },     TRANSIENT_PITCH,        "PITCH" },
        { "osc1Wave",            K::panel,          { 378, 524, 186, 116 },   none,                   none },
        { "osc2Wave",            K::panel,          { 378, 695, 186, 116 },   none,                   none },
        { "osc1Octave",          K::knobA,          { 590, 540, 73, 73 },     OSC1_OCTAVE,            "OCTAVE" },
        { "transientOn",         K::toggleSmall,    { 373, 88, 34, 32 },      TRANSIENT_ON,           none },
        { "transientDirectOut",  K::toggleWide,     { 373, 133, 208, 42 },    TRANSIENT_DIRECT_OUT,   "DIRECT OUT" },
        { "osc2Octave",          K::knobA,          { 590, 712, 73, 73 },     OSC2_OCTAVE,            "OCTAVE" },
        { "osc1Gain",            K::knobB,          { 698, 540, 73, 73 },     OSC1_GAIN,              "GAIN" },
        { "subOctave",           K::knobB,          { 818, 276, 73, 73 },     SUB_OCTAVE,             "OCTAVE" },
        { "subOn",               K::toggleSmall,    { 801, 88, 34, 32 },      SUB_ON,                 none },
        { "subDirectOut",        K::toggleWide,     { 801, 133, 208, 42 },    SUB_DIRECT_OUT,         "DIRECT OUT" },
        { "subDrive",            K::knobA,          { 973, 276, 73, 73 },     SUB_DRIVE,              "DRIVE" },
        { "subGain",             K::knobA,          { 1128, 276, 73, 73 },    SUB_GAIN,               "GAIN" },
        { "subFat",              K::toggleWide,     { 1009, 133, 208, 42 },   SUB_FAT,                "FAT" },
        { "filterDisplay",       K::panel,          { 804, 522, 410, 170 },   none,                   none },
        { "filterDrive",         K::knobA,          { 818, 712, 73, 73 },     FILTER_DRIVE,           "DRIVE" },
        { "filterCutoff",        K::knobA,          { 973, 712, 73, 73 },     FILTER_CUTOFF,          "CUTOFF" },
        { "filterResonance",     K::knobB,          { 1128, 712, 73, 73 },    FILTER_RES,             "RESONANCE" },
        { "portamento",          K::knobA,          { 1824, 545, 73, 73 },    PORTAMENTO,             "GLIDE" },
        { "pitchSlideOctave",    K::knobB,          { 1824, 803, 73, 73 },    PITCH_SLIDE_OCTAVE,     "OCTAVE" },
        { "pitchSlideCurve",     K::curveSlider,    { 1960, 808, 56, 64 },    PITCH_SLIDE_CURVE,      "CURVE" },
        { "masterGain",          K::knobB,          { 1824, 345, 73, 73 },    MASTER_GAIN,            "MASTER" },
        { "outputMeterLeft",     K::meterOutput,    { 1770, 65, 18, 224 },    none,                   "L" },
        { "outputMeterRight",    K::meterOutput,    { 1932, 65, 18, 224 },    none,                   "R" },
        { "osc1On",              K::toggleSmall,    { 373, 477, 34, 32 },     OSC1_ON,                none },
        { "sampleSlot",          K::panel,          { 378, 198, 404, 136 },   none,                   none },
        { "pitchBendRange",      K::numberSlider,   { 1960, 552, 56, 56 },    PITCH_BEND_RANGE,       "BEND" },
        { "osc2On",              K::toggleSmall,    { 373, 648, 34, 32 },     OSC2_ON,                "OSC 2" },
        { "osc2Gain",            K::knobB,          { 698, 712, 73, 73 },     OSC2_GAIN,              "GAIN" },
        { "transientFollowPitch", K::toggleWide,    { 581, 133, 208, 42 },    TRANSIENT_FOLLOW_PITCH, "FOLLOW PITCH" },
        { "pitchSlideTime",      K::knobB,          { 1696, 803, 73, 73 },    PITCH_SLIDE_TIME,       "TIME" },
        { "bottomTabs",          K::panel,          { 376, 826, 840, 316 },   none,                   none },
        { "sideChainThreshold",  K::knobB,          { 1700, 1026, 73, 73 },   SIDECHAIN_THRESHOLD,    "THRESHOLD" },
        { "sideChainRelease",    K::knobB,          { 1824, 1026, 73, 73 },   SIDECHAIN_RELEASE,      "RELEASE" },
        { "sideChainOn",         K::toggleSmall,    { 1679, 951, 34, 32 },    SIDECHAIN_ON,           none },
        { "velocity",            K::toggleVelocity, { 1701, 548, 64, 64 },    VELOCITY,               "VELOCITY" },
        { "exportBank",          K::pushButton,     { 125, 1089, 116, 44 },   none,                   "EXPORT" },
        { "openPresetFolder",    K::pushButton,     { 244, 1089, 116, 44 },   none,                   "FOLDER" },
        { "importBank",          K::pushButton,     { 185, 1170, 98, 44 },    none,                   "IMPORT" },
        { "information",         K::pushButton,     { 285, 1170, 76, 44 },    none,                   "INFO" },
        { "gainReductionMeter",  K::meterReduction, { 1979, 1020, 19, 86 },   none,                   "GR" },
        { "effectRack",          K::panel,          { 1223, 1, 449, 1150 },   none,                   none },
        { "transientRetrig",     K::toggleText,     { 708, 302, 72, 30 },     TRANSIENT_PORTA_RETRIG, none },
        { "transientLoop",       K::toggleText,     { 632, 302, 72, 30 },     TRANSIENT_LOOP,         none },
        { "sequencerStrip",      K::panel,          { 368, 16, 856, 50 },     none,                   none },
        { "zipProgress",         K::progressBar,    { 127, 1079, 112, 10 },   none,                   none },
        // In the output section's title row, clear of the meters below.
        { "undo",                K::pushButton,     { 1868, 26, 78, 32 },     none,                   "UNDO" },
        { "redo",                K::pushButton,     { 1952, 26, 78, 32 },     none,                   "REDO" },
    };
}
} // namespace

// Built on the first call with thread-safe initialisation; every later call returns the same
// vector.
const std::vector<ControlPlace>& controls()
{
    static const std::vector<ControlPlace> table = makeControls();
    return table;
}

const ControlPlace& find (const juce::String& name)
{
    // A linear walk in table order; if two entries shared a name the first would win.
    for (auto& place : controls())
        if (place.name == name)
            return place;

    // jassertfalse stops only debug builds; release builds carry on with the empty place.
    jassertfalse;
    // Static, so the returned reference stays valid; its name, parameter id and caption are empty
    // and its bounds are 0, 0, 0, 0.
    static const ControlPlace nothing { {}, ControlKind::panel, {}, {}, {} };
    return nothing;
}

// The frames sit in three columns: SAMPLE and OSCILLATORS at x 370, SUB and FILTER at 798, the
// other four stacked at 1676; the preset browser, effect rack and bottom tabs lie outside every
// frame. SAMPLE ends at y 74 + 386 = 460 while the transient knobs inside end at 357 + 73 = 430,
// leaving 30 pixels for their captions and 6 more before OSCILLATORS starts at 466.
const std::vector<Section>& sections()
{
    // Frames around the groups; the artwork draws them with their titles. Each leaves room for
    // the captions the artwork writes under its knobs.
    static const std::vector<Section> table {
        { "SAMPLE",      { 370, 74, 424, 386 } },
        { "SUB",         { 798, 74, 422, 386 } },
        { "OSCILLATORS", { 370, 466, 424, 354 } },
        { "FILTER",      { 798, 466, 422, 354 } },
        { "OUTPUT",      { 1676, 12, 368, 436 } },
        { "VOICE",       { 1676, 456, 368, 204 } },
        { "PITCH SLIDE", { 1676, 670, 368, 260 } },
        { "SIDE-CHAIN",  { 1676, 942, 368, 202 } },
    };
    return table;
}
} // namespace MainLayout
