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

    /** Text and ranged value of the owner's current position. */
    juce::String getText() { return getTextFor (ownerValue()); }
    float getRangedValue() { return getRangedValueFor (ownerValue()); }
    virtual void removeAnyListeners() {}

    /** Text and ranged value of any position, for hosts drawing lanes and readouts. */
    virtual juce::String getTextFor (float normalised) = 0;
    virtual float getRangedValueFor (float normalised) = 0;
    /** The position a typed text stands for; false when the text means nothing here. */
    virtual bool getNormalisedForText (const juce::String& text, float& normalised) = 0;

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

    juce::String getTextFor (float normalised) override;
    float getRangedValueFor (float normalised) override;
    bool getNormalisedForText (const juce::String& text, float& normalised) override;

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

    juce::String getTextFor (float normalised) override;
    float getRangedValueFor (float normalised) override;
    bool getNormalisedForText (const juce::String& text, float& normalised) override;
    void removeAnyListeners() override;
    void BPMOrTimeSigChanged (double bpm, int numerator, int denominator) override;

    /** The table index the current position selects, or -1 for an unknown mode. */
    int getFractionIndex() const { return getFractionIndexFor (ownerValue()); }
    int getFractionIndexFor (float normalised) const;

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
