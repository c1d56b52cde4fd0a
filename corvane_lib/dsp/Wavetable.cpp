#include "Wavetable.h"

namespace corvane
{
Wavetable::Wavetable (const juce::String& tableId, int size)
    : id (tableId), values ((size_t) juce::jmax (1, size), 0.0f)
{
}

void Wavetable::writeToXml (juce::XmlElement& parent) const
{
    auto* e = parent.createNewChildElement (id);
    e->setAttribute ("size", (int) values.size());
    e->setAttribute ("name", name);
    juce::MemoryBlock bytes (values.data(), values.size() * sizeof (float));
    e->setAttribute ("wavetable", bytes.toBase64Encoding());
}

bool Wavetable::readFromXml (const juce::XmlElement& e)
{
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (e.getStringAttribute ("wavetable")))
        return false;

    const auto available = (int) (bytes.getSize() / sizeof (float));
    const auto size = juce::jmin (e.getIntAttribute ("size"), available);
    if (size < 1)
        return false;

    std::vector<float> decoded ((size_t) size);
    std::memcpy (decoded.data(), bytes.getData(), decoded.size() * sizeof (float));
    for (auto& v : decoded)
        if (! std::isfinite (v))
            v = 0.0f;

    values = std::move (decoded);
    name = e.getStringAttribute ("name", name);
    notifyListeners();
    return true;
}

void Wavetable::notifyListeners()
{
    for (int i = (int) listeners.size(); --i >= 0;)
        listeners[(size_t) i](*this);
}

} // namespace corvane
