// Builds the factory library and installs it into a content folder.
//   thumpvault_content generate DIR     write the library into DIR
//   thumpvault_content install [DIR]    generate into a scratch folder and install into DIR
//                                       (default: the instrument's content folder)
//   thumpvault_content report DIR       level, tail and balance figures of every preset in DIR

#include "FactoryContent.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// Declared ahead so report can use it before its definition.
int fail (const juce::String& message);

// RMS in dB of x over [from, to); to is clamped to the vector's size, and an empty range gives
// -200 dB.
double rmsDb (const std::vector<double>& x, size_t from, size_t to)
{
    double e = 0.0;
    to = std::min (to, x.size());
    for (size_t i = from; i < to; ++i)
        e += x[i] * x[i];
    return juce::Decibels::gainToDecibels (std::sqrt (e / (double) std::max<size_t> (1, to - from)), -200.0);
}

/** One line per preset: the review phrase's peak, punch level and pitch, then a single 250 ms hit
    for the tail (to -60 dB of its peak) and the balance between the attack's highs (first 20 ms
    above about 300 Hz) and the body's lows (50-300 ms below about 150 Hz). */
int report (const juce::File& folder)
{
    ::setenv ("THUMPVAULT_CONTENT_DIR", folder.getFullPathName().toRawUTF8(), 1);
    // Every render below uses this rate, so the window lengths in samples are fixed: 20 ms is 960
    // samples.
    constexpr double rate = 48000.0;
    std::printf ("%-34s %7s %7s %6s %6s %8s\n", "preset", "peak", "punch", "cents", "tail", "atk/sub");
    for (auto& info : factory::presetList())
    {
        auto banks = folder.getChildFile ("Preset Banks");
        // Presets live at Preset Banks/<bank>/<name>.808Preset, or directly in Preset Banks when
        // the bank is empty.
        const auto file = (info.bank.isEmpty() ? banks : banks.getChildFile (info.bank)).getChildFile (info.name + ".808Preset");
        // A new processor for each preset, so no state carries over from the previous one.
        ThumpvaultAudioProcessor processor;
        if (! processor.pluginState.loadPreset (file))
            return fail ("cannot load " + file.getFullPathName());

        const auto m = factory::measure (factory::render (processor, factory::reviewPhrase(), factory::reviewPhraseSeconds, rate), rate);
        // The same processor renders again; renderEvents calls prepareToPlay before each render.
        // The 6 s length leaves room for the tail.
        const auto hit = factory::render (processor, { { factory::heldNote, 0.0, 0.25 } }, 6.0, rate);

        std::vector<double> mid ((size_t) hit.getNumSamples()), high (mid.size()), low (mid.size());
        // One-pole coefficient exp(-2π fc / fs): 300 Hz at 48 kHz gives about 0.9615, and 150 Hz
        // about 0.9806.
        const double aHigh = std::exp (-2.0 * juce::MathConstants<double>::pi * 300.0 / rate);
        const double aLow = std::exp (-2.0 * juce::MathConstants<double>::pi * 150.0 / rate);
        double lp1 = 0.0, lp2 = 0.0, l1 = 0.0, l2 = 0.0, peak = 0.0;
        for (size_t i = 0; i < mid.size(); ++i)
        {
            mid[i] = 0.5 * (hit.getSample (0, (int) i) + hit.getSample (1, (int) i));
            lp1 = (1.0 - aHigh) * mid[i] + aHigh * lp1;
            // Two cascaded one-pole lowpasses; subtracting them from the input leaves a highpass
            // near 300 Hz.
            lp2 = (1.0 - aHigh) * lp1 + aHigh * lp2;
            high[i] = mid[i] - lp2;
            l1 = (1.0 - aLow) * mid[i] + aLow * l1;
            // low is a two-pole lowpass near 150 Hz.
            l2 = (1.0 - aLow) * l1 + aLow * l2;
            low[i] = l2;
            peak = std::max (peak, std::abs (mid[i]));
        }
        // Last sample above 0.001 of the peak (-60 dB); dividing by the rate gives the tail in
        // seconds, and a silent hit gives 0.
        size_t last = 0;
        for (size_t i = 0; i < mid.size(); ++i)
            if (std::abs (mid[i]) > peak * 0.001)
                last = i;
        // Positive when the first 20 ms of highs is louder than the lows from 50 to 300 ms
        // (samples 2400 to 14400).
        const double balance = rmsDb (high, 0, (size_t) (0.02 * rate)) - rmsDb (low, (size_t) (0.05 * rate), (size_t) (0.3 * rate));

        const auto name = (info.bank.isEmpty() ? juce::String() : info.bank + "/") + info.name;
        // Presets whose tonal flag is false are marked as patterns.
        std::printf ("%-34s %7.1f %7.1f %6.0f %6.2f %8.1f%s\n", name.toRawUTF8(), m.peakDb, m.punchRmsDb,
                     m.pitchCents, (double) last / rate, balance, info.tonal ? "" : "  (pattern)");
    }
    return 0;
}

int fail (const juce::String& message)
{
    std::fprintf (stderr, "thumpvault_content: %s\n", message.toRawUTF8());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto here = juce::File::getCurrentWorkingDirectory();

    // generate needs exactly one directory argument, taken relative to the working directory.
    if (args.size() == 2 && args[0] == "generate")
    {
        const auto folder = here.getChildFile (args[1]);
        if (auto error = factory::generate (folder); error.isNotEmpty())
            return fail (error);
        std::printf ("Generated %d files in %s\n", factory::listRelativeFiles (folder).size(), folder.getFullPathName().toRawUTF8());
        return 0;
    }

    if ((args.size() == 1 || args.size() == 2) && args[0] == "install")
    {
        const auto target = args.size() == 2 ? here.getChildFile (args[1]) : ThumpvaultAudioProcessor::getDefaultContentFolder();
        // A scratch folder that does not exist yet; it is deleted on both the failure and the
        // success path.
        const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("thumpvault-factory", "", false);
        const auto error = factory::generate (scratch);
        if (error.isNotEmpty())
        {
            scratch.deleteRecursively();
            return fail (error);
        }
        const auto report = factory::install (scratch, target);
        scratch.deleteRecursively();

        for (auto& m : report.messages)
            std::printf ("  %s\n", m.toRawUTF8());
        std::printf ("Factory content in %s: %d added, %d updated, %d already current, %d of yours left alone\n",
                     target.getFullPathName().toRawUTF8(), report.created, report.updated, report.unchanged,
                     report.keptUserFiles);
        // Any failed file makes the exit status 1, even though the summary is still printed.
        return report.failed == 0 ? 0 : 1;
    }

    if (args.size() == 2 && args[0] == "report")
        return report (here.getChildFile (args[1]));

    // Exit status 2 marks a usage error, apart from the 1 used for failures.
    std::fprintf (stderr, "usage: thumpvault_content generate DIR | install [DIR] | report DIR\n");
    return 2;
}
