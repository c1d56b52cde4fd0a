/*
 * Holds value laws that a parameter can switch between, each mapping a normalised position to a
 * ranged value and to text, and text back to a position. The frequency law is exponential in base
 * ten. The beat-fraction law picks a note length from a shared table built once and turns it into
 * a rate from the tempo source, pushing the new value to its owner when the tempo or time
 * signature changes.
 */
#include "ParameterType.h"

#include "ExoAudioParameter.h"
#include "UnitText.h"

namespace corvane
{
float ParameterType::ownerValue() const
{
    return owner != nullptr ? owner->getValue() : defaultValue;
}

//==============================================================================
FrequencyParameterType::FrequencyParameterType()
    : logMin (-1.3979400396347046), logMax (2.07918119430542)
{
}

float FrequencyParameterType::getRangedValueFor (float normalised)
{
    const auto x = logMin + (double) normalised * (logMax - logMin);
    // Multiplying by log2 of 10 makes exp2 compute ten to the power x, where x moves linearly from
    // logMin at 0 to logMax at 1.
    return (float) std::exp2 (x * 3.321928094887362);
}

juce::String FrequencyParameterType::getTextFor (float normalised)
{
    return juce::String (getRangedValueFor (normalised), 2) + " hz";
}

bool FrequencyParameterType::getNormalisedForText (const juce::String& text, float& normalised)
{
    double hz = 0.0;
    // On text it cannot read, normalised is left as it was.
    if (! unittext::readFrequency (text, hz))
        return false;
    normalised = unittext::positionOnLogLaw (hz, logMin, logMax);
    return true;
}

//==============================================================================
namespace
{
struct FractionTable
{
    juce::StringArray names;
    double values[BeatFractionParameterType::numFractions] {};

    FractionTable()
    {
        names = juce::StringArray ("8/1D", "8/1", "4/1D", "8/1T", "4/1", "2/1D", "4/1T", "2/1", "1/1D", "2/1T",
                                   "1/1", "1/2D", "1/1T", "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8",
                                   "1/16D", "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/64D", "1/32T", "1/64",
                                   "1/128D", "1/64T", "1/128", "1/256");
        jassert (names.size() == BeatFractionParameterType::numFractions);

        for (int i = 0; i < names.size(); ++i)
        {
            auto text = names[i];
            double factor = 1.0;
            // A dotted name lengthens its fraction by half and a triplet takes two thirds of it:
            // "1/4D" gives 0.25 × 1.5 = 0.375.
            if (text.endsWithChar ('D'))      factor = 1.5;
            else if (text.endsWithChar ('T')) factor = 0.6666666666666666;
            text = text.trimCharactersAtEnd ("DT");
            values[i] = text.upToFirstOccurrenceOf ("/", false, false).getDoubleValue()
                      / text.fromFirstOccurrenceOf ("/", false, false).getDoubleValue() * factor;
        }
    }
};

const FractionTable& fractionTable()
{
    // C++ makes the first construction thread-safe; every later call shares it.
    static const FractionTable table;
    return table;
}
} // namespace

BeatFractionParameterType::BeatFractionParameterType (int fractionMode, BPMAndTimeSignature& tempoSource, float defaultNormalised, bool)
    : tempo (tempoSource), mode (fractionMode)
{
    // Builds the table here, so later lookups from getRangedValueFor find it ready; −1 below keeps
    // the type's own default.
    fractionTable();
    if (defaultNormalised != -1.0f)
        defaultValue = defaultNormalised;

    if (! tempo.isListening (this))
        tempo.addListener (this);
    listening = true;
}

BeatFractionParameterType::~BeatFractionParameterType() = default;

const juce::StringArray& BeatFractionParameterType::getFractionNames()
{
    return fractionTable().names;
}

double BeatFractionParameterType::getFraction (int index)
{
    return juce::isPositiveAndBelow (index, numFractions) ? fractionTable().values[index] : 0.0;
}

int BeatFractionParameterType::getFractionIndexFor (float normalised) const
{
    const auto v = (double) juce::jlimit (0.0f, 1.0f, normalised);
    // Mode 0 covers indexes 8…28 ("1/1D" to "1/64") and mode 1 all 33. For example, mode 0 at 0.5
    // gives 18.4999, which is index 18, "1/4T". Any other mode gives −1.
    if (mode == 0) return (int) (v * 20.0 + 8.4999);
    if (mode == 1) return (int) (v * 32.0 + 0.4999);
    return -1;
}

float BeatFractionParameterType::getRangedValueFor (float normalised)
{
    const auto fraction = getFraction (getFractionIndexFor (normalised));
    // An index of −1 reads as fraction 0 and returns 0 instead of dividing by zero.
    if (fraction <= 0.0)
        return 0.0f;
    // Example: 120 bpm, denominator 4 and "1/4" (0.25) give 120 / (4 × 60 × 0.25) = 2.
    return (float) (tempo.getBpm() / ((double) tempo.getDenominator() * 60.0 * fraction));
}

juce::String BeatFractionParameterType::getTextFor (float normalised)
{
    const auto index = getFractionIndexFor (normalised);
    return juce::isPositiveAndBelow (index, numFractions) ? getFractionNames()[index] : juce::String();
}

bool BeatFractionParameterType::getNormalisedForText (const juce::String& text, float& normalised)
{
    const auto index = getFractionNames().indexOf (text.trim(), true);
    if (index < 0)
        return false;

    // The middle of each step of the law, so that rounding on the way back lands on it.
    if (mode == 0)
        normalised = (float) (juce::jlimit (8, 28, index) - 8) / 20.0f;
    else if (mode == 1)
        normalised = (float) index / 32.0f;
    else
        return false;
    return true;
}

void BeatFractionParameterType::removeAnyListeners()
{
    if (listening)
        tempo.removeListener (this);
    listening = false;
}

void BeatFractionParameterType::BPMOrTimeSigChanged (double, int, int)
{
    // Only the type currently attached to its owner pushes a new value; laws added but not
    // switched to stay silent.
    if (owner != nullptr && owner->getType() == this)
        owner->updateAudioSection();
}

} // namespace corvane
