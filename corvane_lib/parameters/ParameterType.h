#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "corvane_lib/processor/BPMAndTimeSignature.h"

namespace corvane
{
class ExoAudioParameter;

/** A value law and text attached to a parameter, replacing its own range and text. */
class ParameterType
{
public:
    virtual ~ParameterType() = default;

    virtual juce::String getText() = 0;
    virtual float getRangedValue() = 0;
    virtual void removeAnyListeners() {}

    float defaultValue = 0.0f;
    juce::NormalisableRange<float> range { 0.0f, 1.0f };
    ExoAudioParameter* owner = nullptr;

protected:
    float ownerValue() const;
};

/** Exponential frequency law between two decade logarithms. */
class FrequencyParameterType : public ParameterType
{
public:
    FrequencyParameterType();

    juce::String getText() override;
    float getRangedValue() override;

    double logMin;
    double logMax;
};

/** A tempo-synced rate chosen from a table of note lengths. */
class BeatFractionParameterType : public ParameterType,
                                  public BPMAndTimeSignature::Listener
{
public:
    static constexpr int numFractions = 33;

    BeatFractionParameterType (int mode, BPMAndTimeSignature& tempo, float defaultValue, bool unused = false);
    ~BeatFractionParameterType() override;

    juce::String getText() override;
    float getRangedValue() override;
    void removeAnyListeners() override;
    void BPMOrTimeSigChanged (double bpm, int numerator, int denominator) override;

    /** The table index the current position selects, or -1 for an unknown mode. */
    int getFractionIndex() const;

    static const juce::StringArray& getFractionNames();
    static double getFraction (int index);

private:
    BPMAndTimeSignature& tempo;
    const double dottedFactor = 1.5;
    const double tripletFactor = 0.6666666666666666;
    const double defaultTempo = 120.0;
    const double defaultBeats = 4.0;
    int mode;
    bool listening = false;
};

} // namespace corvane
