#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ExoAudioParameter.h"
#include "StringParameter.h"
#include "FloatArrayParameter.h"
#include "MidiControllerMap.h"
#include "corvane_lib/dsp/Sample.h"
#include "corvane_lib/processor/BPMAndTimeSignature.h"
#include "corvane_lib/sequencer/SequencerSteps.h"

#include <memory>
#include <vector>

namespace corvane
{
class LevelMeter;
class ModulationMatrixState;
class EnvelopeStages;
class Wavetable;
class EffectRackOrder;

/** The registry of everything that makes up a sound, and the one place that turns it into
    the XML document of presets and host states and back. */
class PluginState : public ExoAudioParameter::Listener,
                    private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void beforePresetLoaded() {}
        virtual void presetLoaded() {}
    };

    explicit PluginState (juce::AudioProcessor& owner);
    ~PluginState() override;

    /** Starts handing changes made off the message thread to the controls. Call it once every
        parameter is registered: plug-in wrappers run the message loop on a thread of their own
        while the host builds the processor on another, and the refresh walks the parameters. */
    void startControlRefresh();

    //== registration =========================================================
    /** Registers a host parameter that is not a modulation destination. */
    ExoAudioParameter* addAudioParameter (ExoAudioParameter* p, bool = false, bool = false);
    /** Registers a host parameter as the next modulation destination. */
    ExoAudioParameter* addAudioParameter (bool, ExoAudioParameter* p);
    /** Registers a setting that presets and host states keep and controls bind to like any
        parameter, but that hosts never see, so their parameter list stays as it is. Owned. */
    ExoAudioParameter* addSettingParameter (ExoAudioParameter* p);
    void addStringParameter (const juce::String& name, const juce::String& value);
    void addSample (Sample* sampleSlot);
    void addEnvelope (EnvelopeStages* envelope);
    void addWavetable (Wavetable* wavetable, bool = false);
    void addEffectOrder (EffectRackOrder* order);
    void setModulationState (std::unique_ptr<ModulationMatrixState> state);
    void addLevelMeter (LevelMeter* meter);

    //== lookups ==============================================================
    /** The parameter with exactly this ID, or the dummy parameter. */
    ExoAudioParameter& getParameter (const juce::String& id) const;
    bool hasParameter (const juce::String& id) const;
    const juce::Array<ExoAudioParameter*>& getParameters() const noexcept { return parameters; }
    ExoAudioParameter& getDummyParameter() const noexcept { return *dummyParameter; }
    StringParameter* getStringParameter (const juce::String& name) const;
    EnvelopeStages* getEnvelope (const juce::String& name) const;
    Wavetable* getWavetable (const juce::String& id) const;
    EffectRackOrder* getEffectOrder (const juce::String& id) const;
    ModulationMatrixState* getModulationState() const noexcept { return modulationState.get(); }
    const juce::OwnedArray<LevelMeter>& getLevelMeters() const noexcept { return levelMeters; }

    //== binding ==============================================================
    void bind (const juce::String& id, juce::Slider* slider);
    void bind (const juce::String& id, juce::Button* button, bool = false);
    /** Binds f, calls it at once with the current ranged value, and returns the parameter's
        modulation-destination index (0 when it is not a destination). */
    int bindToFunction (const juce::String& id, std::function<void (float)> f, bool = false);

    //== documents ============================================================
    /** The slow parts of a document (embedded audio and tables, multi-sample sets named by it)
        read ahead, so that applying the document only swaps them in. */
    struct DecodedSample
    {
        enum class Action { keep, drop, audio, set };
        Sample* slot = nullptr;
        Action action = Action::keep;
        std::unique_ptr<juce::AudioBuffer<float>> buffer;
        juce::String name;
        double sampleRate = 44100.0;
        int length = 0, loopStart = 0, loopEnd = 0;
        std::unique_ptr<Sample::PreparedSet> set;
    };
    struct DecodedTable
    {
        Wavetable* table = nullptr;
        std::vector<float> values;
        juce::String name;
    };
    struct DecodedDocument
    {
        std::vector<DecodedSample> samples;
        std::vector<DecodedTable> tables;
    };

    /** Where the controller map goes: host states keep it even when it is empty, so restoring
        one brings back exactly the session's map; a preset carries one only when something is
        assigned, so that loading it keeps the user's own assignments; undo snapshots leave it
        out, because learning is not an edit of the sound. */
    enum class ControllerMap { whenAssigned, always, never };
    /** The state document; without samples it leaves out the embedded audio, which only a
        preset or state load can change, so edits can be compared cheaply. */
    std::unique_ptr<juce::XmlElement> convertStateToXml (bool includeSamples = true,
                                                         ControllerMap = ControllerMap::whenAssigned) const;
    /** Applies only what a partial document holds: the parameters named by its attributes, the
        effect orders and string parameters it names, and its envelope, matrix, sequence and
        wavetable elements. Everything it does not name stays as it is, samples included, and
        the sequencer lock does not apply (undo restores exactly what was there). */
    void applyEditedParts (const juce::XmlElement& parts);
    /** Reads what a document's samples and tables need without changing anything. Call it before
        taking a lock the audio thread waits for. */
    std::unique_ptr<DecodedDocument> decodeDocument (const juce::XmlElement& xml) const;
    /** Applies a document; decodes it first unless that was done already. */
    void updateStateFromXML (const juce::XmlElement* xml, DecodedDocument* decoded = nullptr);
    /** Attribute naming the folder of a multi-sample set inside a sample's element. */
    static constexpr const char* multiSampleAttribute = "MultiSampleFolder";
    bool savePreset (const juce::File& file);
    bool loadPreset (const juce::File& file);
    /** presetsFolder/<bank>/<name>.<presetExtension>; fails saying why when either name is refused. */
    juce::Result fileForPreset (const juce::String& bank, const juce::String& name, juce::File& result) const;
    /** Saves under a typed (or stored) bank and preset name; a refused name writes nothing. */
    juce::Result savePresetNamed (const juce::String& bank, const juce::String& name);
    bool saveSettingsFile (const juce::XmlElement& settings) const;
    void updatePresetList();

    /** Writes a document as text: declaration, 60-column wrap, CRLF, replaced atomically. */
    static bool writeTextDocument (const juce::XmlElement& xml, const juce::File& file);

    //== listeners ============================================================
    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    void parameterChanged (ExoAudioParameter&) override {}
    void popupMenuResult (ExoAudioParameter& p, int result) override;

    //== public fields ========================================================
    BPMAndTimeSignature tempo;
    std::atomic<int> displayedSequencerStep { 0 };
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    bool midiLearnRequested = false;
    bool midiUnlearnRequested = false;
    ExoAudioParameter* midiLearnParameter = nullptr;
    /** What MIDI learn assigned; the processor feeds it every block's MIDI. */
    MidiControllerMap midiControllers;
    juce::String skinName;
    juce::File contentFolder;
    bool sequencerLocked = false;
    int currentPresetVersion = 0;
    int loadedPresetVersion = 0;
    juce::String productFolderName;
    /** The step pattern; skipped by preset loads while sequencerLocked is set. */
    SequencerSteps sequencerSteps;
    juce::NamedValueSet properties;
    juce::File currentPresetFile;
    juce::Array<juce::File> presetFiles;
    juce::File wavetablesFolder, lfoShapesFolder;
    juce::StringArray wavetableNames, lfoShapeNames;
    juce::String presetName { "Init" };
    juce::String bankName { "Arps" };
    juce::File presetsFolder;
    juce::String presetExtension { "808Preset" };
    juce::AudioProcessor* processor = nullptr;

    static constexpr const char* rootTag = "PluginState";

private:
    /** The controller map's change count the host has been told of; a loaded document's map is
        the host's own, so loading counts as told. */
    std::atomic<int> controllerMapChangesAnnounced { 0 };

    void writeSamples (juce::XmlElement& root) const;
    void decodeSample (const juce::XmlElement* element, DecodedSample& result) const;
    void applySamples (DecodedDocument& decoded);
    void readEnvelopes (const juce::XmlElement& root);
    void readStringParameters (const juce::XmlElement& root);
    void readEffectOrders (const juce::XmlElement& root);
    void readModulationMatrix (const juce::XmlElement& root);
    void readParameters (const juce::XmlElement& root);
    void readSequence (const juce::XmlElement& root);
    void applyWavetables (DecodedDocument& decoded);
    void readFloatArrays (const juce::XmlElement& root);
    void readControllerMap (const juce::XmlElement& root);
    /** Posts the control updates that changes made off the message thread left behind, and
        tells the host when MIDI learn changed the controller map. */
    void timerCallback() override;
    void announceControllerMapChanges();
    void setProcessingSuspended (bool shouldBeSuspended);
    void writeDebugFile (const juce::String& message) const;

    template <typename Callback>
    void notifyListeners (Callback&& callback)
    {
        for (int i = listeners.size(); --i >= 0;)
            callback (*listeners.getUnchecked (i));
    }

    juce::Array<ExoAudioParameter*> parameters;
    juce::Array<Sample*> samples;
    juce::OwnedArray<LevelMeter> levelMeters;
    std::unique_ptr<ModulationMatrixState> modulationState;
    juce::Array<Listener*> listeners;
    juce::OwnedArray<StringParameter> stringParameters;
    juce::OwnedArray<EffectRackOrder> effectOrders;
    juce::OwnedArray<EnvelopeStages> envelopes;
    juce::OwnedArray<Wavetable> wavetables;
    juce::OwnedArray<FloatArrayParameter> floatArrayParameters;
    juce::OwnedArray<ExoAudioParameter> settingParameters;
    std::unique_ptr<ExoAudioParameter> dummyParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginState)
};

} // namespace corvane
