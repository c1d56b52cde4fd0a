// The preset banks, designed through the instrument's own processor so every file is a genuine
// state document with its sample and wavetables embedded.

#include "FactoryInternal.h"

#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"
#include "corvane_lib/dsp/EffectRackOrder.h"
#include "corvane_lib/dsp/EnvelopeStages.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/dsp/Wavetable.h"

#include <array>
#include <cmath>
#include <functional>
#include <optional>

namespace factory::detail
{
namespace
{
/** Rack storage indices, for effect orders. */
enum Fx { amp = 0, comp = 1, eq = 2, chorus = 3, filters = 4 };

/** Modulation sources, and destination indices of the matrix. */
enum Source { modEnv1 = 1, modEnv2 = 2, lfo1 = 3, lfo2 = 4 };
enum Dest { dCutoff = 1, dRes = 2, dFilterDrive = 3, dSampleGain = 5, dSubDrive = 7, dSubGain = 8, dSubOctave = 9,
            dOsc1Gain = 10, dOsc2Gain = 11, dOverdrive = 14, dDistortion = 15, dChorusDepth = 22, dChorusMix = 23,
            dLowpass = 25 };

/** Sets up one sound on a fresh processor. Envelope times are in bars, as the envelopes count
    them (one bar is 2 s at 120 bpm). */
class Sound
{
public:
    // Holds references to the processor and its plugin state, so the processor must outlive the
    // Sound. `folder` is the content root: samples, wavetables and sequences are found in its
    // "Samples", "Wavetables" and "Sequences" subfolders, and LFO shapes are found by paths
    // relative to the root itself.
    Sound (ThumpvaultAudioProcessor& p, const juce::File& content) : processor (p), state (p.pluginState), folder (content) {}

    // Takes a value in the parameter's own units, converts it with the parameter's normalise, and
    // stores the result. Every setter returns *this, so a design is written as one chain of calls.
    Sound& value (const juce::String& id, float ranged)
    {
        auto& p = state.getParameter (id);
        p.setValue (p.normalise (ranged));
        return *this;
    }
    // Booleans are stored as the normalised extremes, 1 for on and 0 for off.
    Sound& flag (const juce::String& id, bool on) { return normalised (id, on ? 1.0f : 0.0f); }
    // Writes a 0…1 position directly and skips the parameter's own range. Callers that compute
    // their own law (logHz, eqBand, sequencer speed) go through here.
    Sound& normalised (const juce::String& id, float v) { state.getParameter (id).setValue (v); return *this; }
    /** Parameters with a logarithmic law between lo and hi. */
    Sound& logHz (const juce::String& id, double hz, double lo, double hi)
    {
        // Position on a log axis is ln(hz/lo)/ln(hi/lo). For example, 700 Hz between 20 Hz and 20
        // kHz gives ln 35 / ln 1000 ≈ 3.555 / 6.908 ≈ 0.515, and lo itself gives 0.
        return normalised (id, (float) (std::log (hz / lo) / std::log (hi / lo)));
    }

    // Sets the master envelope: attack, decay and release times, and the sustain level.
    Sound& amp (float attack, float decay, float sustain, float release)
    {
        return value (MASTER_ATTACK, attack).value (MASTER_DECAY, decay).value (MASTER_SUSTAIN, sustain).value (MASTER_RELEASE, release);
    }
    // Only 1 selects the first modulation envelope; any other number writes the second.
    Sound& modEnv (int which, float attack, float decay, float sustain, float release)
    {
        if (which == 1)
            return value (MOD1_ATTACK, attack).value (MOD1_DECAY, decay).value (MOD1_SUSTAIN, sustain).value (MOD1_RELEASE, release);
        return value (MOD2_ATTACK, attack).value (MOD2_DECAY, decay).value (MOD2_SUSTAIN, sustain).value (MOD2_RELEASE, release);
    }

    /** The 808 pitch drop: the note starts `semitones` away and settles on the played pitch. */
    Sound& punch (float semitones, float seconds, float curve = 0.25f)
    {
        // Drops of up to 12 semitones use a one-octave slide, and larger ones use two. The sign of
        // `semitones` picks the slide direction, so -12 gives an octave setting of -1.
        const float octaves = std::abs (semitones) > 12.0f ? 2.0f : 1.0f;
        value (PITCH_SLIDE_OCTAVE, semitones < 0.0f ? -octaves : octaves);
        value (PITCH_SLIDE_TIME, seconds).value (PITCH_SLIDE_CURVE, curve);
        // If the plugin state has no slide envelope, only the octave, time and curve parameters
        // are set.
        if (auto* slide = state.getEnvelope (PITCH_SLIDE_ENV_STATE))
        {
            // The start point is 1 − |semitones| / (12 × octaves). So 12 semitones gives 0, 24
            // (two octaves) gives 0, 7 gives about 0.417, and 3 gives 0.75. Point 1 is fixed at
            // 1.0.
            slide->setAmplitude (0, 1.0f - std::abs (semitones) / (12.0f * octaves));
            slide->setAmplitude (1, 1.0f);
        }
        return *this;
    }

    // Loads the file synchronously into the processor's wave player from content/Samples/<path>,
    // then switches the transient layer on. Its gain is in dB, and it can follow the played pitch
    // with a pitch offset.
    Sound& sample (const juce::String& path, float gainDb, bool followPitch = false, float pitch = 0.0f)
    {
        processor.wave.loadFileNow (folder.getChildFile ("Samples").getChildFile (path));
        return flag (TRANSIENT_ON, true).value (TRANSIENT_GAIN, gainDb).flag (TRANSIENT_FOLLOW_PITCH, followPitch)
              .value (TRANSIENT_PITCH, pitch);
    }
    // Only changes the transient drive parameter. The transient layer is switched on by sample().
    Sound& sampleDrive (float d) { return value (TRANSIENT_DRIVE, d); }

    // Writes all five sub parameters each time. A second call therefore replaces every sub setting
    // from an earlier call, including resetting fat and octave to their defaults when those are
    // omitted.
    Sound& sub (float gainDb, float drive = 1.0f, bool fat = false, float octave = 0.0f)
    {
        return flag (SUB_ON, true).value (SUB_GAIN, gainDb).value (SUB_DRIVE, drive).flag (SUB_FAT, fat).value (SUB_OCTAVE, octave);
    }

    // Loads content/Wavetables/<table>.wav into the chosen oscillator's table. Any `which` other
    // than 1 targets oscillator 2. The oscillator is switched on even if the state has no such
    // wavetable.
    Sound& osc (int which, const juce::String& table, float gainDb, float octave = 0.0f)
    {
        if (auto* t = state.getWavetable (which == 1 ? OSC1_WAVETABLE : OSC2_WAVETABLE))
            t->updateTableFromFile (folder.getChildFile ("Wavetables").getChildFile (table + ".wav"), false);
        return which == 1 ? flag (OSC1_ON, true).value (OSC1_GAIN, gainDb).value (OSC1_OCTAVE, octave)
                          : flag (OSC2_ON, true).value (OSC2_GAIN, gainDb).value (OSC2_OCTAVE, octave);
    }

    // Cutoff uses a 20 Hz–20 kHz log law. For example, 300 Hz maps to ln 15 / ln 1000 ≈ 0.392.
    // Resonance and drive are set in their own units.
    Sound& filter (double hz, float resonance = 0.0f, float drive = 1.0f)
    {
        return logHz (FILTER_CUTOFF, hz, 20.0, 20000.0).value (FILTER_RES, resonance).value (FILTER_DRIVE, drive);
    }

    // The two LFOs share this code, and `which` picks the parameter IDs. The speed uses a 0.04–120
    // Hz log law, so 3 Hz maps to ln 75 / ln 3000 ≈ 0.539.
    Sound& lfo (int which, double hz, bool bipolar, float gain = 1.0f, bool retrigger = true)
    {
        const auto& speed = which == 1 ? LFO1_SPEED : LFO2_SPEED;
        logHz (speed, hz, 0.04, 120.0);
        return flag (which == 1 ? LFO1_BIPOLAR : LFO2_BIPOLAR, bipolar).value (which == 1 ? LFO1_GAIN : LFO2_GAIN, gain)
              .flag (which == 1 ? LFO1_RETRIG : LFO2_RETRIG, retrigger);
    }
    // Unlike osc(), the path is relative to the content root itself, which is why callers pass
    // "Preset Banks/…/LFOs/…".
    Sound& lfoShape (int which, const juce::String& path)
    {
        if (auto* t = state.getWavetable (which == 1 ? LFO1_WAVETABLE : LFO2_WAVETABLE))
            t->updateTableFromFile (folder.getChildFile (path), false);
        return *this;
    }

    /** Routes a source to a destination in the next free row of that source. */
    Sound& route (int source, int dest, float amount)
    {
        // Each call fills the next row in the source's own block of matrix rows, counting from
        // that source's first row.
        auto* matrix = state.getModulationState();
        // `rowsUsed` is indexed by the source number (1…4), so two routes from the same source
        // land in consecutive rows. Growl Envelope's two modEnv2 routes are an example.
        const int row = corvane::ModulationMatrixState::firstRowOfSource (source) + rowsUsed[(size_t) source]++;
        matrix->setRow (row, source, dest, matrix->sourceNames[source], matrix->destinationNames[dest]);
        // Amount parameter IDs are numbered from 1, so matrix row 0 is controlled by "r1Am".
        return value ("r" + juce::String (row + 1) + "Am", amount);
    }

    // Replaces the whole global rack order with these Fx storage indices. The list is processed
    // from first to last.
    Sound& order (std::initializer_list<int> entries)
    {
        state.getEffectOrder (GLOBAL_EFFECT_ORDER)->setEntries (juce::Array<int> (entries));
        return *this;
    }
    // Switches the amp stage on, then sets overdrive and distortion in their own units.
    Sound& drive (float overdrive, float distortion) { return flag (AMP_ON, true).value (OVERDRIVE_AMT, overdrive).value (DISTORTION_AMT, distortion); }
    // Switches the compressor on. Gains and threshold are in dB, and attack and release are in
    // milliseconds.
    Sound& compressor (float inputDb, float thresholdDb, float makeupDb, float attackMs, float releaseMs)
    {
        return flag (COMP_ON, true).value (COMP_INPUTGAIN, inputDb).value (COMP_THRESHOLD, thresholdDb)
              .value (COMP_MAKEUP, makeupDb).value (COMP_ATTACK, attackMs).value (COMP_RELEASE, releaseMs);
    }
    /** gain in dB (±18), centre in Hz, bandwidth 0.1 … 3. */
    Sound& eqBand (int band, float gainDb, double hz, float bandwidth = 1.0f)
    {
        const auto n = juce::String (band);
        flag (EQ_ON, true);
        // Maps −18…+18 dB linearly onto 0…1. For example, +3 dB gives 21/36 ≈ 0.583 and −6 dB
        // gives 12/36 ≈ 0.333.
        normalised ("EQ-gain" + n, (gainDb + 18.0f) / 36.0f);
        // Three decades from 20 Hz map onto 0…1, so 20 Hz gives 0 and 20 kHz gives 1. For example,
        // 55 Hz gives log10(2.75)/3 ≈ 0.146 and 1 kHz gives log10(50)/3 ≈ 0.566.
        normalised ("EQ-freq" + n, (float) (std::log10 (hz / 20.0) / 3.0));
        return value ("EQBandwidth" + n, bandwidth);
    }
    Sound& chorus (double rateHz, float depthMs, float mix, double crossoverHz)
    {
        // Chorus rate uses a 0.01–4 Hz log law. Depth and mix are set in their own units.
        flag (CHORUS_ON, true).logHz (CHORUS_RATE, rateHz, 0.01, 4.0).value (CHORUS_DEPTH, depthMs).value (CHORUS_MIX, mix);
        // The crossover uses a 20 Hz–5 kHz log law. For example, 150 Hz maps to ln 7.5 / ln 250 ≈
        // 0.365.
        return logHz (CHORUS_LOWPASS, crossoverHz, 20.0, 5000.0);
    }
    Sound& filters (double lowpassHz, double highpassHz, float lowpassRes = 0.0f)
    {
        // The lowpass uses a 20 Hz–20 kHz law and the highpass a 1 Hz–20 kHz law. For example, a
        // 25 Hz highpass maps to ln 25 / ln 20000 ≈ 0.325.
        flag (LOWPASSHIGHPASS_ON, true).logHz (LOWPASS_CUTOFF, lowpassHz, 20.0, 20000.0).logHz (HIGHPASS_CUTOFF, highpassHz, 1.0, 20000.0);
        return value (LOWPASS_RES, lowpassRes);
    }
    Sound& glide (float seconds) { return value (PORTAMENTO, seconds); }

    // The file must be loaded first, because the speed and step-count parameters are then copied
    // from the loaded steps so they agree with the sequence. The speed is stored as a normalised
    // value.
    Sound& sequence (const juce::String& name)
    {
        auto& steps = state.sequencerSteps;
        steps.loadSequence (folder.getChildFile ("Sequences").getChildFile (name + ".seq"));
        normalised (SEQUENCER_SPEED, (float) steps.speed);
        value (SEQUENCER_STEPS, (float) steps.numSteps.load());
        return flag (SEQUENCER_ON, true);
    }

    // Left public so that design code and designOnce can reach the processor, its plugin state and
    // the content folder.
    ThumpvaultAudioProcessor& processor;
    corvane::PluginState& state;
    juce::File folder;

private:
    // Number of matrix rows already taken per source, indexed by source number. Slot 0 is unused,
    // and the counts start at zero for each new Sound.
    std::array<int, 5> rowsUsed {};
};

using Build = std::function<void (Sound&)>;

// Pairs a preset's bank, name and tonal flag with the chain of setter calls that builds its sound.
struct Design
{
    PresetInfo info;
    Build build;
};

// Common starting points. Every sound sets its own sample, so nothing carries over.
void classic (Sound& s, float decayBars = 1.0f)
{
    // A shared base of −3 dB sub, near-instant attack, zero sustain, a 12-semitone drop over 45 ms
    // and the round kick attack. Designs call it first and then override or add settings.
    s.sub (-3.0f).amp (0.0005f, decayBars, 0.0f, 0.08f).punch (12.0f, 0.045f)
     .sample ("Kick Attacks/Kick Attack Round.wav", -6.0f);
}

void longTail (Sound& s, float decayBars, float sustain, float release)
{
    // Like classic, but the caller sets decay, sustain and release, with a 50 ms drop and the
    // punch kick attack at −7 dB.
    s.sub (-3.0f).amp (0.0005f, decayBars, sustain, release).punch (12.0f, 0.05f)
     .sample ("Kick Attacks/Kick Attack Punch.wav", -7.0f);
}

// Built again on every call. writePresets and presetList both walk it, so the preset list and the
// saved files follow this order.
std::vector<Design> designs()
{
    std::vector<Design> d;
    // Each entry is a bank, a name and a tonal flag, plus the builder, which is moved into the
    // vector.
    auto add = [&d] (const char* bank, const char* name, bool tonal, Build build)
    {
        d.push_back ({ { bank, name, tonal }, std::move (build) });
    };

    //== Arps: the browser opens here. Patterns played from the held key(s).
    add ("Arps", "Trap Straight 808", false, [] (Sound& s) { classic (s, 0.4f); s.sequence ("Trap Straight"); });
    add ("Arps", "Trap Bounce 808", false, [] (Sound& s) { classic (s, 0.5f); s.glide (0.06f).sequence ("Trap Bounce"); });
    // A 7-semitone punch stays within one octave, so the slide envelope starts at 1 − 7/12 ≈
    // 0.417.
    add ("Arps", "Triplet Roller", false, [] (Sound& s) { s.sub (-3.0f).amp (0.0005f, 0.3f, 0.0f, 0.04f).punch (7.0f, 0.03f).sample ("Clicks/Click Tight.wav", -8.0f).sequence ("Triplet Roll"); });
    add ("Arps", "Drill Slider", false, [] (Sound& s)
    {
        s.sub (-3.0f, 1.4f).osc (1, "808 Blackout", -14.0f).filter (700.0).amp (0.0005f, 1.5f, 0.3f, 0.08f).punch (12.0f, 0.04f)
         .sample ("Kick Attacks/Kick Attack Snap.wav", -8.0f).glide (0.09f).sequence ("Drill Slide");
    });
    add ("Arps", "Drill Skipper", false, [] (Sound& s) { classic (s, 0.6f); s.drive (1.8f, 1.0f).glide (0.05f).sequence ("Drill Skip"); });
    add ("Arps", "House Offbeat Bass", false, [] (Sound& s)
    {
        s.sub (-4.0f).osc (1, "Warm Saw", -10.0f).filter (450.0, 0.35f).amp (0.002f, 0.12f, 0.0f, 0.03f)
         .sample ("Knocks/Knock Mid.wav", -10.0f).modEnv (1, 0.0f, 0.08f, 0.0f, 0.02f).route (modEnv1, dCutoff, 0.25f).sequence ("House Offbeat");
    });
    add ("Arps", "House Octaves", false, [] (Sound& s)
    {
        s.sub (-4.0f).osc (1, "Organ 8-4-2", -11.0f).filter (1200.0).amp (0.001f, 0.1f, 0.2f, 0.03f)
         .sample ("Clicks/Click Soft.wav", -10.0f).sequence ("House Octave Bounce");
    });
    add ("Arps", "Boom Bap Low", false, [] (Sound& s)
    {
        s.sub (-3.0f, 1.2f).amp (0.0005f, 0.8f, 0.0f, 0.1f).punch (5.0f, 0.06f).sample ("Knocks/Knock Low.wav", -6.0f)
         .filters (2500.0, 25.0).sequence ("Boom Bap");
    });
    add ("Arps", "Arp Up Pluck", false, [] (Sound& s)
    {
        s.sub (-6.0f).osc (1, "Analog Square", -10.0f).filter (900.0, 0.4f).amp (0.001f, 0.08f, 0.0f, 0.02f)
         .modEnv (1, 0.0f, 0.05f, 0.0f, 0.02f).route (modEnv1, dCutoff, 0.3f).sample ("Clicks/Click Bright.wav", -14.0f)
         .sequence ("Arp Up 16ths");
    });
    add ("Arps", "Arp Up Down Bell", false, [] (Sound& s)
    {
        s.sub (-8.0f).osc (1, "Bell Sparse", -8.0f, 1.0f).filter (3000.0).amp (0.001f, 0.2f, 0.0f, 0.05f)
         .chorus (0.3, 6.0f, 0.3f, 150.0).sample ("Clicks/Click Metal.wav", -16.0f).sequence ("Arp Up Down 8ths");
    });
    add ("Arps", "Played Octave Arp", false, [] (Sound& s)
    {
        s.sub (-5.0f).osc (1, "Pulse 25", -12.0f).filter (1500.0, 0.3f).amp (0.001f, 0.07f, 0.0f, 0.02f)
         .sample ("Clicks/Click Double.wav", -14.0f).sequence ("Arp Played Octaves");
    });
    add ("Arps", "Down Triplet Arp", false, [] (Sound& s)
    {
        s.sub (-5.0f).osc (1, "Formant Ah", -10.0f).filter (2000.0).amp (0.001f, 0.1f, 0.0f, 0.03f)
         .lfoShape (1, "Preset Banks/Arps/LFOs/Ramp Down.wav").lfo (1, 1.5, false).route (lfo1, dOsc1Gain, -0.3f)
         .sample ("Clicks/Click Soft.wav", -14.0f).sequence ("Arp Down Triplets");
    });
    add ("Arps", "Octave Jumper 808", false, [] (Sound& s) { classic (s, 0.3f); s.sequence ("Octave Jumper"); });
    add ("Arps", "Hat Roll 808", false, [] (Sound& s) { s.sub (-3.0f).amp (0.0005f, 0.25f, 0.0f, 0.03f).punch (12.0f, 0.02f).sample ("Kick Attacks/Kick Attack Snap.wav", -8.0f).sequence ("Trap Hat Roll"); });
    // longTail's 12-semitone punch is kept, and a 120 ms glide is added before the sequence is
    // loaded.
    add ("Arps", "Fifth Slider", false, [] (Sound& s) { longTail (s, 1.0f, 0.3f, 0.1f); s.glide (0.12f).sequence ("Slide Up Fifth"); });
    add ("Arps", "Octave Dropper", false, [] (Sound& s) { longTail (s, 1.0f, 0.3f, 0.1f); s.glide (0.1f).drive (1.5f, 1.0f).sequence ("Glide Down Octave"); });

    //== Clean subs: the sub carries the note; transients stay light.
    add ("Clean Subs", "Pure Sub", true, [] (Sound& s) { s.sub (-3.0f).amp (0.002f, 1.0f, 1.0f, 0.06f).sample ("Clicks/Click Soft.wav", -14.0f); });
    add ("Clean Subs", "Deep Sine", true, [] (Sound& s) { s.sub (-3.0f).osc (1, "Sine Soft Clip", -16.0f).filter (300.0).amp (0.002f, 1.2f, 0.6f, 0.1f).punch (5.0f, 0.04f).sample ("Knocks/Knock Low.wav", -12.0f); });
    add ("Clean Subs", "Sub Click", true, [] (Sound& s) { s.sub (-3.0f).amp (0.0005f, 0.8f, 0.7f, 0.06f).punch (7.0f, 0.03f).sample ("Clicks/Click Tight.wav", -6.0f); });
    add ("Clean Subs", "Round Floor", true, [] (Sound& s) { s.sub (-6.0f, 1.0f, true).amp (0.001f, 1.0f, 0.5f, 0.1f).punch (12.0f, 0.05f).sample ("Kick Attacks/Kick Attack Round.wav", -8.0f); });
    add ("Clean Subs", "Tight Sub", true, [] (Sound& s) { s.sub (-3.0f).amp (0.0005f, 0.25f, 0.0f, 0.04f).punch (12.0f, 0.03f).sample ("Kick Attacks/Kick Attack Hard.wav", -6.0f); });
    // The tonal thump follows the played pitch with a pitch offset of 24.
    add ("Clean Subs", "Warm Body", true, [] (Sound& s) { s.sub (-3.0f).osc (1, "808 Maybach", -10.0f).filter (500.0, 0.2f).amp (0.001f, 1.0f, 0.5f, 0.08f).punch (12.0f, 0.04f).sample ("Tonal Thumps/Thump Sine C4.wav", -8.0f, true, 24.0f); });
    add ("Clean Subs", "Soft Knock Sub", true, [] (Sound& s) { s.sub (-3.0f).amp (0.001f, 0.8f, 0.4f, 0.08f).sample ("Knocks/Knock Hollow.wav", -9.0f); });
    add ("Clean Subs", "Mellow Pluck", true, [] (Sound& s) { s.sub (-4.0f).osc (1, "Analog Triangle", -10.0f).filter (800.0).amp (0.001f, 0.4f, 0.2f, 0.06f).punch (3.0f, 0.03f).sample ("Tonal Thumps/Thump Octave C4.wav", -10.0f, true, 12.0f); });
    add ("Clean Subs", "Octave Hint", true, [] (Sound& s) { s.sub (-3.0f).osc (1, "Sine Octave", -14.0f).amp (0.001f, 1.0f, 0.6f, 0.08f).punch (12.0f, 0.04f).sample ("Clicks/Click Beater.wav", -12.0f); });
    add ("Clean Subs", "Studio Sub", true, [] (Sound& s)
    {
        classic (s, 1.2f);
        s.eqBand (1, 3.0f, 55.0, 1.0f).eqBand (2, -3.0f, 300.0, 1.0f).compressor (0.0f, -18.0f, 3.0f, 10.0f, 120.0f)
         .order ({ eq, comp, amp, chorus, filters });
    });

    //== Long tails: decays of one to three bars with releases that let them ring.
    add ("Long Tails", "Long 808 Classic", true, [] (Sound& s) { longTail (s, 2.5f, 0.0f, 1.0f); });
    add ("Long Tails", "Endless Boom", true, [] (Sound& s) { longTail (s, 2.0f, 0.7f, 1.5f); });
    // The second punch replaces longTail's 12-semitone drop. At 24 semitones it needs two octaves,
    // and the start point again lands at 0.
    add ("Long Tails", "Tail Dive", true, [] (Sound& s) { longTail (s, 2.0f, 0.2f, 0.8f); s.punch (24.0f, 0.12f, 0.3f); });
    add ("Long Tails", "Dark Tail", true, [] (Sound& s) { longTail (s, 2.5f, 0.0f, 1.0f); s.osc (1, "808 Blackout", -10.0f).filter (200.0); });
    add ("Long Tails", "Tail With Bite", true, [] (Sound& s)
    {
        longTail (s, 2.0f, 0.1f, 0.8f);
        s.osc (1, "808 Blackout", -8.0f).filter (300.0, 0.3f).modEnv (1, 0.0f, 0.15f, 0.0f, 0.05f).route (modEnv1, dCutoff, 0.35f);
    });
    add ("Long Tails", "Cathedral Sub", true, [] (Sound& s) { longTail (s, 3.0f, 0.4f, 1.5f); s.osc (1, "Hollow Pipe", -16.0f).chorus (0.2, 8.0f, 0.25f, 120.0).order ({ chorus, amp, comp, eq, filters }); });
    add ("Long Tails", "Slow Bloom", true, [] (Sound& s) { s.sub (-3.0f).osc (1, "Sine Fifth", -14.0f).amp (0.03f, 2.0f, 0.6f, 1.0f).sample ("Noise Bursts/Noise Burst Pink.wav", -18.0f); });
    add ("Long Tails", "Tape Tail", true, [] (Sound& s) { longTail (s, 2.5f, 0.0f, 1.0f); s.drive (1.6f, 1.0f).filters (3000.0, 20.0).order ({ amp, filters, comp, eq, chorus }); });
    // Calling sub again after longTail replaces its −3 dB sub with a −6 dB, driven, fat one.
    add ("Long Tails", "Rumble Tail", true, [] (Sound& s) { longTail (s, 3.0f, 0.0f, 1.2f); s.sub (-6.0f, 1.3f, true); });
    add ("Long Tails", "Long Knock", true, [] (Sound& s) { s.sub (-3.0f).amp (0.0005f, 2.5f, 0.0f, 1.0f).punch (7.0f, 0.05f).sample ("Knocks/Knock Hollow.wav", -5.0f); });

    //== Distorted: drive in the voice and the rack, racks in different orders.
    add ("Distorted", "Drive 808", true, [] (Sound& s) { classic (s, 1.2f); s.drive (2.5f, 1.0f).order ({ amp, eq, comp, chorus, filters }); });
    add ("Distorted", "Clipped Bass", true, [] (Sound& s) { classic (s, 1.0f); s.drive (1.0f, 2.5f).filters (4000.0, 30.0).order ({ amp, filters, eq, comp, chorus }); });
    add ("Distorted", "Fuzz Floor", true, [] (Sound& s)
    {
        classic (s, 1.5f);
        // Overrides classic's sub with the same gain and a drive of 3.
        s.sub (-3.0f, 3.0f).drive (3.0f, 1.0f).compressor (6.0f, -20.0f, 0.0f, 5.0f, 80.0f).order ({ comp, amp, eq, chorus, filters });
    });
    add ("Distorted", "Grit Maybach", true, [] (Sound& s) { classic (s, 1.2f); s.osc (1, "808 Maybach", -6.0f).osc (2, "Sine Hard Clip", -12.0f).filter (1200.0, 0.2f, 2.0f).drive (1.8f, 1.5f); });
    add ("Distorted", "Torn Speaker", true, [] (Sound& s) { classic (s, 1.0f); s.drive (1.5f, 4.0f).filters (2500.0, 35.0, 0.2f).eqBand (2, 4.0f, 800.0, 1.5f).order ({ eq, amp, filters, comp, chorus }); });
    add ("Distorted", "Saturated Blackout", true, [] (Sound& s) { classic (s, 1.5f); s.osc (1, "808 Blackout", -3.0f).filter (900.0, 0.1f, 3.0f); });
    add ("Distorted", "Crunch Knock", true, [] (Sound& s) { s.sub (-3.0f, 2.0f).amp (0.0005f, 1.0f, 0.2f, 0.08f).punch (12.0f, 0.04f).sample ("Knocks/Knock Rim.wav", -6.0f).sampleDrive (3.0f).drive (2.0f, 1.0f); });
    add ("Distorted", "Rage Sub", true, [] (Sound& s)
    {
        classic (s, 1.5f);
        s.drive (4.0f, 1.5f).eqBand (2, 5.0f, 1000.0, 1.0f).eqBand (3, -6.0f, 6000.0, 1.0f).compressor (0.0f, -24.0f, 4.0f, 20.0f, 150.0f)
         .order ({ amp, eq, comp, chorus, filters });
    });
    add ("Distorted", "Fold Growl", true, [] (Sound& s) { classic (s, 1.2f); s.osc (1, "Sine Fold", -8.0f).osc (2, "Growl", -12.0f).filter (1600.0, 0.35f, 2.0f).drive (1.5f, 1.0f); });
    add ("Distorted", "Warm Tube", true, [] (Sound& s) { classic (s, 1.2f); s.osc (1, "Sine Tube", -8.0f).filter (2000.0).drive (1.6f, 1.0f).sample ("Tonal Thumps/Thump Driven C4.wav", -8.0f, true, 24.0f); });

    //== Glide: portamento and pitch drops.
    add ("Glide", "Glide 808", true, [] (Sound& s) { longTail (s, 1.5f, 0.5f, 0.15f); s.glide (0.12f); });
    // Written through value(), so 0 is in the retrigger parameter's own units, not a normalised
    // position.
    add ("Glide", "Slow Slide", true, [] (Sound& s) { longTail (s, 2.0f, 0.6f, 0.2f); s.glide (0.4f).value (TRANSIENT_PORTA_RETRIG, 0.0f); });
    add ("Glide", "Drill Glide", true, [] (Sound& s) { s.sub (-3.0f, 1.3f).osc (1, "808 Blackout", -14.0f).filter (600.0).amp (0.0005f, 1.5f, 0.4f, 0.1f).punch (12.0f, 0.035f).sample ("Kick Attacks/Kick Attack Snap.wav", -8.0f).glide (0.08f); });
    add ("Glide", "Pitch Dive", true, [] (Sound& s) { longTail (s, 1.5f, 0.3f, 0.2f); s.punch (24.0f, 0.16f, 0.35f); });
    // Negative semitones give a slide octave of −1. At exactly 12 semitones the start point is 0.
    add ("Glide", "Rise Up", true, [] (Sound& s) { s.sub (-3.0f).amp (0.002f, 1.5f, 0.4f, 0.15f).punch (-12.0f, 0.12f, 0.5f).sample ("Noise Bursts/Noise Burst Band.wav", -16.0f).glide (0.15f); });
    add ("Glide", "Glide Saw", true, [] (Sound& s) { s.sub (-4.0f).osc (1, "Analog Saw", -12.0f).osc (2, "Warm Saw", -14.0f, -1.0f).filter (500.0, 0.3f).amp (0.001f, 1.0f, 0.5f, 0.1f).glide (0.1f).sample ("Clicks/Click Soft.wav", -12.0f); });
    add ("Glide", "Octave Slide Pluck", true, [] (Sound& s) { s.sub (-3.0f).osc (1, "Analog Triangle", -12.0f, 1.0f).filter (1500.0).amp (0.0005f, 0.5f, 0.1f, 0.05f).punch (12.0f, 0.08f, 0.4f).glide (0.06f).sample ("Clicks/Click Tight.wav", -10.0f); });
    add ("Glide", "Porta Knock", true, [] (Sound& s) { s.sub (-3.0f).amp (0.0005f, 1.2f, 0.3f, 0.1f).punch (7.0f, 0.05f).sample ("Knocks/Knock Wood.wav", -8.0f).glide (0.2f); });
    add ("Glide", "Sliding Formant", true, [] (Sound& s) { s.sub (-4.0f).osc (1, "Formant Oo", -10.0f).filter (1200.0).amp (0.001f, 1.2f, 0.5f, 0.1f).glide (0.18f).sample ("Tonal Thumps/Thump Body C4.wav", -10.0f, true, 12.0f); });

    //== Motion: LFO and envelope routings.
    add ("Motion", "Wobble Sub", true, [] (Sound& s)
    {
        s.sub (-4.0f).osc (1, "Analog Saw", -10.0f).filter (250.0, 0.4f).amp (0.001f, 2.0f, 0.7f, 0.1f).lfo (1, 3.0, false).route (lfo1, dCutoff, 0.3f)
         .sample ("Clicks/Click Soft.wav", -12.0f);
    });
    add ("Motion", "Filter Sweep", true, [] (Sound& s)
    {
        s.sub (-4.0f).osc (1, "Pulse 25", -10.0f).filter (150.0, 0.5f).amp (0.001f, 1.5f, 0.5f, 0.1f).modEnv (1, 0.1f, 0.4f, 0.2f, 0.1f)
         .route (modEnv1, dCutoff, 0.45f).sample ("Knocks/Knock Mid.wav", -10.0f);
    });
    add ("Motion", "Tremolo 808", true, [] (Sound& s) { longTail (s, 2.0f, 0.6f, 0.2f); s.lfo (1, 6.0, true, 0.5f).route (lfo1, dSubGain, 0.4f); });
    // A very small amount into the sub-octave destination, and LFO1 smoothing is set directly by
    // parameter ID.
    add ("Motion", "Vibrato Tail", false, [] (Sound& s) { longTail (s, 2.0f, 0.5f, 0.3f); s.lfo (1, 5.0, true, 1.0f).value (LFO1_SMOOTH, 0.5f).route (lfo1, dSubOctave, 0.01f); });
    add ("Motion", "Chorus Drift", true, [] (Sound& s)
    {
        longTail (s, 1.5f, 0.5f, 0.3f);
        s.osc (1, "Hollow Reed", -12.0f).filter (2000.0).chorus (0.5, 6.0f, 0.35f, 180.0).lfo (2, 0.3, false).route (lfo2, dChorusDepth, 0.5f)
         .order ({ amp, chorus, eq, comp, filters });
    });
    add ("Motion", "Drive Pulse", true, [] (Sound& s)
    {
        classic (s, 1.5f);
        s.drive (1.2f, 1.0f).lfoShape (1, "Preset Banks/Motion/LFOs/Pump.wav").lfo (1, 2.0, false).route (lfo1, dOverdrive, 0.6f);
    });
    add ("Motion", "Growl Envelope", true, [] (Sound& s)
    {
        classic (s, 1.5f);
        // Both routes come from modEnv2, so distortion takes that source's first row and cutoff
        // takes the next one.
        s.osc (1, "Growl", -10.0f).filter (800.0, 0.3f).drive (1.0f, 1.0f).modEnv (2, 0.0f, 0.3f, 0.0f, 0.1f).route (modEnv2, dDistortion, 0.8f)
         .route (modEnv2, dCutoff, 0.2f);
    });
    add ("Motion", "Pumping Sub", true, [] (Sound& s)
    {
        s.sub (-3.0f).amp (0.001f, 2.0f, 0.8f, 0.15f).lfoShape (2, "Preset Banks/Motion/LFOs/Pump.wav").lfo (2, 2.0, false)
         .route (lfo2, dSubGain, 0.5f).sample ("Kick Attacks/Kick Attack Punch.wav", -6.0f);
    });
    add ("Motion", "Resonant Zap", true, [] (Sound& s)
    {
        s.sub (-4.0f).osc (1, "Analog Square", -12.0f).filter (120.0, 0.7f).amp (0.0005f, 1.0f, 0.3f, 0.08f).modEnv (1, 0.0f, 0.06f, 0.0f, 0.02f)
         .route (modEnv1, dCutoff, 0.6f).punch (12.0f, 0.03f).sample ("Clicks/Click Bright.wav", -12.0f);
    });
    add ("Motion", "Stepped Filter", true, [] (Sound& s)
    {
        s.sub (-4.0f).osc (1, "Drawbar Full", -10.0f).filter (300.0, 0.3f).amp (0.001f, 2.0f, 0.6f, 0.1f)
         .lfoShape (1, "Preset Banks/Motion/LFOs/Steps 4.wav").lfo (1, 1.0, false).route (lfo1, dCutoff, 0.25f).sample ("Clicks/Click Soft.wav", -12.0f);
    });

    //== The start-up sound: a clean, punchy 808 that sits at the note.
    add ("", "Init", true, [] (Sound& s)
    {
        // The only design with an empty bank, so its file is written straight into "Preset Banks".
        s.sub (-3.0f).osc (1, "808 Blackout", -18.0f).filter (600.0).amp (0.0005f, 1.0f, 0.35f, 0.1f).punch (12.0f, 0.04f)
         .sample ("Kick Attacks/Kick Attack Round.wav", -6.0f);
    });
    return d;
}

// Builds content/Preset Banks/<bank>/<name>.808Preset. When the bank is empty, the bank folder
// level is left out.
juce::File presetFile (const juce::File& content, const PresetInfo& info)
{
    auto folder = content.getChildFile ("Preset Banks");
    if (info.bank.isNotEmpty())
        folder = folder.getChildFile (info.bank);
    return folder.getChildFile (info.name + ".808Preset");
}

// Each call builds a new processor, so no settings carry over between passes or designs. With
// `saveTo` it saves and returns 0 on success or −1 on failure. Otherwise it returns the rendered
// loudness in dB.
float designOnce (const Design& design, const juce::File& content, std::optional<float> masterGain, const juce::File* saveTo)
{
    ThumpvaultAudioProcessor processor;
    Sound sound (processor, content);
    design.build (sound);
    if (masterGain)
        sound.value (MASTER_GAIN, *masterGain);

    if (saveTo != nullptr)
    {
        processor.pluginState.presetName = design.info.name;
        // A preset with no bank is recorded under the bank name "Preset Banks".
        processor.pluginState.bankName = design.info.bank.isNotEmpty() ? design.info.bank : juce::String ("Preset Banks");
        return processor.pluginState.savePreset (*saveTo) ? 0.0f : -1.0f;
    }

    // Renders only the first phrase of reviewPhrase() through the configured processor.
    const auto phrase = render (processor, { reviewPhrase().front() }, 0.5);
    // Mean of the left and right channel RMS values over the whole render. Channels 0 and 1 are
    // both read.
    const auto rms = 0.5 * (phrase.getRMSLevel (0, 0, phrase.getNumSamples()) + phrase.getRMSLevel (1, 0, phrase.getNumSamples()));
    // Silence is reported as −200 dB rather than minus infinity, so the gain step in writePresets
    // stays finite.
    return juce::Decibels::gainToDecibels ((float) rms, -200.0f);
}

// Builds the design on a new processor at the given master gain and reports how much the output
// limiter reduced the demo phrase, in dB.
double demoLimiterReduction (const Design& design, const juce::File& content, float masterGain)
{
    ThumpvaultAudioProcessor processor;
    Sound sound (processor, content);
    design.build (sound);
    sound.value (MASTER_GAIN, masterGain);
    return renderDemoPhrase (processor).limiterReductionDb;
}
} // namespace

// Returns an empty string when every preset is written. On the first failed save it returns a
// message naming the file, and later designs are not written.
juce::String writePresets (const juce::File& content)
{
    for (auto& design : designs())
    {
        // The output limiter flattens anything pushed far above the target, so two passes settle it.
        float gain = -3.0f;
        // Each pass moves the gain by the measured shortfall, clamps it to −24…+3 dB and rounds it
        // to 0.1 dB. For example, a render 2.34 dB under target turns −3 into −0.66, which rounds
        // to −0.7.
        for (int pass = 0; pass < 2; ++pass)
        {
            const float level = designOnce (design, content, gain, nullptr);
            gain = juce::jlimit (-24.0f, 3.0f, gain + (float) (targetPunchRmsDb - level));
            gain = std::round (gain * 10.0f) / 10.0f;
        }

        // Peaky sounds reach the level only by leaning on the limiter, which flattens them;
        // they give up loudness instead, keeping the limiter for stray peaks.
        constexpr double allowed = maxLimiterReductionDb - 0.3;
        // Up to four checks. When the reduction exceeds the allowance, the gain drops by the
        // excess plus 0.1 dB, floored to 0.1 dB. For example, −1.0 dB with 0.45 dB excess becomes
        // −1.55 and then −1.6. After the fourth pass the gain is used whatever the reduction.
        for (int pass = 0; pass < 4; ++pass)
        {
            const auto reduction = demoLimiterReduction (design, content, gain);
            if (reduction <= allowed)
                break;
            // This step is not clamped to the −24 dB floor used in the level passes.
            gain = std::floor ((gain - (float) (reduction - allowed + 0.1)) * 10.0f) / 10.0f;
        }

        const auto file = presetFile (content, design.info);
        // The bank folder is created first so the save can write into it.
        file.getParentDirectory().createDirectory();
        // The preset is rebuilt at the settled gain and saved. Any result other than 0 means
        // savePreset failed.
        if (designOnce (design, content, gain, &file) != 0.0f)
            return "cannot save preset " + file.getFullPathName();
    }
    return {};
}

} // namespace factory::detail

namespace factory
{
// Runs designs() only to read each info. The builders are never called, so no processor is
// created, and the order matches the files writePresets writes.
std::vector<PresetInfo> presetList()
{
    std::vector<PresetInfo> list;
    for (auto& d : detail::designs())
        list.push_back (d.info);
    return list;
}
} // namespace factory
