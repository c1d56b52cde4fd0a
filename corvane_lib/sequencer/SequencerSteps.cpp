/*
 * Holds the step pattern and reads and writes it as XML. Editing methods change the owned cells
 * under lock and bump the revision through cellsChanged(). setStateFromXML() parses the whole cell
 * list and the speed into locals first, and only when both pass does it replace the cells, apply
 * the other attributes (each clamped) and tell listeners. The file methods wrap these:
 * saveSequenceNamed() checks the name through SafeNames before creating the folder, and
 * loadSequence() parses the file completely before handing the element on.
 */
#include "SequencerSteps.h"
#include "corvane_lib/util/Numbers.h"

#include "corvane_lib/parameters/PluginState.h"
#include "corvane_lib/util/SafeNames.h"
#include "corvane_lib/util/XmlParsing.h"

namespace corvane
{
namespace
{
// Cell coordinates beyond this are not a drawing but damage.
constexpr juce::int64 maxCoordinate = 100000;

// Highest arp mode and step count a read sequence may set; larger values are clamped, not refused.
constexpr int maxArpMode = 5;
constexpr int maxSequenceSteps = 16;

// Accepts an optional sign, then digits with an optional fraction and at least one digit overall,
// then an optional exponent that needs a digit of its own, and nothing after. So "-1.5e3", ".5"
// and "5." pass, while "1e", "." and "3x" fail.
bool isNumber (const juce::String& token)
{
    auto p = token.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0;
    while (juce::CharacterFunctions::isDigit (*p)) { ++p; ++digits; }
    if (*p == '.')
    {
        ++p;
        while (juce::CharacterFunctions::isDigit (*p)) { ++p; ++digits; }
    }
    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! juce::CharacterFunctions::isDigit (*p))
            return false;
        while (juce::CharacterFunctions::isDigit (*p))
            ++p;
    }
    return p.isEmpty();
}

bool readCoordinate (const juce::String& token, int& out)
{
    if (! isNumber (token))
        return false;
    // Compared as a double first: converting one beyond the integer range is undefined.
    const auto v = std::trunc (readDouble (token));
    // Written in negated form so that a NaN fails the range test too.
    if (! (v >= -maxCoordinate && v <= maxCoordinate))
        return false;
    // The fraction was cut toward zero, so "3.9" gives 3 and "-2.7" gives -2.
    out = (int) v;
    return true;
}

juce::Result readCells (const juce::String& text, int version, juce::Array<SequencerStep>& cells)
{
    // A blank list is a valid empty pattern.
    if (text.trim().isEmpty())
        return juce::Result::ok();

    juce::StringArray tokens;
    tokens.addTokens (text, ",", {});
    tokens.trim();

    // Format 2 stores column, row, length and flag for each cell; older formats store only the
    // first three, so their flag stays 0. Seven tokens in format 1 give two cells.
    const int groupSize = version == 2 ? 4 : 3;
    const int groups = tokens.size() / groupSize;   // an unfinished group at the end is left out
    // Checked before parsing, so an oversized list fails without reading any cell.
    if (groups > SequencerSteps::maxSteps)
        return juce::Result::fail ("more than " + juce::String (SequencerSteps::maxSteps) + " cells");

    for (int g = 0; g < groups; ++g)
    {
        const auto* t = tokens.begin() + g * groupSize;
        SequencerStep cell;
        int flag = 0;
        // Length is only checked for number syntax here. The flag is read as a coordinate, so any
        // nonzero integer up to maxCoordinate sets it. One bad cell fails the whole read.
        if (! readCoordinate (t[0], cell.column) || ! readCoordinate (t[1], cell.row) || ! isNumber (t[2])
            || (groupSize == 4 && ! readCoordinate (t[3], flag)))
            return juce::Result::fail ("cell " + juce::String (g + 1) + " is not a list of numbers");

        const auto length = readDouble (t[2]);
        // A length that reads as infinite or NaN is refused rather than clamped.
        if (! std::isfinite (length))
            return juce::Result::fail ("cell " + juce::String (g + 1) + " has no usable length");

        // A length of 20 becomes 16, and -1 becomes 0.
        cell.length = juce::jlimit (0.0f, SequencerSteps::maxLength, (float) length);
        cell.stepFlag = flag != 0;
        cells.add (cell);
    }
    return juce::Result::ok();
}
} // namespace

//==============================================================================
bool SequencerSteps::addStep (int column, int row, float length, bool stepFlag)
{
    const juce::ScopedLock sl (lock);
    // A refused add changes nothing and leaves the revision as it was.
    if (steps.size() >= maxSteps)
        return false;
    steps.add (new SequencerStep (column, row, length, stepFlag));
    cellsChanged();
    return true;
}

void SequencerSteps::deleteStep (int index)
{
    const juce::ScopedLock sl (lock);
    // Rejects negative indices as well as those at or past the end.
    if (! juce::isPositiveAndBelow (index, steps.size()))
        return;
    steps.remove (index);
    cellsChanged();
}

void SequencerSteps::clearSteps()
{
    const juce::ScopedLock sl (lock);
    // The revision is bumped even when the list was already empty.
    steps.clear();
    cellsChanged();
}

bool SequencerSteps::updateStep (int index, int column, int row, float length)
{
    const juce::ScopedLock sl (lock);
    // A NaN or infinite length is refused rather than clamped; column and row are stored without
    // the range check applied when reading.
    if (! juce::isPositiveAndBelow (index, steps.size()) || ! std::isfinite (length))
        return false;
    auto* s = steps.getUnchecked (index);
    s->column = column;
    s->row = row;
    s->length = juce::jlimit (0.0f, maxLength, length);
    cellsChanged();
    return true;
}

juce::Array<SequencerStep> SequencerSteps::getStepsCopy() const
{
    const juce::ScopedLock sl (lock);
    juce::Array<SequencerStep> copy;
    for (auto* s : steps)
        copy.add (*s);
    return copy;
}

int SequencerSteps::getNumStepsFilled() const
{
    const juce::ScopedLock sl (lock);
    return steps.size();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> SequencerSteps::getStateAsXML() const
{
    auto e = std::make_unique<juce::XmlElement> (tagName);
    // version is mutable so that this const method can record that its output is format 2.
    version = 2;

    juce::StringArray values;
    {
        // Only the cell list is read under the lock; the other settings are read after it is
        // released.
        const juce::ScopedLock sl (lock);
        for (auto* s : steps)
        {
            values.add (juce::String (s->column));
            values.add (juce::String (s->row));
            // Five decimals: a length of 1/3 is written as 0.33333.
            values.add (juce::String (s->length, 5));
            values.add (s->stepFlag ? "1" : "0");
        }
    }

    e->setAttribute ("Version", version);
    e->setAttribute ("Seq", values.joinIntoString (","));
    e->setAttribute ("Speed", speed);
    e->setAttribute ("Steps", numSteps.load());
    e->setAttribute ("ArpMode", arpMode.load());
    e->setAttribute ("Name", name);
    e->setAttribute ("Human", human.load() ? 1 : 0);
    return e;
}

juce::Result SequencerSteps::setStateFromXML (const juce::XmlElement* element)
{
    if (element == nullptr)
        return juce::Result::fail ("no sequence");
    if (! element->getTagName().equalsIgnoreCase (tagName))
        return juce::Result::fail ("\"" + element->getTagName() + "\" is not a sequence");

    // A missing Version means format 1, with three numbers per cell.
    const auto readVersion = element->getIntAttribute ("Version", 1);
    // A later format may change what the cell list means; guessing would scramble the pattern.
    if (readVersion > 2)
        return juce::Result::fail ("sequence format " + juce::String (readVersion) + " is newer than this instrument");

    juce::Array<SequencerStep> cells;
    const auto cellResult = readCells (element->getStringAttribute ("Seq"), readVersion, cells);
    if (cellResult.failed())
        return cellResult;

    // Speed stays as it is when the attribute is absent. A value that is present but not finite
    // fails the read before any cell is replaced.
    auto newSpeed = speed;
    if (element->hasAttribute ("Speed"))
    {
        newSpeed = doubleAttribute (*element, "Speed");
        if (! std::isfinite (newSpeed))
            return juce::Result::fail ("the speed is not a number");
    }

    {
        const juce::ScopedLock sl (lock);
        steps.clear();
        for (auto& c : cells)
            steps.add (new SequencerStep (c.column, c.row, c.length, c.stepFlag));
        cellsChanged();
    }

    // Nothing after this point can fail. Each missing attribute keeps its current value, and a
    // Steps value of 40 becomes 16, while 0 becomes 1.
    version = readVersion;
    speed = newSpeed;
    if (element->hasAttribute ("Steps"))
        numSteps = juce::jlimit (1, maxSequenceSteps, element->getIntAttribute ("Steps"));
    if (element->hasAttribute ("ArpMode"))
        arpMode = juce::jlimit (0, maxArpMode, element->getIntAttribute ("ArpMode"));
    if (element->hasAttribute ("Name"))
        name = element->getStringAttribute ("Name").substring (0, maxNameLength);
    if (element->hasAttribute ("Human"))
        human = element->getIntAttribute ("Human") != 0;

    // Walked from the end, in the same order LevelMeter uses for its listeners.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->stepsChanged();

    return juce::Result::ok();
}

//==============================================================================
bool SequencerSteps::saveSequence (const juce::File& file) const
{
    const auto xml = getStateAsXML();
    return PluginState::writeTextDocument (*xml, file);
}

juce::File SequencerSteps::fileForName (const juce::File& folder, const juce::String& requested)
{
    juce::File file;
    // The Result of childFile is dropped; only the file it fills in is returned.
    SafeNames::childFile (folder, requested, fileExtension, file);
    return file;
}

juce::Result SequencerSteps::saveSequenceNamed (const juce::File& folder, const juce::String& requested)
{
    juce::File file;
    // The name is checked before the folder is touched, so a refused name creates nothing.
    if (const auto named = SafeNames::childFile (folder, requested, fileExtension, file); named.failed())
        return named;

    // An existing folder is used as it is; otherwise it is created, and a failure to create it is
    // reported.
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return juce::Result::fail ("the folder " + folder.getFullPathName() + " cannot be created");

    if (! saveSequence (file))
        return juce::Result::fail (file.getFullPathName() + " cannot be written");
    return juce::Result::ok();
}

juce::Result SequencerSteps::loadSequence (const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::fail (file.getFullPathName() + " is not a sequence file");

    juce::String error;
    const auto xml = parseCompleteXml (file, error);
    if (xml == nullptr)
        return juce::Result::fail (file.getFileName() + ": " + error);

    // A failed read leaves the current sequence as it was; its message gains the file name.
    const auto result = setStateFromXML (xml.get());
    if (result.failed())
        return juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());
    return result;
}

} // namespace corvane
