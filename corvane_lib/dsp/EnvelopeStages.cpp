#include "EnvelopeStages.h"

namespace corvane
{
namespace
{
template <typename T>
juce::String joinList (const juce::Array<T>& values)
{
    juce::StringArray tokens;
    for (auto v : values)
        tokens.add (juce::String (v));
    return tokens.joinIntoString (",");
}

juce::StringArray splitList (const juce::XmlElement& element, const char* attribute)
{
    return juce::StringArray::fromTokens (element.getStringAttribute (attribute), ",", "");
}
} // namespace

EnvelopeStages::EnvelopeStages (const juce::String& id, int type)
    : name (id), constructionType (type)
{
}

void EnvelopeStages::writeToXml (juce::XmlElement& parent) const
{
    auto* e = parent.createNewChildElement (name);
    e->setAttribute ("LoopStart", loopStart);
    e->setAttribute ("LoopEnd", loopEnd);
    e->setAttribute ("SustainOn", (int) sustainOn);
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
    times.clearQuick();
    amps.clearQuick();
    curveTypes.clearQuick();
    curves.clearQuick();

    for (auto& t : splitList (e, "times"))      times.add (t.getFloatValue());
    for (auto& t : splitList (e, "amps"))       amps.add (t.getFloatValue());
    for (auto& t : splitList (e, "curveTypes")) curveTypes.add (t.getIntValue());
    for (auto& t : splitList (e, "curves"))     curves.add (t.getFloatValue());

    loopStart = e.getIntAttribute ("LoopStart");
    loopEnd = e.getIntAttribute ("LoopEnd");
    polarity = e.getIntAttribute ("Polarity");
    mode = e.getIntAttribute ("Mode");
    grid = e.getIntAttribute ("Grid");
    trigger = e.getIntAttribute ("Trigger");
    source = e.getIntAttribute ("Source");
    sustainOn = e.getBoolAttribute ("SustainOn", false);
    presetName = e.getStringAttribute ("PresetName", presetName);
}

} // namespace corvane
