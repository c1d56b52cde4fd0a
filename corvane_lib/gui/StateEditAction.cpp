/*
 * Builds undo steps for the plugin state document. fromDifference compares two XML documents and
 * keeps only the changed attributes and child elements, while wholeDocuments keeps both documents
 * entire. perform and undo hand the stored after or before document to PluginState, through
 * updateStateFromXML for whole documents and applyEditedParts for partial ones. The first perform
 * only marks the step as done.
 */
#include "StateEditAction.h"

#include "corvane_lib/parameters/PluginState.h"

namespace corvane
{
namespace
{
/** Attributes that name the sound rather than make it: an edit never changes them. */
bool isIdentityAttribute (const juce::Identifier& name)
{
    // Preset, bank and version are skipped, so undoing an edit never renames the sound.
    return name == juce::Identifier ("preset") || name == juce::Identifier ("bank")
           || name == juce::Identifier ("PresetVersion");
}

const juce::XmlElement* childWithTag (const juce::XmlElement& root, const juce::String& tag)
{
    // Returns the first match, so when tags repeat, only the first such child in before is
    // compared.
    for (auto* child : root.getChildIterator())
        if (child->getTagName() == tag)
            return child;
    return nullptr;
}

/** Copies into beforeParts and afterParts every attribute and child element that differs. */
void collectDifferences (const juce::XmlElement& before, const juce::XmlElement& after,
                         juce::XmlElement& beforeParts, juce::XmlElement& afterParts)
{
    // Only attributes present in after are walked, so one found only in before is not recorded,
    // and a new attribute lands in afterParts alone.
    for (int i = 0; i < after.getNumAttributes(); ++i)
    {
        const juce::Identifier name (after.getAttributeName (i));
        if (isIdentityAttribute (name))
            continue;
        const auto& value = after.getAttributeValue (i);
        if (! before.hasAttribute (name.toString()) || before.getStringAttribute (name) != value)
        {
            afterParts.setAttribute (name, value);
            if (before.hasAttribute (name.toString()))
                beforeParts.setAttribute (name, before.getStringAttribute (name));
        }
    }

    for (auto* child : after.getChildIterator())
    {
        const auto* old = childWithTag (before, child->getTagName());
        // A child equal to its counterpart, attribute order included, is left out; any other
        // difference copies the whole child.
        if (old != nullptr && old->isEquivalentTo (child, false))
            continue;
        afterParts.addChildElement (new juce::XmlElement (*child));
        if (old != nullptr)
            beforeParts.addChildElement (new juce::XmlElement (*old));
    }
}
} // namespace

StateEditAction::StateEditAction (PluginState& s, std::unique_ptr<juce::XmlElement> b,
                                  std::unique_ptr<juce::XmlElement> a, bool wholeDocument)
    : state (s), before (std::move (b)), after (std::move (a)), whole (wholeDocument)
{
    // Roughly the bytes held, so the history's limit keeps its memory bounded.
    const auto bytes = (size_t) (before->toString().length() + after->toString().length());
    // Capped at a quarter of int's maximum so the cast to int cannot overflow; documents of 3000
    // and 1000 characters give 4000.
    sizeInUnits = (int) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max() / 4);
}

std::unique_ptr<StateEditAction> StateEditAction::fromDifference (PluginState& state, const juce::XmlElement& before,
                                                                  const juce::XmlElement& after)
{
    auto beforeParts = std::make_unique<juce::XmlElement> (after.getTagName());
    auto afterParts = std::make_unique<juce::XmlElement> (after.getTagName());
    collectDifferences (before, after, *beforeParts, *afterParts);

    // When nothing changed there is no step, and the caller has nothing to add to the history.
    if (afterParts->getNumAttributes() == 0 && afterParts->getNumChildElements() == 0)
        return nullptr;
    return std::unique_ptr<StateEditAction> (new StateEditAction (state, std::move (beforeParts), std::move (afterParts), false));
}

std::unique_ptr<StateEditAction> StateEditAction::wholeDocuments (PluginState& state, std::unique_ptr<juce::XmlElement> before,
                                                                  std::unique_ptr<juce::XmlElement> after)
{
    return std::unique_ptr<StateEditAction> (new StateEditAction (state, std::move (before), std::move (after), true));
}

bool StateEditAction::perform()
{
    // The edit is already applied when the step is recorded, so the first call only marks it done;
    // later calls redo it by applying after.
    if (done)
        apply (*after);
    done = true;
    return true;
}

bool StateEditAction::undo()
{
    apply (*before);
    return true;
}

void StateEditAction::apply (const juce::XmlElement& document)
{
    // Whole documents replace the state, while partial ones carry only the changed parts under
    // after's tag.
    if (whole)
        state.updateStateFromXML (&document);
    else
        state.applyEditedParts (document);
}

int StateEditAction::getSizeInUnits()
{
    return sizeInUnits;
}

} // namespace corvane
