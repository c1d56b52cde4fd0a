/*
 * Keeps the registry of a sound's parts (host and setting parameters, string parameters, samples,
 * envelopes, wavetables, effect orders, the modulation matrix, the sequence and the controller
 * map) and turns them into one XML document and back. Writing walks each registry in turn, taking
 * the processor's callback lock around envelopes and the matrix, and each sample's own lock around
 * its audio. Reading runs in two steps: decodeDocument does the slow base64 and WAV work for
 * samples and tables without changing anything, then updateStateFromXML swaps them in with
 * processing held and applies the other parts in a fixed order, bracketed by listener calls.
 * Presets and settings are written through writeTextDocument, which replaces files by way of a
 * temporary file. A timer, started once registration is done, refreshes controls and tells the
 * host about controller-map changes.
 */
#include "PluginState.h"
#include "corvane_lib/util/Numbers.h"

#include "corvane_lib/dsp/EffectRackOrder.h"
#include "corvane_lib/dsp/EnvelopeStages.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"
#include "corvane_lib/dsp/Sample.h"
#include "corvane_lib/dsp/Wavetable.h"
#include "corvane_lib/processor/ExoAudioProcessor.h"
#include "corvane_lib/processor/LevelMeter.h"
#include "corvane_lib/util/AudioFileChecks.h"
#include "corvane_lib/util/Base64.h"
#include "corvane_lib/util/FileListing.h"
#include "corvane_lib/util/SafeNames.h"
#include "corvane_lib/util/XmlParsing.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvane
{
namespace
{
/** The first owned object the predicate accepts, or null. */
template <typename Object, typename Predicate>
Object* findFirst (const juce::OwnedArray<Object>& objects, Predicate accepts)
{
    // Linear scan in registration order, so when two objects share a key the one registered first
    // wins.
    for (auto* o : objects)
        if (accepts (*o))
            return o;
    return nullptr;
}

// Samples longer than this are refused when read from a document; a minute at the highest
// sample rate the instrument supports.
constexpr juce::int64 maxSampleFrames = 60 * 192000;

// Tags are compared ignoring case, so "matrix" matches a "Matrix" element, and the first match
// wins; every element lookup below goes through this.
const juce::XmlElement* findChild (const juce::XmlElement& root, const juce::String& tag)
{
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

// Replaces NaN and infinite samples with silence in place on every channel, so damaged embedded
// audio never reaches the voices as non-finite values.
void sanitise (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

// Returns the sample's audio as a 32-bit WAV image in base64, or an empty string when no writer
// can be made for its channel count or rate.
juce::String wavImageAsBase64 (const Sample& sample)
{
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        const auto channels = sample.buffer->getNumChannels();
        // The writer owns the memory stream; the inner scope ends the writer's life before
        // encoding, so whatever it finishes on destruction is already in the block.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), sample.sampleRate,
                                 juce::AudioChannelSet::canonicalChannelSet (channels), 32, {}, 0));
        if (writer == nullptr)
            return {};
        writer->writeFromAudioSampleBuffer (*sample.buffer, 0, sample.buffer->getNumSamples());
    }
    return bytes.toBase64Encoding();
}
} // namespace

//==============================================================================
PluginState::PluginState (juce::AudioProcessor& owner)
    : processor (&owner)
{
    // The fallback that getParameter returns for an unknown ID, so lookups never yield null; it
    // sits in no registry and is never saved.
    dummyParameter = std::make_unique<ExoAudioParameter> ("dummy", "dum", 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
}

void PluginState::startControlRefresh()
{
    // As often as the knobs' own animation; a still instrument costs a scan of its flags.
    startTimerHz (30);
}

PluginState::~PluginState()
{
    // Stopped first so no refresh tick walks the parameters while the state is being torn down.
    stopTimer();

    // Parameters outlive the state (the processor owns them): they must not call back into it.
    for (auto* p : parameters)
        p->removeListener (this);
}

//==============================================================================
ExoAudioParameter* PluginState::addAudioParameter (ExoAudioParameter* p, bool, bool)
{
    // The processor takes ownership and shows the parameter to the host; this registry keeps only
    // the pointer for lookups, saving and loading.
    processor->addParameter (p);
    parameters.add (p);
    p->addListener (this);
    return p;
}

ExoAudioParameter* PluginState::addAudioParameter (bool, ExoAudioParameter* p)
{
    // Without a matrix the parameter is registered like any other. With one, its index is the
    // count of names before it is added: the first destination gets 0, the second 1.
    if (modulationState != nullptr)
    {
        p->modulationState = modulationState.get();
        p->destinationIndex = modulationState->destinationNames.size();
        modulationState->destinationNames.add (p->getName (1024));
    }
    return addAudioParameter (p, false, false);
}

ExoAudioParameter* PluginState::addSettingParameter (ExoAudioParameter* p)
{
    // Owned here rather than by the processor, so hosts never list it; being in parameters, it is
    // still saved, loaded and bound by ID.
    settingParameters.add (p);
    parameters.add (p);
    p->addListener (this);
    return p;
}

void PluginState::addStringParameter (const juce::String& name, const juce::String& value)
{
    stringParameters.add (new StringParameter (name, value));
}

void PluginState::addSample (Sample* sampleSlot)
{
    samples.addIfNotAlreadyThere (sampleSlot);
}

void PluginState::addEnvelope (EnvelopeStages* envelope)
{
    // The envelope is owned from here on and is handed this state's tempo.
    envelope->setTempo (&tempo);
    envelopes.add (envelope);
}

void PluginState::addWavetable (Wavetable* w, bool)
{
    wavetables.add (w);
    // Every registered table is marked to be embedded with its data; folder and name list are
    // picked by kind and read at registration.
    w->savedWithData = true;
    w->folder = w->isLFOShape ? lfoShapesFolder : wavetablesFolder;
    w->availableNames = w->isLFOShape ? lfoShapeNames : wavetableNames;
    w->processor = processor;
}

void PluginState::addEffectOrder (EffectRackOrder* order)
{
    effectOrders.add (order);
}

void PluginState::setModulationState (std::unique_ptr<ModulationMatrixState> state)
{
    modulationState = std::move (state);
}

void PluginState::addLevelMeter (LevelMeter* meter)
{
    levelMeters.add (meter);
}

//==============================================================================
ExoAudioParameter& PluginState::getParameter (const juce::String& id) const
{
    // Exact, case-sensitive ID match; a misspelt ID gives the dummy, so a control bound to it
    // moves a value nobody saves.
    for (auto* p : parameters)
        if (p->getID() == id)
            return *p;
    return *dummyParameter;
}

bool PluginState::hasParameter (const juce::String& id) const
{
    // Tells the dummy apart by address, so this is true only for a registered parameter.
    return &getParameter (id) != dummyParameter.get();
}

StringParameter* PluginState::getStringParameter (const juce::String& name) const
{
    return findFirst (stringParameters, [&] (auto& s) { return s.name == name; });
}

EnvelopeStages* PluginState::getEnvelope (const juce::String& name) const
{
    return findFirst (envelopes, [&] (auto& e) { return e.getName() == name; });
}

Wavetable* PluginState::getWavetable (const juce::String& id) const
{
    return findFirst (wavetables, [&] (auto& w) { return w.getID() == id; });
}

EffectRackOrder* PluginState::getEffectOrder (const juce::String& id) const
{
    return findFirst (effectOrders, [&] (auto& o) { return o.getID() == id; });
}

//==============================================================================
void PluginState::bind (const juce::String& id, juce::Slider* slider)
{
    getParameter (id).bind (slider);
}

void PluginState::bind (const juce::String& id, juce::Button* button, bool)
{
    getParameter (id).bind (button);
}

int PluginState::bindToFunction (const juce::String& id, std::function<void (float)> f, bool)
{
    auto& p = getParameter (id);
    // Called at once so the target starts in step with the parameter instead of waiting for its
    // next change.
    p.addBoundFunction (f);
    f (p.getRangedValue());
    return p.destinationIndex;
}

void PluginState::timerCallback()
{
    // Each parameter posts the control updates its off-thread changes left; then the controller
    // map is checked.
    for (auto* p : parameters)
        p->refreshStaleControls();
    announceControllerMapChanges();
}

void PluginState::announceControllerMapChanges()
{
    // A learnt controller lives in the host's project, which hosts save only when told it changed.
    const auto changes = midiControllers.getAssignmentChanges();
    // exchange stores the current change count and returns the one last announced, so the host
    // hears once per change: with 3 announced and 4 now it is told, and on the next tick, 4
    // against 4, it is not.
    if (controllerMapChangesAnnounced.exchange (changes) != changes && processor != nullptr)
        processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void PluginState::popupMenuResult (ExoAudioParameter& p, int result)
{
    // Item 1 arms learning for this parameter, item 2 forgets its assignment; any other result, a
    // dismissed menu included, changes nothing, midiLearnParameter included.
    if (result == 1)
    {
        midiLearnRequested = true;
        midiControllers.arm (p);
    }
    else if (result == 2)
    {
        midiUnlearnRequested = true;
        midiControllers.forget (p);
    }
    else
    {
        return;
    }

    midiLearnParameter = &p;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::convertStateToXml (bool includeSamples, ControllerMap controllerMap) const
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    if (includeSamples)
        writeSamples (*root);

    if (presetName.isNotEmpty())
        root->setAttribute ("preset", presetName);
    if (bankName.isNotEmpty())
        root->setAttribute ("bank", bankName);
    // The current version is always written; readParameters converts values only from documents
    // stamped 0.
    root->setAttribute ("PresetVersion", currentPresetVersion);

    // One attribute per parameter, keyed by its ID and holding the normalised 0..1 value, not the
    // ranged one.
    for (auto* p : parameters)
        root->setAttribute (p->getID(), (double) p->getValue());

    {
        // Envelope automation edits the stage lists under the callback lock; reading them
        // under it too keeps a saved shape whole. It is a few dozen numbers.
        const juce::ScopedLock lock (processor->getCallbackLock());
        for (auto* e : envelopes)
            e->writeToXml (*root);
    }

    for (auto* s : stringParameters)
        root->setAttribute (s->identifier, s->value);

    for (auto* o : effectOrders)
        root->setAttribute (o->getID(), o->toString());

    for (auto* w : wavetables)
        if (w->savedWithData)
            w->writeToXml (*root);

    if (modulationState != nullptr)
    {
        // Row amounts follow automation under the same lock.
        const juce::ScopedLock lock (processor->getCallbackLock());
        modulationState->writeToXml (*root);
    }

    // The sequence is always written, even while sequencerLocked stops loads from reading it back.
    root->addChildElement (sequencerSteps.getStateAsXML().release());

    for (auto* f : floatArrayParameters)
        root->setAttribute (f->name, f->toString());

    // whenAssigned writes the map only when at least one assignment exists, always writes it even
    // when empty, never leaves it out.
    if (controllerMap == ControllerMap::always
        || (controllerMap == ControllerMap::whenAssigned && ! midiControllers.getAssignments().empty()))
        root->addChildElement (midiControllers.createXml().release());

    return root;
}

void PluginState::writeSamples (juce::XmlElement& root) const
{
    for (auto* s : samples)
    {
        // A background load may be swapping the audio in.
        const juce::ScopedLock sampleLock (s->lock);

        // A set is too big to embed: the document names its folder, which reloads it.
        const auto setFolder = s->getMultiSampleFolder();
        // A slot with neither a set folder nor any frames gets no element, so loading this
        // document empties that slot: decodeSample turns a missing element into drop.
        if (setFolder == juce::File() && (s->buffer == nullptr || s->buffer->getNumSamples() == 0))
            continue;

        // The element is named after the slot, which is how decodeDocument finds it again.
        auto* e = root.createNewChildElement (s->slotName);
        e->setAttribute ("FileName", s->name);
        e->setAttribute ("LoopStart", s->loopStart);
        e->setAttribute ("LoopEnd", s->loopEnd);
        e->setAttribute ("Length", s->length);
        if (setFolder != juce::File())
            e->setAttribute (multiSampleAttribute, setFolder.getFullPathName());
        else
            e->setAttribute ("AudioBuffer", wavImageAsBase64 (*s));
    }
}

void PluginState::updateStateFromXML (const juce::XmlElement* xml, DecodedDocument* decoded)
{
    // A null document, or one whose root is not the state tag, changes nothing and tells no
    // listener.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return;

    std::unique_ptr<DecodedDocument> decodedHere;
    // Decoded here only when the caller did not do it ahead; decodedHere keeps that result alive
    // to the end of the method.
    if (decoded == nullptr)
    {
        decodedHere = decodeDocument (*xml);
        decoded = decodedHere.get();
    }

    notifyListeners ([] (Listener& l) { l.beforePresetLoaded(); });

    presetName = xml->getStringAttribute ("preset");
    bankName = xml->getStringAttribute ("bank");
    loadedPresetVersion = xml->getIntAttribute ("PresetVersion");

    // Held across every step below and released only after listeners and host have been told.
    setProcessingSuspended (true);

    // Samples are swapped in first and wavetables late; parameters follow envelopes, strings,
    // effect orders and matrix, and the controller map comes last.
    applySamples (*decoded);
    readEnvelopes (*xml);
    readStringParameters (*xml);
    readEffectOrders (*xml);
    readModulationMatrix (*xml);
    readParameters (*xml);
    readSequence (*xml);
    applyWavetables (*decoded);
    readFloatArrays (*xml);
    readControllerMap (*xml);

    notifyListeners ([] (Listener& l) { l.presetLoaded(); });

    // Latency, parameter info and program are all flagged, since a document can change any of
    // them.
    processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails()
                                      .withLatencyChanged (true)
                                      .withParameterInfoChanged (true)
                                      .withProgramChanged (true));

    setProcessingSuspended (false);
}

void PluginState::applyEditedParts (const juce::XmlElement& parts)
{
    for (auto* p : parameters)
    {
        // Parameters the parts do not name keep their values, whereas readParameters resets them
        // to defaults.
        if (! parts.hasAttribute (p->getID()))
            continue;
        const auto v = (float) doubleAttribute (parts, p->getID());
        // A non-finite value is skipped, so the current value stays instead of falling back to the
        // default.
        if (! std::isfinite (v))
            continue;
        const auto host = p->isHostParameter();
        // Host parameters change inside a gesture and announce the new value, so the host's copy
        // and automation follow; other parameters only take the value.
        if (host)
            p->beginChangeGesture();
        p->setValue (juce::jlimit (0.0f, 1.0f, v));
        if (host)
        {
            p->sendValueChangedMessageToListeners (p->getValue());
            p->endChangeGesture();
        }
    }

    // After the parameters: the envelope knobs' bound functions move points, the stored
    // stage lists must win.
    readEnvelopes (parts);

    for (auto* s : stringParameters)
        if (parts.hasAttribute (s->identifier))
            s->apply (parts.getStringAttribute (s->identifier));
    for (auto* o : effectOrders)
        if (parts.hasAttribute (o->getID()))
            o->fromString (parts.getStringAttribute (o->getID()));

    // The matrix is read only when the parts carry a matrix element, so an edit that did not touch
    // it leaves it as it is.
    if (findChild (parts, "Matrix") != nullptr)
        readModulationMatrix (parts);
    if (const auto* sequence = findChild (parts, SequencerSteps::tagName))
        sequencerSteps.setStateFromXML (sequence);

    // decodeDocument also decodes any sample elements, but only tables are applied here, and
    // processing is held only when there is a table to swap.
    auto decoded = decodeDocument (parts);
    if (! decoded->tables.empty())
    {
        setProcessingSuspended (true);
        applyWavetables (*decoded);
        setProcessingSuspended (false);
    }
}

void PluginState::setProcessingSuspended (bool shouldBeSuspended)
{
    ExoAudioProcessor::holdProcessing (processor, shouldBeSuspended);
}

std::unique_ptr<PluginState::DecodedDocument> PluginState::decodeDocument (const juce::XmlElement& xml) const
{
    // One entry per registered slot in registration order, even when the document has no element
    // for it; tables get an entry only when their data decodes.
    auto decoded = std::make_unique<DecodedDocument>();

    for (auto* s : samples)
    {
        decoded->samples.emplace_back();
        decoded->samples.back().slot = s;
        decodeSample (findChild (xml, s->slotName), decoded->samples.back());
    }

    for (auto* w : wavetables)
    {
        const auto* e = findChild (xml, w->getID());
        juce::MemoryBlock bytes;
        // A table with no element, or whose base64 does not decode, gets no entry and keeps its
        // contents.
        if (e == nullptr || ! decodeBase64Block (e->getStringAttribute ("wavetable"), bytes))
            continue;

        // Capped by the table limit and by the whole floats present. Example with a limit above
        // 2048: 8192 bytes give 2048 floats; size 4096 is cut to 2048, size 1000 stays 1000, and 0
        // or a negative size skips the table.
        const auto available = (int) juce::jmin ((size_t) Wavetable::maximumLength, bytes.getSize() / sizeof (float));
        const auto size = e->hasAttribute ("size") ? juce::jmin (e->getIntAttribute ("size"), available) : available;
        if (size < 1)
            continue;

        DecodedTable table;
        table.table = w;
        table.values.resize ((size_t) size);
        // Raw floats are copied in machine byte order; the count never exceeds what the block
        // holds.
        std::memcpy (table.values.data(), bytes.getData(), table.values.size() * sizeof (float));
        table.name = e->getStringAttribute ("name", w->name);
        decoded->tables.push_back (std::move (table));
    }

    return decoded;
}

void PluginState::decodeSample (const juce::XmlElement* e, DecodedSample& result) const
{
    using Action = DecodedSample::Action;
    // A slot the document does not mention is dropped, not kept: the load empties it.
    if (e == nullptr)
    {
        result.action = Action::drop;
        return;
    }

    result.name = e->getStringAttribute ("FileName");

    juce::MemoryBlock bytes;
    // With no embedded audio that decodes, only a set folder can give the slot a sound; when that
    // attribute is absent too, the action stays keep and the slot keeps what it has.
    if (! e->hasAttribute ("AudioBuffer") || ! decodeBase64Block (e->getStringAttribute ("AudioBuffer"), bytes))
    {
        // A set plays what the document meant only when its folder is there; anything else
        // would leave the previous sound playing under this document's name.
        if (e->hasAttribute (multiSampleAttribute))
        {
            const auto path = e->getStringAttribute (multiSampleAttribute);
            // Only an absolute path is tried; a relative one, or one for which prepareMultiSample
            // returns null, drops the slot.
            if (juce::File::isAbsolutePath (path))
                result.set = result.slot->prepareMultiSample (juce::File (path));
            result.action = result.set != nullptr ? Action::set : Action::drop;
        }
        return;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader;
    // A reader is made only when riffChunksFit accepts the stream; the reader takes the stream
    // over, hence release.
    if (auto stream = std::make_unique<juce::MemoryInputStream> (bytes, false); riffChunksFit (*stream))
        reader.reset (wav.createReaderFor (stream.release(), true));

    // No reader, or a layout hasUsableLayout rejects, drops the slot.
    if (reader == nullptr || ! hasUsableLayout (*reader))
    {
        result.action = Action::drop;
        return;
    }

    // The stored length is only believed as far as the audio that is really there.
    const auto length = (int) juce::jlimit<juce::int64> (0, juce::jmin (reader->lengthInSamples, maxSampleFrames),
                                                        (juce::int64) e->getIntAttribute ("Length"));
    // Always two channels, cleared first so frames the reader leaves unfilled stay silent.
    // Example: a 48000-frame WAV stored with Length 100000 gives 48000 frames, Length -5 gives 0,
    // and no length exceeds maxSampleFrames.
    result.buffer = std::make_unique<juce::AudioBuffer<float>> (2, length);
    result.buffer->clear();
    reader->read (result.buffer.get(), 0, length, 0, true, true);
    sanitise (*result.buffer);

    // Loop markers index the audio's frames; an end equal to the length (the loader's
    // default) is kept as it is, so a state restores exactly what was saved.
    result.loopStart = juce::jlimit (0, length, e->getIntAttribute ("LoopStart"));
    // Both markers are clamped to 0..length; a missing LoopEnd defaults to length - 1, which
    // clamps to 0 for an empty sample.
    result.loopEnd = juce::jlimit (0, length, e->getIntAttribute ("LoopEnd", length - 1));
    result.sampleRate = reader->sampleRate;
    result.length = length;
    result.action = Action::audio;
}

void PluginState::applySamples (DecodedDocument& decoded)
{
    using Action = DecodedSample::Action;
    for (auto& d : decoded.samples)
    {
        auto* s = d.slot;
        // keep leaves the slot untouched; every other action replaces its audio under the slot's
        // lock.
        if (d.action == Action::keep)
            continue;

        // The replaced audio is released after the lock, still with processing suspended.
        std::unique_ptr<juce::AudioBuffer<float>> old;
        // old is declared before the lock, so it is destroyed after the lock is released and the
        // replaced buffer is freed without holding it.
        const juce::ScopedLock sampleLock (s->lock);
        old = std::move (s->buffer);

        if (d.action == Action::set)
        {
            // A set leaves buffer empty and keeps the slot's loop markers and length from before.
            s->installMultiSample (std::move (d.set));
            s->name = d.name;
            continue;
        }

        // drop and audio both clear any installed set and zero the length; drop stops there,
        // leaving the old name and markers.
        s->dropMultiSample();
        s->length = 0;
        if (d.action == Action::audio)
        {
            s->name = d.name;
            s->loopStart = d.loopStart;
            s->loopEnd = d.loopEnd;
            s->sampleRate = d.sampleRate;
            s->length = d.length;
            s->buffer = std::move (d.buffer);
        }
    }
}
void PluginState::readEnvelopes (const juce::XmlElement& root)
{
    // Envelope automation writes the same lists under the callback lock.
    const juce::ScopedLock lock (processor->getCallbackLock());
    for (auto* env : envelopes)
        if (const auto* e = findChild (root, env->getName()))
            env->readFromXml (*e);
}

void PluginState::readStringParameters (const juce::XmlElement& root)
{
    for (auto* s : stringParameters)
        s->apply (root.getStringAttribute (s->identifier, s->defaultValue));
}

void PluginState::readEffectOrders (const juce::XmlElement& root)
{
    for (auto* o : effectOrders)
        o->fromString (root.getStringAttribute (o->getID()));
}

void PluginState::readModulationMatrix (const juce::XmlElement& root)
{
    if (modulationState == nullptr)
        return;

    const juce::ScopedLock callbackLock (processor->getCallbackLock());
    // A document without a matrix element passes null to readFromXml.
    modulationState->readFromXml (findChild (root, "Matrix"));
}

void PluginState::readParameters (const juce::XmlElement& root)
{
    auto* exoProcessor = dynamic_cast<ExoAudioProcessor*> (processor);
    for (auto* p : parameters)
    {
        auto v = p->getDefaultValue();
        if (root.hasAttribute (p->getID()))
            v = (float) doubleAttribute (root, p->getID());

        // Documents stamped 0 pass every value, defaults for unnamed parameters included, through
        // the processor's conversion, but only when the processor is an ExoAudioProcessor.
        if (loadedPresetVersion == 0 && exoProcessor != nullptr)
            v = exoProcessor->LoadingOldParameterValueFromPreset (p->getID(), v);

        // Stored values are normalised; anything else is damage, not a sound.
        if (! std::isfinite (v))
            v = p->getDefaultValue();
        const auto before = p->getValue();
        // Clamped after the finite check: a stored 1.7 loads as 1.0, -0.2 as 0.0.
        p->setValue (juce::jlimit (0.0f, 1.0f, v));

        // Hosts keep their own copy of every value (automation lanes, generic editors); a
        // preset loaded from inside the instrument must reach it too.
        if (p->getValue() != before && p->isHostParameter())
            p->sendValueChangedMessageToListeners (p->getValue());
    }
}

void PluginState::readSequence (const juce::XmlElement& root)
{
    // A missing or damaged sequence keeps the pattern that is there.
    if (! sequencerLocked)
        sequencerSteps.setStateFromXML (findChild (root, SequencerSteps::tagName));
}

void PluginState::applyWavetables (DecodedDocument& decoded)
{
    for (auto& t : decoded.tables)
    {
        // Each decoded table takes its name and is marked present before its values go in.
        t.table->name = t.name;
        t.table->missing = false;
        t.table->updateTableWithWaveform (t.values.data(), (int) t.values.size());
    }
}

void PluginState::readFloatArrays (const juce::XmlElement& root)
{
    for (auto* f : floatArrayParameters)
        f->setFromString (root.getStringAttribute (f->name));
}

void PluginState::readControllerMap (const juce::XmlElement& root)
{
    // Controller maps belong to the player's setup: a document without one keeps the current map.
    if (const auto* map = findChild (root, MidiControllerMap::tagName))
    {
        // The map is matched against all parameters, settings included; the announced count then
        // takes the map's count, so the load is not reported to the host as a learn.
        midiControllers.readXml (*map, parameters);
        controllerMapChangesAnnounced = midiControllers.getAssignmentChanges();
    }
}

//==============================================================================
bool PluginState::writeTextDocument (const juce::XmlElement& xml, const juce::File& file)
{
    // Never replace a folder that happens to carry the file's name.
    if (file.isDirectory())
        return false;

    // The framework's default text format: declaration, lines wrapped at 60 columns, CRLF.
    const auto text = xml.toString (juce::XmlElement::TextFormat());

    // The temporary file sits beside the target, and the target is replaced only after the whole
    // text is written, so a failed write leaves the old file as it was.
    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithText (text, false, false, nullptr))
        return false;
    return temp.overwriteTargetFileWithTemporary();
}

bool PluginState::savePreset (const juce::File& file)
{
    // Defaults: samples included, controller map only when assigned.
    const auto document = convertStateToXml();
    if (! writeTextDocument (*document, file))
        return false;

    // Refreshed only after a successful write; the file's name then becomes the preset name and
    // its folder's name the bank.
    updatePresetList();
    currentPresetFile = file;
    presetName = file.getFileNameWithoutExtension();
    bankName = file.getParentDirectory().getFileName();
    return true;
}

juce::Result PluginState::fileForPreset (const juce::String& bank, const juce::String& name, juce::File& result) const
{
    // Cleared first so a failure leaves an empty file in result.
    result = juce::File();
    juce::File bankFolder;
    // Each name goes through SafeNames, the bank as a child of presetsFolder and the preset as a
    // child of that with the extension added; the error says which name was refused.
    if (const auto b = SafeNames::childFile (presetsFolder, bank, {}, bankFolder); b.failed())
        return juce::Result::fail ("Bank " + b.getErrorMessage());
    if (const auto p = SafeNames::childFile (bankFolder, name, "." + presetExtension, result); p.failed())
        return juce::Result::fail ("Preset " + p.getErrorMessage());
    return juce::Result::ok();
}

juce::Result PluginState::savePresetNamed (const juce::String& bank, const juce::String& name)
{
    juce::File file;
    if (const auto named = fileForPreset (bank, name, file); named.failed())
        return named;
    // A missing bank folder is created, and the save stops if that fails.
    if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory().wasOk())
        return juce::Result::fail ("the bank folder " + file.getParentDirectory().getFullPathName() + " cannot be created");
    if (! savePreset (file))
        return juce::Result::fail (file.getFullPathName() + " cannot be written");
    return juce::Result::ok();
}

bool PluginState::loadPreset (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    juce::String error;
    // An unparsable file writes the parser's error to the debug file and leaves the state alone.
    const auto xml = parseCompleteXml (file, error);
    if (xml == nullptr)
    {
        writeDebugFile (error);
        return false;
    }

    currentPresetFile = file;
    updateStateFromXML (xml.get());
    // Set after the load, so the file's own name and folder win over the preset and bank
    // attributes inside the document.
    presetName = file.getFileNameWithoutExtension();
    bankName = file.getParentDirectory().getFileName();
    return true;
}

void PluginState::writeDebugFile (const juce::String& message) const
{
    const auto target = contentFolder.getChildFile ("Preset Debug.txt");
    juce::TemporaryFile temp (target);
    // Line endings become LF first and CRLF after, so text already in CRLF gains no second CR:
    // "a\r\nb\nc" becomes "a\r\nb\r\nc".
    const auto text = message.replace ("\r\n", "\n").replace ("\n", "\r\n");
    if (temp.getFile().replaceWithText (text, false, false, nullptr))
        temp.overwriteTargetFileWithTemporary();
}

bool PluginState::saveSettingsFile (const juce::XmlElement& settings) const
{
    // The temporary-file replacement swaps the old file out only once the new one is complete.
    return writeTextDocument (settings, contentFolder.getChildFile ("Settings.txt"));
}

void PluginState::updatePresetList()
{
    // Emptied first so presets removed from disk drop out of the list.
    presetFiles.clearQuick();
    listFilesAsFileArray (presetsFolder, presetFiles, "*." + presetExtension, true);
}

} // namespace corvane
