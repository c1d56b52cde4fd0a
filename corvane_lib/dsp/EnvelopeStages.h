#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace corvane
{
class BPMAndTimeSignature;

/** A multi-stage envelope shape: points (time, level, curve) with a sustain and loop section.
    Stage i runs from point i to point i + 1 in times[i + 1] bars with the curve curves[i]. */
class EnvelopeStages
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stateChanged (juce::String& /*name*/) {}
    };

    /** The audio thread reads the lists while the editor appends to them, so their storage is
        reserved up front and never grows past this many points. */
    static constexpr int maxPoints = 64;

    /** type 1: attack/hold/sustain/release, 2: short one-shot, 3: falling slide, other: five points. */
    EnvelopeStages (const juce::String& name, int type, bool unused1 = false, int unused2 = 0);
    virtual ~EnvelopeStages() = default;

    const juce::String& getName() const noexcept { return name; }
    void setTempo (BPMAndTimeSignature* newTempo) noexcept { tempo = newTempo; }
    BPMAndTimeSignature* getTempo() const noexcept { return tempo; }

    /** Appends a point with curve type 0 and a linear curve. */
    void addStage (float time, float level);
    /** Overwrite entry index, or append when index is past the end; negative indices change nothing.
        Listeners are told in every case. */
    void setAmplitude (int index, float level);
    void setTime (int index, float time);
    void setCurve (int index, float curve);

    /** Points the envelope can play: the shorter of the time and level lists. */
    int getNumPoints() const noexcept { return juce::jmin (times.size(), amps.size()); }

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }
    void notifyListeners();

    /** Adds this stage set's element (tag = name) to a state document. */
    void writeToXml (juce::XmlElement& parent) const;
    /** Replaces the stage set from its element of a state document. */
    void readFromXml (const juce::XmlElement& element);

    // Display fields, written by the audio thread and read by the editor.
    std::atomic<int> currentStage { 0 };
    juce::String name;
    std::atomic<float> stagePosition { 0.0f };
    std::atomic<float> currentLevel { 0.0f };

    bool releaseJumpsToSustain = true;
    bool holdAtSustain = true;
    int mode = 3;
    int polarity = 0; // 0 unipolar, 1 level - 1, 2 bipolar
    int grid = 0;
    int trigger = 1;
    juce::String presetName { "Default" };

protected:
    BPMAndTimeSignature* tempo = nullptr;

public:
    int source = 0;
    bool startFromStageLevel = true;
    bool continueSlide = false;
    int loopStart = 0;
    int loopEnd = 0;
    juce::Array<Listener*> listeners;
    double sampleRate = 44100.0;
    int type = 0;
    bool loopOn = false;
    juce::Array<float> times, amps;
    juce::Array<int> curveTypes;
    juce::Array<float> curves;

private:
    template <typename T>
    void setEntry (juce::Array<T>& list, int index, T value);
    void reserveStorage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeStages)
};

} // namespace corvane
