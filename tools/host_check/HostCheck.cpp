// Loads the built LV2 and VST3 bundles through the framework's own hosting classes and checks
// what a host sees: name, kind, buses, parameters (and, for LV2, the order its metadata declares
// them in), sound from a note, clean processing at any rate and block size, and a state that
// survives a save/restore into a fresh instance. One PASS/FAIL line per check, then a count.

#include "PluginProcessor.h"
#include "ThumpvaultIdentifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace
{
int failures = 0;
int passes = 0;

void check (bool condition, const juce::String& what)
{
    std::cout << (condition ? "PASS  " : "FAIL  ") << what << std::endl;
    ++(condition ? passes : failures);
}

juce::String decibels (float gain)
{
    return juce::String (juce::Decibels::gainToDecibels (gain, -200.0f), 1) + " dBFS";
}

bool outputIsClean (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = buffer.getSample (c, i);
            if (! std::isfinite (v) || std::abs (v) > 1.0f || std::fpclassify (v) == FP_SUBNORMAL)
            {
                std::cout << "        sample " << i << " of channel " << c << " is " << v << std::endl;
                return false;
            }
        }
    return true;
}

bool processes (juce::AudioPluginInstance& plugin, double rate, int blockSize, int blocks)
{
    plugin.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    bool clean = true;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        if (b == blocks - 1)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        plugin.processBlock (buffer, midi);
        clean = clean && outputIsClean (buffer);
    }
    return clean;
}

void runBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
        plugin.processBlock (buffer, midi);
}

/** Plays a note from silence and reports the peak before and after it. A note that fails to
    reach the voice (MIDI not routed, a silent default patch, a dead output bus) shows up here. */
void checkNoteSounds (juce::AudioPluginInstance& plugin)
{
    constexpr int blockSize = 512;
    plugin.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);

    float before = 0.0f, after = 0.0f, leftAfter = 0.0f, rightAfter = 0.0f;
    bool clean = true;
    for (int b = 0; b < 40; ++b)  // 0.2 s of quiet, then 0.2 s of the note
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 20)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 16);
        plugin.processBlock (buffer, midi);
        clean = clean && outputIsClean (buffer);
        const auto peak = buffer.getMagnitude (0, blockSize);
        (b < 20 ? before : after) = juce::jmax (b < 20 ? before : after, peak);
        if (b >= 20)
        {
            leftAfter = juce::jmax (leftAfter, buffer.getMagnitude (0, 0, blockSize));
            rightAfter = juce::jmax (rightAfter, buffer.getMagnitude (1, 0, blockSize));
        }
    }
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
    buffer.clear();
    plugin.processBlock (buffer, off);

    check (before < 1.0e-4f, "silent before any note (peak " + decibels (before) + ")");
    check (after > 0.05f && leftAfter > 0.05f && rightAfter > 0.05f,
           "a note produces sound on both channels (peak " + decibels (after) + ", left " + decibels (leftAfter)
               + ", right " + decibels (rightAfter) + ")");
    check (clean, "the note's output is clean");
}

/** Frequency of a held note from its rising zero crossings, with the pitch wheel (sent before
    the note) at `wheel`. VST3 has no pitch-bend event: the host turns the wheel into a change of
    the plug-in's mapped parameter, so a note that does not move means the mapping is missing. */
double noteFrequency (juce::AudioPluginInstance& plugin, int wheel)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    plugin.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);

    std::vector<float> held;
    for (int b = 0; b < 60; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, wheel), 0);
        if (b == 4)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
        plugin.processBlock (buffer, midi);
        if (b >= 20)  // past the attack
            held.insert (held.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
    off.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 1);
    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, off);
        off.clear();
    }

    std::vector<double> crossings;
    for (size_t i = 1; i < held.size(); ++i)
        if (held[i - 1] < 0.0f && held[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + held[i - 1] / (double) (held[i - 1] - held[i]));
    if (crossings.size() < 2)
        return 0.0;
    return rate * (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
}

void checkPitchWheelBends (juce::AudioPluginInstance& plugin, double semitones)
{
    const auto centre = noteFrequency (plugin, 8192);
    const auto up = noteFrequency (plugin, 16383);
    const auto down = noteFrequency (plugin, 0);
    const auto ratio = std::pow (2.0, semitones / 12.0);
    check (centre > 0.0 && std::abs (up / centre / ratio - 1.0) < 0.01 && std::abs (centre / down / ratio - 1.0) < 0.01,
           "the pitch wheel bends a note " + juce::String (semitones, 0) + " semitones each way (C2 at " + juce::String (centre, 1)
               + " Hz, wheel up " + juce::String (up, 1) + " Hz, down " + juce::String (down, 1) + " Hz)");
}

/** The parameter IRIs the bundle's dsp.ttl lists under patch:writable, in file order, without
    the plug-in's prefix. Hosts that read the metadata (Ardour, Carla, jalv) show them this way. */
juce::StringArray writableParameterOrder (const juce::File& bundle)
{
    const auto ttl = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    const auto start = ttl.indexOf ("patch:writable");
    if (start < 0)
        return {};
    const auto end = ttl.indexOf (start, ";");
    juce::StringArray order;
    for (auto token : juce::StringArray::fromTokens (ttl.substring (start + 14, end), " \t\r\n,", {}))
        if (token.startsWith ("plug:"))
            order.add (juce::URL::removeEscapeChars (token.substring (5)));
    return order;
}

void checkDeclaredOrder (const juce::File& bundle, juce::AudioProcessor& reference)
{
    const auto declared = writableParameterOrder (bundle);
    juce::StringArray expected;
    for (auto* p : reference.getParameters())
        expected.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);

    int firstDifference = -1;
    for (int i = 0; i < expected.size() && firstDifference < 0; ++i)
        if (declared[i] != expected[i])
            firstDifference = i;

    // Anything after the instrument's own parameters may only be the wrapper's bypass.
    juce::StringArray extras;
    for (int i = expected.size(); i < declared.size(); ++i)
        extras.add (declared[i]);
    const auto extrasAreBypass = extras.size() <= 1 && (extras.isEmpty() || extras[0].containsIgnoreCase ("bypass"));

    if (firstDifference >= 0)
        std::cout << "        position " << firstDifference << ": dsp.ttl has \"" << declared[firstDifference]
                  << "\", the processor \"" << expected[firstDifference] << "\"" << std::endl;
    check (firstDifference < 0 && extrasAreBypass,
           "dsp.ttl declares the " + juce::String (expected.size()) + " parameters in the processor's order ("
               + juce::String (declared.size()) + " writable" + (extras.isEmpty() ? juce::String() : ", extra: " + extras.joinIntoString (", ")) + ")");
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

/** The wrapper's own bypass switch is host state, not part of the sound. */
bool isBypass (juce::AudioProcessorParameter& p)
{
    return p.getName (1024).equalsIgnoreCase ("bypass");
}

/** The key a hosted parameter is known by: the plug-in's own ID for LV2 (the host lists them in
    URI order), the host index for VST3 (which keeps the plug-in's order). */
juce::String hostedKey (juce::AudioProcessorParameter& p, bool isLV2)
{
    const juce::String prefix = "des:" JucePlugin_LV2URI ":";
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
        if (isLV2)
            return hosted->getParameterID().startsWith (prefix) ? hosted->getParameterID().substring (prefix.length())
                                                                : hosted->getParameterID();
    return juce::String (p.getParameterIndex());
}

/** What a host offers for automation. VST3 adds a non-automatable parameter for each MIDI
    controller of each channel, through which hosts deliver controllers and the pitch wheel. */
std::vector<juce::AudioProcessorParameter*> automatable (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* p : plugin.getParameters())
        if (p->isAutomatable())
            result.push_back (p);
    return result;
}

/** A start-up preset that assigns CC 74 to the filter cutoff, in a content folder of its own:
    hosts cannot choose "Midi Learn", but a preset can bring an assignment along. */
juce::File contentFolderWithLearntCutoff()
{
    const auto folder = juce::File::createTempFile ("thumpvault-midi-learn");
    folder.getChildFile ("Preset Banks").createDirectory();
    ThumpvaultAudioProcessor maker;
    auto& state = maker.pluginState;
    state.midiControllers.assign (74, state.getParameter (FILTER_CUTOFF));
    state.savePreset (folder.getChildFile ("Preset Banks/Init.808Preset"));
    return folder;
}

/** The hosted value of the filter cutoff after a block that carries CC 74 at `value`. VST3 has no
    controller events: the host turns the CC into a change of the plug-in's mapped parameter and
    the wrapper back into MIDI, which is where MIDI learn finds it. The blocks run on a thread of
    their own, as a host's audio thread: the plug-in reports changes made there to the host
    along with the block's output, and the host takes them over on its message thread. */
/** The cutoff inside a hosted VST3's own state: the framework's VST3 hosting hands values the
    plug-in reports from its audio thread to the plug-in's edit controller only, not to the
    hosted parameter, so the plug-in's saved document is where the move shows. */
float cutoffInVST3State (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hosted;
    plugin.getStateInformation (hosted);
    const auto xml = juce::AudioPluginInstance::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return -1.0f;

    const auto* begin = static_cast<const char*> (componentState.getData());
    const auto* end = begin + componentState.getSize();
    const char magic[] = "VC2!";
    const auto* block = std::search (begin, end, magic, magic + 4);
    const auto document = corvane::ExoAudioProcessor::parseStateBlock (block, (int) (end - block));
    return document != nullptr ? (float) document->getDoubleAttribute (FILTER_CUTOFF, -1.0) : -1.0f;
}

float cutoffAfterController (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& cutoff, int value)
{
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, value), 5);
        plugin.processBlock (buffer, midi);
        midi.clear();
        plugin.processBlock (buffer, midi);  // the host reads the plug-in's reported change
    });
    audio.join();
    // The host takes reported values over on its message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return plugin.getPluginDescription().pluginFormatName == "VST3" ? cutoffInVST3State (plugin) : cutoff.getValue();
}

void checkLearntControllerMovesParameter (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                          ThumpvaultAudioProcessor& reference)
{
    const auto previous = juce::SystemStats::getEnvironmentVariable ("THUMPVAULT_CONTENT_DIR", {});
    const auto folder = contentFolderWithLearntCutoff();
    ::setenv ("THUMPVAULT_CONTENT_DIR", folder.getFullPathName().toRawUTF8(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
    ::setenv ("THUMPVAULT_CONTENT_DIR", previous.toRawUTF8(), 1);

    const auto isLV2 = format.getName() == "LV2";
    juce::AudioProcessorParameter* cutoff = nullptr;
    if (plugin != nullptr)
        for (auto* p : automatable (*plugin))
            if (hostedKey (*p, isLV2) == (isLV2 ? FILTER_CUTOFF : juce::String (reference.pluginState.getParameter (FILTER_CUTOFF).getParameterIndex())))
                cutoff = p;

    if (plugin != nullptr && cutoff != nullptr)
    {
        plugin->prepareToPlay (48000.0, 512);
        const auto down = cutoffAfterController (*plugin, *cutoff, 0);
        const auto up = cutoffAfterController (*plugin, *cutoff, 127);
        const auto middle = cutoffAfterController (*plugin, *cutoff, 64);
        check (down < 1.0e-4f && up > 0.9999f && std::abs (middle - 64.0f / 127.0f) < 0.01f,
               "a learnt CC 74 moves the filter cutoff (0 -> " + juce::String (down, 4) + ", 127 -> "
                   + juce::String (up, 4) + ", 64 -> " + juce::String (middle, 4) + ")");
    }
    else
    {
        check (false, "a learnt CC 74 moves the filter cutoff: " + (plugin == nullptr ? error : juce::String ("no cutoff parameter")));
    }
    folder.deleteRecursively();
}

void checkParameters (juce::AudioPluginInstance& plugin, juce::AudioProcessor& reference, bool isLV2)
{
    std::map<juce::String, juce::AudioProcessorParameter*> hosted;
    for (auto* p : automatable (plugin))
        hosted[hostedKey (*p, isLV2)] = p;

    int matched = 0;
    for (auto* p : reference.getParameters())
    {
        auto* expected = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        const auto key = isLV2 ? expected->paramID : juce::String (p->getParameterIndex());
        const auto found = hosted.find (key);
        if (found == hosted.end())
        {
            std::cout << "        missing " << expected->paramID << std::endl;
            continue;
        }

        // LV2 carries no value texts: its host formats numbers itself, so compare the value there.
        auto* actual = found->second;
        const auto sameValue = isLV2 ? std::abs (actual->getValue() - p->getValue()) < 1.0e-5f
                                     : actual->getCurrentValueAsText() == p->getCurrentValueAsText();
        if (actual->getName (1024) == p->getName (1024) && sameValue)
            ++matched;
        else
            std::cout << "        " << expected->paramID << ": \"" << actual->getName (1024) << "\" = \""
                      << actual->getCurrentValueAsText() << "\", expected \"" << p->getName (1024) << "\" = \""
                      << p->getCurrentValueAsText() << "\"" << std::endl;
        hosted.erase (found);
    }

    check (matched == reference.getParameters().size(),
           juce::String (matched) + " of " + juce::String (reference.getParameters().size())
               + " automatable parameters with the catalogue's names and defaults" + (isLV2 ? " (by ID)" : " in host order, with their texts"));

    // The only extra automatable parameter a host may see is the wrapper's own bypass switch.
    juce::StringArray extras;
    for (auto& [key, p] : hosted)
        extras.add (p->getName (1024));
    check (extras.size() == 1 && extras[0].equalsIgnoreCase ("bypass"),
           "no extra parameters but the wrapper's bypass (" + extras.joinIntoString (", ") + ")");
}

void checkPlugin (juce::AudioPluginFormat& format, const juce::PluginDescription& description, const juce::File& bundle)
{
    std::cout << format.getName() << ": " << description.fileOrIdentifier << std::endl;

    check (description.name == "Corvane Thumpvault", "named \"Corvane Thumpvault\" (" + description.name + ")");
    check (description.isInstrument, "an instrument");
    check (description.manufacturerName == "Corvane Audio", "made by \"Corvane Audio\" (" + description.manufacturerName + ")");

    juce::String error;
    auto plugin = format.createInstanceFromDescription (description, 48000.0, 512, error);
    check (plugin != nullptr, "loads" + (error.isEmpty() ? juce::String() : ": " + error));
    if (plugin == nullptr)
        return;

    check (plugin->getTotalNumOutputChannels() == 2, "stereo output");
    check (plugin->getBusCount (true) == 0 && plugin->getTotalNumInputChannels() == 0,
           "no audio input (" + juce::String (plugin->getTotalNumInputChannels()) + " channels)");
    check (plugin->acceptsMidi(), "accepts MIDI");
    ThumpvaultAudioProcessor reference;
    checkParameters (*plugin, reference, format.getName() == "LV2");
    if (format.getName() == "LV2")
        checkDeclaredOrder (bundle, reference);
    checkNoteSounds (*plugin);
    checkPitchWheelBends (*plugin, reference.pluginState.getParameter (PITCH_BEND_RANGE).getRangedValue());
    checkLearntControllerMovesParameter (format, description, reference);

    bool everyRateAndSize = true;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int size : { 1, 32, 512, 4096 })
            everyRateAndSize = everyRateAndSize && processes (*plugin, rate, size, 8);
    check (everyRateAndSize, "clean output at 44.1/48/96 kHz, blocks 1 to 4096");

    // VST3 forbids blocks above the prepared maximum (maxSamplesPerBlock), and the framework's VST3
    // wrapper overruns its buffers when a host exceeds it, so only LV2 gets the larger block.
    if (format.getName() == "LV2")
    {
        plugin->prepareToPlay (44100.0, 256);
        juce::AudioBuffer<float> larger (2, 1024);
        larger.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (larger, midi);
        check (outputIsClean (larger), "a block larger than prepared");
    }
    plugin->prepareToPlay (22050.0, 256);
    check (processes (*plugin, 22050.0, 256, 4), "prepareToPlay at a new rate without releaseResources");
    plugin->prepareToPlay (48000.0, 512);

    juce::Random random (2026);
    for (auto* p : automatable (*plugin))
        if (! isBypass (*p))
            p->setValueNotifyingHost (random.nextFloat());
    runBlocks (*plugin, 2);  // LV2 hands parameter changes to the plug-in inside run()
    const auto saved = stateOf (*plugin);

    auto fresh = format.createInstanceFromDescription (description, 48000.0, 512, error);
    check (fresh != nullptr, "a second instance loads");
    if (fresh == nullptr)
        return;
    fresh->prepareToPlay (48000.0, 512);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    runBlocks (*fresh, 2);  // and learns the plug-in's values from its output messages

    bool valuesMatch = fresh->getParameters().size() == plugin->getParameters().size();
    for (int i = 0; i < juce::jmin (fresh->getParameters().size(), plugin->getParameters().size()); ++i)
    {
        if (isBypass (*plugin->getParameters()[i]) || ! plugin->getParameters()[i]->isAutomatable())
            continue;
        const auto same = fresh->getParameters()[i]->getValue() == plugin->getParameters()[i]->getValue();
        valuesMatch = valuesMatch && same;
        if (! same)
            std::cout << "        " << fresh->getParameters()[i]->getName (1024) << ": " << fresh->getParameters()[i]->getValue() << " restored, "
                      << plugin->getParameters()[i]->getValue() << " saved" << std::endl;
    }
    check (valuesMatch, "restored instance has every parameter value");
    check (stateOf (*fresh) == saved, "restored state saves identically");
}

juce::OwnedArray<juce::PluginDescription> findLV2 (juce::LV2PluginFormat& format, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    for (const auto& uri : format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false))
        if (uri == JucePlugin_LV2URI)
            format.findAllTypesForFile (found, uri);
    return found;
}

juce::OwnedArray<juce::PluginDescription> findVST3 (juce::VST3PluginFormat& format, const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    return found;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: thumpvault_host_check <LV2 bundle> <VST3 bundle>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File lv2Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File vst3Bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    juce::LV2PluginFormat lv2;
    const auto lv2Found = findLV2 (lv2, lv2Bundle);
    check (lv2Found.size() == 1, "LV2 bundle holds the plug-in " JucePlugin_LV2URI);
    if (! lv2Found.isEmpty())
        checkPlugin (lv2, *lv2Found[0], lv2Bundle);

    juce::VST3PluginFormat vst3;
    const auto vst3Found = findVST3 (vst3, vst3Bundle);
    check (vst3Found.size() == 1, "VST3 bundle holds one plug-in");
    if (! vst3Found.isEmpty())
        checkPlugin (vst3, *vst3Found[0], vst3Bundle);

    std::cout << passes << " passed, " << failures << " failed" << std::endl;
    return failures == 0 ? 0 : 1;
}
