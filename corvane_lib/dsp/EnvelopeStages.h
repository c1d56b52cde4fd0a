#pragma once

#include <juce_core/juce_core.h>

namespace corvane
{
class BPMAndTimeSignature;

/** A multi-stage envelope shape: stage times, levels and curves with sustain and loop points. */
class EnvelopeStages
{
public:
    EnvelopeStages (const juce::String& id, int constructionType);
    virtual ~EnvelopeStages() = default;

    const juce::String& getName() const noexcept { return name; }
    void setTempo (BPMAndTimeSignature* newTempo) { tempo = newTempo; }

    /** Adds this stage set's element to a state document. */
    void writeToXml (juce::XmlElement& parent) const;
    /** Replaces the stage set from its element of a state document. */
    void readFromXml (const juce::XmlElement& element);

    juce::String name;
    int loopStart = 0;
    int loopEnd = 0;
    bool sustainOn = false;
    int polarity = 0;
    int mode = 0;
    int grid = 0;
    int trigger = 0;
    juce::String presetName;
    juce::Array<float> times, amps, curves;
    juce::Array<int> curveTypes;
    int source = 0;
    int constructionType = 0;

protected:
    BPMAndTimeSignature* tempo = nullptr;
};

} // namespace corvane
