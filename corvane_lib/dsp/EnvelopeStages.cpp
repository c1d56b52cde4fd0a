/*
 * Builds, edits and saves an envelope as parallel lists: times and amps pair up into points, while
 * curves and curveTypes may hold one extra entry. The constructor reserves storage and then seeds
 * a preset shape chosen by type. Setters clean the value first and pass it to setEntry, which
 * overwrites or appends and then tells the listeners. writeToXml stores each list as a
 * comma-separated attribute, and readFromXml clears the lists and refills them from those
 * attributes.
 */
#include "EnvelopeStages.h"
#include "corvane_lib/util/Numbers.h"

#include <cmath>

namespace corvane
{
namespace
{
// Turns each element into text and joins them with commas, so times {0, 0.01} become "0,0.01".
template <typename T>
juce::String joinList (const juce::Array<T>& values)
{
    juce::StringArray tokens;
    for (auto v : values)
        tokens.add (juce::String (v));
    return tokens.joinIntoString (",");
}

// Splits on commas only, with no quote characters; a missing attribute reads as an empty string.
juce::StringArray splitList (const juce::XmlElement& element, const char* attribute)
{
    return juce::StringArray::fromTokens (element.getStringAttribute (attribute), ",", "");
}

// Presets and the editor are outside input: a bad number must not reach the audio thread.
float cleanTime (float t)   { return std::isfinite (t) ? juce::jmax (0.0f, t) : 0.0f; }
// Levels are held in [0, 1]: 1.7 becomes 1, and NaN or infinity become 0.
float cleanLevel (float l)  { return std::isfinite (l) ? juce::jlimit (0.0f, 1.0f, l) : 0.0f; }
// A non-finite curve falls back to 0.5, the same value addStage gives a new point.
float cleanCurve (float c)  { return std::isfinite (c) ? juce::jlimit (0.0f, 1.0f, c) : 0.5f; }
} // namespace

// The two unnamed parameters are ignored.
EnvelopeStages::EnvelopeStages (const juce::String& id, int constructionType, bool, int)
    : name (id), type (constructionType)
{
    // Capacity must exist before the preset points are appended below.
    reserveStorage();

    if (type == 1)
    {
        addStage (0.0f, 0.0f);
        addStage (0.01f, 1.0f);
        addStage (0.2f, 1.0f);
        addStage (0.01f, 0.0f);
        // Index 4 equals the size of the four-entry curve list, so setEntry appends a fifth curve:
        // the spare entry that reserveStorage allows for.
        for (auto [i, c] : { std::pair { 0, 0.6f }, { 1, 0.5f }, { 2, 0.2f }, { 3, 0.1f }, { 4, 0.5f } })
            setCurve (i, c);
        loopStart = loopEnd = 2;
        loopOn = true;
    }
    else if (type == 3)
    {
        addStage (0.0f, 1.0f);
        addStage (0.1f, 0.0f);
        setCurve (0, 0.2f);
        setCurve (1, 0.5f);
        // -1 marks no loop section for this shape.
        loopStart = loopEnd = -1;
        releaseJumpsToSustain = holdAtSustain = false;
    }
    else if (type == 2)
    {
        addStage (0.0f, 0.0f);
        addStage (0.001f, 1.0f);
        addStage (0.02f, 1.0f);
        addStage (0.1f, 0.0f);
        for (auto [i, c] : { std::pair { 0, 0.6f }, { 1, 0.5f }, { 2, 0.2f }, { 3, 0.5f } })
            setCurve (i, c);
        // loopOn keeps its default of false, so this shape starts with looping off.
        loopStart = loopEnd = 3;
    }
    else
    {
        addStage (0.0f, 0.0f);
        addStage (0.01f, 1.0f);
        addStage (0.0f, 1.0f);
        addStage (0.2f, 1.0f);
        addStage (0.01f, 0.0f);
        for (auto [i, c] : { std::pair { 0, 0.6f }, { 1, 0.5f }, { 2, 0.2f }, { 3, 0.1f }, { 4, 0.5f } })
            setCurve (i, c);
        loopStart = loopEnd = 3;
        loopOn = true;
    }
}

void EnvelopeStages::reserveStorage()
{
    // One spare entry: the curve list may run one past the points.
    times.ensureStorageAllocated (maxPoints + 1);
    amps.ensureStorageAllocated (maxPoints + 1);
    curveTypes.ensureStorageAllocated (maxPoints + 1);
    curves.ensureStorageAllocated (maxPoints + 1);
}

// An index equal to or past the size appends at the end, not at that index: with size 3, index 7
// becomes entry 3. Appending stops once the list holds maxPoints + 1 entries.
template <typename T>
void EnvelopeStages::setEntry (juce::Array<T>& list, int index, T value)
{
    if (index >= 0)
    {
        if (index < list.size())
            list.set (index, value);
        else if (list.size() <= maxPoints)
            list.add (value);
    }

    notifyListeners();
}

void EnvelopeStages::notifyListeners()
{
    // Walks from the end, so a listener that removes itself during its callback does not make the
    // loop skip the ones not yet called.
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            l->stateChanged (name);
}

void EnvelopeStages::addStage (float time, float level)
{
    // A point is refused once either list holds maxPoints, while curveTypes and curves may still
    // grow to maxPoints + 1.
    if (times.size() >= maxPoints || amps.size() >= maxPoints)
        return;

    times.add (cleanTime (time));
    amps.add (cleanLevel (level));
    if (curveTypes.size() <= maxPoints)
        curveTypes.add (0);
    if (curves.size() <= maxPoints)
        curves.add (0.5f);
}

void EnvelopeStages::setAmplitude (int index, float level) { setEntry (amps, index, cleanLevel (level)); }
void EnvelopeStages::setTime (int index, float time)       { setEntry (times, index, cleanTime (time)); }
void EnvelopeStages::setCurve (int index, float curve)     { setEntry (curves, index, cleanCurve (curve)); }

void EnvelopeStages::writeToXml (juce::XmlElement& parent) const
{
    auto* e = parent.createNewChildElement (name);
    e->setAttribute ("LoopStart", loopStart);
    e->setAttribute ("LoopEnd", loopEnd);
    e->setAttribute ("SustainOn", (int) loopOn);
    e->setAttribute ("Polarity", polarity);
    e->setAttribute ("Mode", mode);
    e->setAttribute ("Grid", grid);
    e->setAttribute ("Trigger", trigger);
    e->setAttribute ("PresetName", presetName);
    e->setAttribute ("times", joinList (times));
    e->setAttribute ("amps", joinList (amps));
    e->setAttribute ("curveTypes", joinList (curveTypes));
    e->setAttribute ("curves", joinList (curves));
    e->setAttribute ("Source", source);
}

void EnvelopeStages::readFromXml (const juce::XmlElement& e)
{
    // clearQuick keeps the allocation, and reserveStorage then makes sure the full capacity is
    // there.
    times.clearQuick();
    amps.clearQuick();
    curveTypes.clearQuick();
    curves.clearQuick();
    reserveStorage();

    // Appends one entry per token until the list holds maxPoints + 1 entries; any tokens beyond
    // that are dropped.
    auto fill = [&e] (auto& list, const char* attribute, auto convert)
    {
        for (auto& t : splitList (e, attribute))
            if (list.size() <= maxPoints)
                list.add (convert (t));
    };

    fill (times, "times", [] (const juce::String& t) { return cleanTime ((float) readDouble (t)); });
    fill (amps, "amps", [] (const juce::String& t) { return cleanLevel ((float) readDouble (t)); });
    // Curve types are read as plain integers with no range limit.
    fill (curveTypes, "curveTypes", [] (const juce::String& t) { return t.getIntValue(); });
    fill (curves, "curves", [] (const juce::String& t) { return cleanCurve ((float) readDouble (t)); });

    // Times and levels pair up into points; the shorter list decides how many there are.
    while (times.size() > maxPoints) times.removeLast();
    while (amps.size() > maxPoints)  amps.removeLast();

    // A missing attribute reads as 0, and the loop bounds are not checked against the number of
    // points.
    loopStart = e.getIntAttribute ("LoopStart");
    loopEnd = e.getIntAttribute ("LoopEnd");
    polarity = e.getIntAttribute ("Polarity");
    mode = e.getIntAttribute ("Mode");
    grid = e.getIntAttribute ("Grid");
    trigger = e.getIntAttribute ("Trigger");
    source = e.getIntAttribute ("Source");
    loopOn = e.getBoolAttribute ("SustainOn", false);
    // If the attribute is absent, the current preset name is kept.
    presetName = e.getStringAttribute ("PresetName", presetName);
}

} // namespace corvane
