/*
 * A host parameter that stores one atomic normalised value in 0…1 and maps it to ranged units,
 * either through a skewable range or through a current ParameterType chosen from those added.
 * setValue stores the value, passes the ranged form to the bound functions, and refreshes controls
 * through an async update on the message thread; from other threads it only marks controlsStale,
 * which refreshStaleControls turns into that update later. Sliders, buttons and combo boxes, each
 * with a linked copy, are bound to it, and the updatingControls flag makes their callbacks swallow
 * echoes. The subclasses change only text formatting and parsing. A right-click menu offers MIDI
 * learn and editing of modulation-matrix rows.
 */
#include "ExoAudioParameter.h"
#include "corvane_lib/util/Numbers.h"

#include "PopupDisplayComponent.h"
#include "UnitText.h"
#include "corvane_lib/dsp/ModulationMatrixState.h"

#include <algorithm>

namespace corvane
{
namespace
{
// Repairs bad input instead of failing: an empty, inverted or NaN maximum becomes minimum + 1, so
// (5, 5) gives 5…6; a negative interval becomes 0, which means no snapping, and a skew of zero or
// less becomes linear.
juce::NormalisableRange<float> makeRange (float minimum, float maximum, float interval, float skew)
{
    if (! (maximum > minimum))
        maximum = minimum + 1.0f;

    juce::NormalisableRange<float> r (minimum, maximum);
    r.interval = juce::jmax (0.0f, interval);
    r.skew = skew > 0.0f ? skew : 1.0f;
    r.symmetricSkew = false;
    return r;
}

float rangedFromRange (const juce::NormalisableRange<float>& r, float normalised)
{
    // The plain law without snapping: the interval belongs to the slider.
    auto p = juce::jlimit (0.0f, 1.0f, normalised);
    if (r.skew != 1.0f && p > 0.0f)
        p = std::exp (std::log (p) / r.skew);
    return r.start + (r.end - r.start) * p;
}

bool isPopupGesture (const juce::MouseEvent& e)
{
    return e.mods.isPopupMenu();
}
} // namespace

//==============================================================================
ExoAudioParameter::ExoAudioParameter (const juce::String& parameterId, juce::String parameterName, float defaultRanged,
                                      float minimum, float maximum, float interval, float skew)
    : AudioProcessorParameterWithID (juce::ParameterID (parameterId, 1), parameterName),
      range (makeRange (minimum, maximum, interval, skew))
{
    // The default is given in ranged units but stored normalised, and the value starts there.
    defaultValue = normalise (defaultRanged);
    value.store (defaultValue);
}

ExoAudioParameter::ExoAudioParameter (const juce::String& parameterId, juce::String parameterName, ParameterType* newType)
    : AudioProcessorParameterWithID (juce::ParameterID (parameterId, 1), parameterName)
{
    // A typed parameter takes its range and its default from the type; the type's default is
    // stored as it stands, as a normalised value.
    jassert (newType != nullptr);
    ownedTypes.add (newType);
    newType->owner = this;
    type.store (newType);
    range = newType->range;
    defaultValue = newType->defaultValue;
    value.store (defaultValue);
}

ExoAudioParameter::~ExoAudioParameter()
{
    // Cancelling first keeps a queued handleAsyncUpdate from running on a parameter being
    // destroyed; unBind then removes this parameter as a listener of every control.
    cancelPendingUpdate();
    unBind();
}

//==============================================================================
float ExoAudioParameter::getValue() const
{
    return getNormalisedValue();
}

float ExoAudioParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String ExoAudioParameter::getName (int) const
{
    return name;
}

juce::String ExoAudioParameter::getLabel() const
{
    return {};
}

float ExoAudioParameter::getValueForText (const juce::String& text) const
{
    // Text that means nothing here leaves the value where it is.
    auto normalised = getNormalisedValue();

    if (auto* t = type.load())
    {
        t->getNormalisedForText (text, normalised);
        return normalised;
    }

    // The combo box is a component, so it is only read on the message thread.
    if (comboBox != nullptr && juce::MessageManager::existsAndIsCurrentThread())
    {
        for (int i = 0; i < comboBox->getNumItems(); ++i)
            if (comboBox->getItemText (i).equalsIgnoreCase (text.trim()))
                return normalise ((float) comboBox->getItemId (i));
    }

    getNormalisedForText (text, normalised);
    return normalised;
}

bool ExoAudioParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    double number = 0.0;
    juce::String unit;
    // Any unit read with the number is ignored here; the number is taken as ranged units.
    if (! unittext::readNumber (text, number, unit))
        return false;
    normalised = normalise ((float) number);
    return true;
}

juce::String ExoAudioParameter::getCurrentValueAsText() const
{
    return getText (getValue(), 1024);
}

void ExoAudioParameter::setValue (float newValue)
{
    // While locked, every change is refused, including changes from the host.
    if (locked.load())
        return;

    if (! std::isfinite (newValue))
        return;

    // Hosts and generic editors may overshoot; the laws and the stored files know only 0…1.
    newValue = juce::jlimit (0.0f, 1.0f, newValue);

    // Leaving early on an equal value avoids calling bound functions and refreshing controls
    // again.
    if (newValue == value.load (std::memory_order_relaxed))
        return;

    // Raised so that the control callback echoing this change is swallowed; the control handlers
    // clear it again after their own setValue calls.
    updatingControls = true;
    value.store (newValue);
    callBoundFunctions();
    refreshControls();
}

void ExoAudioParameter::refreshControls()
{
    // A combo box bound with follow set to false never gets refreshed from the value.
    if (! controlsFollowValue)
        return;

    // On the message thread the update is queued straight away; elsewhere only the flag is raised,
    // and it waits until refreshStaleControls is next called.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
    else
        controlsStale.store (true, std::memory_order_release);
}

void ExoAudioParameter::refreshStaleControls()
{
    // exchange clears the flag and reads it in one step, so one stale mark leads to one update.
    if (controlsStale.exchange (false, std::memory_order_acquire))
        triggerAsyncUpdate();
}

float ExoAudioParameter::getRangedValueFor (float normalised) const
{
    if (auto* t = type.load())
        return t->getRangedValueFor (normalised);
    return rangedFromRange (range, normalised);
}

float ExoAudioParameter::getControlValue() const
{
    // Always the range law, even for a typed parameter, because the controls are configured from
    // range.
    return rangedFromRange (range, getNormalisedValue());
}

float ExoAudioParameter::normalise (float ranged) const
{
    // A degenerate range maps everything to 0. Input outside the range is clamped before the skew
    // is applied.
    if (range.end <= range.start)
        return 0.0f;

    auto p = (ranged - range.start) / (range.end - range.start);
    p = juce::jlimit (0.0f, 1.0f, p);
    if (range.skew != 1.0f && p > 0.0f)
        p = std::pow (p, range.skew);
    return p;
}

void ExoAudioParameter::setRange (float minimum, float maximum, float interval, float skew)
{
    range = makeRange (minimum, maximum, interval, skew);

    // Read after the range changes: the same normalised value gives a new ranged value, so a value
    // of 0.5 shown as 5 on 0…10 becomes 10 on 0…20. Both sliders are moved silently, and bound
    // functions run again only while a main slider is bound.
    const auto ranged = getControlValue();
    for (auto* s : { slider, linkedSlider })
    {
        if (s != nullptr)
        {
            s->setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval, (double) range.skew });
            s->setValue (ranged, juce::dontSendNotification);
        }
    }

    if (slider != nullptr)
        callBoundFunctions();
}

void ExoAudioParameter::setType (ParameterType* newType)
{
    jassert (newType != nullptr);
    // The switch happens under typeLock: listeners are taken off the old type, and the new one
    // supplies the range. The stored normalised value is kept and no bound function is called.
    const std::lock_guard<std::mutex> guard (typeLock);

    if (auto* old = type.load())
        old->removeAnyListeners();

    newType->owner = this;
    ownedTypes.add (newType);
    range = newType->range;
    type.store (newType);
}

// Registers a type without making it current; switchType expects its argument to have gone through
// here or through setType, so that owner is this parameter.
ParameterType* ExoAudioParameter::addType (ParameterType* newType)
{
    jassert (newType != nullptr);
    const std::lock_guard<std::mutex> guard (typeLock);
    newType->owner = this;
    ownedTypes.add (newType);
    return newType;
}

void ExoAudioParameter::switchType (ParameterType* newType)
{
    jassert (newType == nullptr || newType->owner == this);
    // Passing null returns the parameter to the plain range law. A real switch reruns the bound
    // functions and refreshes controls, because the same normalised value now means another ranged
    // value.
    if (newType == type.load())
        return;

    type.store (newType);
    callBoundFunctions();
    refreshControls();
}

//==============================================================================
juce::String ExoAudioParameter::getText (float normalised, int) const
{
    // A non-finite request falls back to the current value.
    normalised = std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : getNormalisedValue();

    // A disabled control describes the value it shows, not other values a host asks about.
    if (normalised == getNormalisedValue() && isSliderDisabled())
        return "Disabled";

    if (auto* t = type.load())
        return t->getTextFor (normalised);

    if (comboBox != nullptr && juce::MessageManager::existsAndIsCurrentThread())
    {
        // Combo ids are matched against the rounded ranged value, so 2.6 selects the item with id
        // 3.
        const auto id = juce::roundToInt (getRangedValueFor (normalised));
        for (int i = 0; i < comboBox->getNumItems(); ++i)
            if (comboBox->getItemId (i) == id)
                return comboBox->getItemText (i);
    }

    return getValueText (normalised);
}

juce::String ExoAudioParameter::getValueText (float normalised) const
{
    return juce::String (getRangedValueFor (normalised), 2);
}

juce::String ExoAudioParameter::getDisplayText() const
{
    // A combo box reports its own text, not a formatted number.
    if (comboBox != nullptr)
        return name + ": " + comboBox->getText();
    return name + ": " + getText (getValue(), 1024);
}

bool ExoAudioParameter::isSliderDisabled() const
{
    if (slider == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return false;

    // A control counts as disabled when it or any of its parents is disabled. Off the message
    // thread the answer is always false.
    for (juce::Component* c = slider; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return true;
    return false;
}

juce::String PercentParameter::getValueText (float normalised) const
{
    // Uses the normalised value directly, whatever the range: 0.5 is shown as "50.0%", and "50" or
    // "50%" is read back as 0.5.
    return juce::String (normalised * 100.0f, 1) + "%";
}

bool PercentParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    double number = 0.0;
    juce::String unit;
    if (! unittext::readNumber (text, number, unit) || ! (unit.isEmpty() || unit == "%"))
        return false;
    normalised = juce::jlimit (0.0f, 1.0f, (float) (number * 0.01));
    return true;
}

namespace
{
/** A duration typed with "ms", "s"/"sec", or no unit (then in the parameter's own unit). */
bool readDuration (const juce::String& text, double& seconds, double bareUnitSeconds)
{
    // bareUnitSeconds gives the scale of a number typed without a unit: a MilliSecondsParameter
    // passes 0.001, so "250" means 0.25 s and comes back as 250 ms, while "0.5 s" becomes 500.
    double number = 0.0;
    juce::String unit;
    if (! unittext::readNumber (text, number, unit))
        return false;

    if (unit.isEmpty())
        seconds = number * bareUnitSeconds;
    else if (unit == "ms")
        seconds = number * 0.001;
    else if (unit == "s" || unit == "sec" || unit == "secs" || unit == "seconds")
        seconds = number;
    else
        return false;
    return true;
}
} // namespace

bool SecondsParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    double seconds = 0.0;
    if (! readDuration (text, seconds, 1.0))
        return false;
    normalised = normalise ((float) seconds);
    return true;
}

bool MilliSecondsParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    double seconds = 0.0;
    if (! readDuration (text, seconds, 0.001))
        return false;
    normalised = normalise ((float) (seconds * 1000.0));
    return true;
}

bool DecibelsParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    double d = 0.0;
    juce::String unit;
    // Text starting with "-inf" means minusInfinityDb. An inverted parameter mirrors values around
    // range.start, the same way getValueText does, so the two functions undo each other.
    if (text.trim().startsWithIgnoreCase ("-inf"))
        d = minusInfinityDb;
    else if (! unittext::readNumber (text, d, unit) || ! (unit.isEmpty() || unit == "db"))
        return false;

    normalised = normalise ((float) (inverted ? range.start - d : d));
    return true;
}

bool OnOffParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    const auto t = text.trim();
    double number = 0.0;
    juce::String unit;
    bool on = false;
    // The words are compared without case, and any non-zero number means on. The result is the
    // ranged value 0 or 1, normalised.
    if (t.equalsIgnoreCase ("on") || t.equalsIgnoreCase ("true") || t.equalsIgnoreCase ("yes"))
        on = true;
    else if (t.equalsIgnoreCase ("off") || t.equalsIgnoreCase ("false") || t.equalsIgnoreCase ("no"))
        on = false;
    else if (unittext::readNumber (t, number, unit))
        on = number != 0.0;
    else
        return false;

    normalised = normalise (on ? 1.0f : 0.0f);
    return true;
}

bool FrequencyParameter::getNormalisedForText (const juce::String& text, float& normalised) const
{
    double hz = 0.0;
    if (! unittext::readFrequency (text, hz))
        return false;
    // The frequency is mirrored between the two limits, then placed on the log law directly,
    // without going through normalise.
    if (inverted)
        hz = (double) minFrequency + (double) maxFrequency - hz;
    normalised = unittext::positionOnLogLaw (hz, logMin, logMax);
    return true;
}

juce::String SecondsParameter::getValueText (float normalised) const
{
    // Decided on the rounded figure, so that a skewed 0.99999994 s reads "1.00 sec", not "1000 ms".
    const auto seconds = getRangedValueFor (normalised);
    const auto ms = juce::roundToInt (seconds * 1000.0f);
    if (ms >= 1000)
        return juce::String (seconds, 2) + " sec";
    return juce::String (ms) + " ms";
}

juce::String MilliSecondsParameter::getValueText (float normalised) const
{
    const auto ms = getRangedValueFor (normalised);
    // Rounding to tenths first keeps 9999.96 ms from reading as "10000.0 ms"; it reads "10.00 sec"
    // instead.
    if (std::round (ms * 10.0f) >= 10000.0f)
        return juce::String (ms * 0.001f, 2) + " sec";
    return juce::String (ms, 1) + " ms";
}

juce::String DecibelsParameter::getValueText (float normalised) const
{
    const auto ranged = getRangedValueFor (normalised);
    // The inverted mirror is undone before formatting; values at or below minusInfinityDb are
    // written as -INF.
    const auto d = inverted ? range.start - ranged : ranged;
    return juce::Decibels::toString (d, 2, minusInfinityDb);
}

juce::String OnOffParameter::getValueText (float normalised) const
{
    return normalised != 0.0f ? "On" : "Off";
}

//==============================================================================
FrequencyParameter::FrequencyParameter (const juce::String& parameterId, juce::String parameterName, float defaultHz,
                                        float minimum, float maximum, float)
    : ExoAudioParameter (parameterId, std::move (parameterName), 0.0f, 0.0f, 1.0f, 0.0f, 1.0f),
      maxFrequency (maximum),
      minFrequency (minimum),
      logMin (std::log10 ((double) juce::jmax (1.0e-6f, minimum))),
      logMax (std::log10 ((double) juce::jmax (1.0e-6f, maximum)))
{
    // The base range is linear 0…1, and the frequency law lives in logMin and logMax, which are
    // clamped away from log10 of zero or of negative numbers. For 20…20000 Hz and a default of
    // 632.5 Hz, the default position is (2.801 − 1.301) / 3.0 = 0.5.
    const auto span = logMax - logMin;
    setDefaultNormalised (span != 0.0 ? (float) ((std::log10 ((double) juce::jmax (1.0e-6f, defaultHz)) - logMin) / span) : 0.0f);
}

float FrequencyParameter::getRangedValueFor (float normalised) const
{
    const auto x = logMin + (double) normalised * (logMax - logMin);
    // Multiplying by log2(10) makes exp2 compute 10^x, so with 20…20000 Hz a normalised 0.5 gives
    // about 632 Hz.
    const auto hz = (float) std::exp2 (x * 3.321928094887362);
    return inverted ? minFrequency + maxFrequency - hz : hz;
}

juce::String FrequencyParameter::getValueText (float normalised) const
{
    return juce::String (getRangedValueFor (normalised), 2) + " hz";
}

//==============================================================================
void ExoAudioParameter::addBoundFunction (BoundFunction function)
{
    const std::lock_guard<std::recursive_mutex> guard (boundFunctionsLock);
    // The array has a fixed capacity, and overflowing it asserts and drops the function. The count
    // is published with release only after the slot is written, so the lock-free acquire read in
    // callBoundFunctions sees filled slots only.
    const auto n = numBoundFunctions.load();
    if (n >= maxBoundFunctions)
    {
        jassertfalse;
        return;
    }

    boundFunctions[(size_t) n] = std::move (function);
    numBoundFunctions.store (n + 1, std::memory_order_release);
}

void ExoAudioParameter::callBoundFunctions()
{
    const auto n = numBoundFunctions.load (std::memory_order_acquire);
    if (n == 0)
        return;

    // The count is loaded once and no lock is taken, and every function gets the same ranged
    // value, in the order they were added.
    const auto ranged = getRangedValue();
    for (int i = 0; i < n; ++i)
        boundFunctions[(size_t) i](ranged);
}

void ExoAudioParameter::updateAudioSection()
{
    // The same calls, made under the lock that addBoundFunction also holds.
    const std::lock_guard<std::recursive_mutex> guard (boundFunctionsLock);
    callBoundFunctions();
}

void ExoAudioParameter::addListener (Listener* listener)
{
    // Null and duplicate listeners are ignored. A new listener is told the current state at once.
    if (listener == nullptr || listeners.contains (listener))
        return;
    listeners.add (listener);
    listener->parameterChanged (*this);
}

void ExoAudioParameter::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

//==============================================================================
void ExoAudioParameter::handleAsyncUpdate()
{
    // Runs on the message thread. Listeners are walked from the end, so one that removes itself
    // does not make the loop skip another.
    updatingControls = true;

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->parameterChanged (*this);

    updateControls();
    updatingControls = false;

    if (label != nullptr)
        label->setText (getText (getValue(), 1024), juce::dontSendNotification);
}

void ExoAudioParameter::updateControls()
{
    const auto ranged = getControlValue();
    // Each set, main and linked, gets the control value, and the tooltips are refreshed along with
    // it.
    updateControl (slider, button, comboBox, ranged);
    updateControl (linkedSlider, linkedButton, linkedComboBox, ranged);
    updateTooltips();
}

void ExoAudioParameter::updateTooltips()
{
    juce::Component* const controls[] { slider, linkedSlider, button, linkedButton, comboBox, linkedComboBox };
    if (std::all_of (std::begin (controls), std::end (controls), [] (auto* c) { return c == nullptr; }))
        return; // no editor open: no text to format

    const auto text = getDisplayText();
    for (auto* c : controls)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c))
        {
            // A control may explain itself after its value.
            const auto help = c->getProperties()[tooltipHelpProperty].toString();
            // Text from the control's tooltipHelpProperty is added on a new line.
            client->setTooltip (help.isEmpty() ? text : text + "\n" + help);
        }
}

void ExoAudioParameter::updateControl (juce::Slider* s, juce::Button* b, juce::ComboBox* c, float ranged)
{
    // Only one control per set is updated, with the slider tried first. A button is on for any
    // non-zero value, and a combo box selects the rounded id.
    if (s != nullptr)
        s->setValue (ranged, juce::dontSendNotification);
    else if (b != nullptr)
        b->setToggleState (ranged != 0.0f, juce::dontSendNotification);
    else if (c != nullptr)
        c->setSelectedId (juce::roundToInt (ranged), juce::dontSendNotification);
}

void ExoAudioParameter::listenToMouseOf (juce::Component* c)
{
    // Duplicates are skipped so that no mouse event arrives twice; unBind later detaches
    // everything kept in mouseSources.
    if (c != nullptr && ! mouseSources.contains (c))
    {
        c->addMouseListener (this, false);
        mouseSources.add (c);
    }
}

void ExoAudioParameter::bind (juce::Slider* newSlider)
{
    if (newSlider == nullptr)
        return;

    label = nullptr;
    showValuePopup = true;
    controlsFollowValue = true;
    slider = newSlider;
    slider->addListener (this);
    listenToMouseOf (slider);
    slider->setName (name);
    slider->setComponentID (name);
    // The slider works in ranged units; sliderValueChanged normalises its value back.
    slider->setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval, (double) range.skew });
    slider->setValue (getControlValue(), juce::dontSendNotification);
    updateTooltips();
}

void ExoAudioParameter::bindLinked (juce::Slider* newSlider)
{
    if (newSlider == nullptr)
        return;

    // Linking changes no follow or popup flags and does not rename the slider.
    linkedSlider = newSlider;
    linkedSlider->addListener (this);
    listenToMouseOf (linkedSlider);
    linkedSlider->setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval, (double) range.skew });
    linkedSlider->setValue (getControlValue(), juce::dontSendNotification);
}

void ExoAudioParameter::bind (juce::ComboBox* box, bool follow)
{
    if (box == nullptr)
        return;

    controlsFollowValue = follow;
    comboBox = box;
    comboBox->setName (name);
    // Without follow, the combo box gets no mouse listener and no initial selection.
    if (follow)
    {
        listenToMouseOf (comboBox);
        comboBox->setSelectedId (juce::roundToInt (getRangedValue()), juce::sendNotificationSync);
    }
    // Added after the synchronous selection, so that selection never comes back through
    // comboBoxChanged; the button version keeps the same order.
    comboBox->addListener (this);
}

void ExoAudioParameter::bindLinked (juce::ComboBox* box)
{
    if (box == nullptr)
        return;

    linkedComboBox = box;
    listenToMouseOf (linkedComboBox);
    linkedComboBox->setSelectedId (juce::roundToInt (getRangedValue()), juce::sendNotificationSync);
    linkedComboBox->addListener (this);
}

void ExoAudioParameter::bind (juce::Button* newButton)
{
    if (newButton == nullptr)
        return;

    controlsFollowValue = true;
    button = newButton;
    button->setName (name);
    listenToMouseOf (button);
    button->setToggleState (getValue() != 0.0f, juce::sendNotificationSync);
    button->addListener (this);
    updateTooltips();
}

void ExoAudioParameter::bindLinked (juce::Button* newButton)
{
    if (newButton == nullptr)
        return;

    linkedButton = newButton;
    listenToMouseOf (linkedButton);
    linkedButton->setToggleState (getValue() != 0.0f, juce::dontSendNotification);
    linkedButton->addListener (this);
}

void ExoAudioParameter::unBind()
{
    // Undoes every binding so that no control can call back into this parameter. It also runs from
    // the destructor.
    hideValueBubble();
    label = nullptr;

    for (auto* c : mouseSources)
        c->removeMouseListener (this);
    mouseSources.clear();

    for (auto* s : { slider, linkedSlider })
        if (s != nullptr) s->removeListener (this);
    for (auto* b : { button, linkedButton })
        if (b != nullptr) b->removeListener (this);
    for (auto* c : { comboBox, linkedComboBox })
        if (c != nullptr) c->removeListener (this);

    slider = linkedSlider = nullptr;
    button = linkedButton = nullptr;
    comboBox = linkedComboBox = nullptr;
}

//==============================================================================
void ExoAudioParameter::sliderDragStarted (juce::Slider*)
{
    // A gesture is only announced to the host for a real drag, not for an echo.
    if (! updatingControls && isHostParameter())
        beginChangeGesture();
    updatingControls = false;
}

void ExoAudioParameter::sliderDragEnded (juce::Slider*)
{
    if (! updatingControls && isHostParameter())
        endChangeGesture();
    updatingControls = false;
}

void ExoAudioParameter::sliderValueChanged (juce::Slider* s)
{
    // An echo of a value set from code only clears the flag.
    if (updatingControls)
    {
        updatingControls = false;
        return;
    }

    const auto v = normalise ((float) s->getValue());
    setValue (v);
    // setValue has already run the bound functions; this line informs the host listeners, and the
    // async update refreshes the label, the tooltips and the linked controls.
    sendValueChangedMessageToListeners (v);

    if (valuePopup != nullptr)
    {
        valuePopup->setText (getDisplayText());
        valuePopup->showAt (*s);
    }

    triggerAsyncUpdate();
    // Clears the flag that setValue raised, so the next real move is not swallowed.
    updatingControls = false;
}

void ExoAudioParameter::buttonClicked (juce::Button* b)
{
    if (! updatingControls)
    {
        const auto v = normalise (b->getToggleState() ? 1.0f : 0.0f);
        setValue (v);
        sendValueChangedMessageToListeners (v);
    }
    updatingControls = false;
}

void ExoAudioParameter::comboBoxChanged (juce::ComboBox* box)
{
    if (! updatingControls)
    {
        // A combo change is a single step, so the handler opens and closes the host gesture around
        // it by itself.
        const auto host = isHostParameter();
        if (host)
            beginChangeGesture();
        const auto v = normalise ((float) box->getSelectedId());
        setValue (v);
        sendValueChangedMessageToListeners (v);
        if (host)
            endChangeGesture();
    }
    updatingControls = false;
}

//==============================================================================
void ExoAudioParameter::mouseEnter (const juce::MouseEvent& e)
{
    if (! showValuePopup)
        return;

    // The value bubble is only shown for the main or the linked slider.
    if (e.eventComponent == slider || e.eventComponent == linkedSlider)
        showValueBubble (*static_cast<juce::Slider*> (e.eventComponent));
}

void ExoAudioParameter::mouseExit (const juce::MouseEvent&)
{
    if (slider != nullptr)
        hideValueBubble();
}

void ExoAudioParameter::showValueBubble (juce::Slider& target)
{
    // Replacing the pointer destroys any earlier bubble. A standalone app shows the bubble as its
    // own temporary window; otherwise it becomes a child of the slider's top-level component.
    valuePopup = std::make_unique<PopupDisplayComponent> (target);
    valuePopup->setText (getDisplayText());

    if (juce::JUCEApplicationBase::isStandaloneApp())
        valuePopup->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    else if (auto* top = target.getTopLevelComponent())
        top->addChildComponent (valuePopup.get());

    valuePopup->showAt (target);
    valuePopup->setVisible (true);
}

void ExoAudioParameter::hideValueBubble()
{
    valuePopup.reset();
}

void ExoAudioParameter::mouseDown (const juce::MouseEvent& e)
{
    // The menu takes the look and feel of the control that was clicked. With modal loops allowed
    // it blocks; otherwise the result arrives through the callback.
    if (! isPopupGesture (e) || ! popupMenuEnabled)
        return;

    auto menu = createPopupMenu();
    if (e.eventComponent != nullptr)
        menu.setLookAndFeel (&e.eventComponent->getLookAndFeel());

   #if JUCE_MODAL_LOOPS_PERMITTED
    const auto result = menu.showMenu (juce::PopupMenu::Options().withTargetComponent (e.eventComponent));
    notifyPopupResult (result);
   #else
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (e.eventComponent),
                        [this] (int result) { notifyPopupResult (result); });
   #endif
}

void ExoAudioParameter::notifyPopupResult (int result)
{
    // A result of 0 means the menu was dismissed. The parameter handles a real choice first and
    // then passes it to its listeners. The bubble is hidden in both cases.
    if (result > 0)
    {
        handlePopupMenuResult (result);
        for (int i = listeners.size(); --i >= 0;)
            listeners.getUnchecked (i)->popupMenuResult (*this, result);
    }
    hideValueBubble();
}

void ExoAudioParameter::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isPopupGesture (e))
        return;

    // A typed parameter's slider runs over the type's 0…1 range.
    const auto ranged = type.load() != nullptr ? defaultValue : rangedFromRange (range, defaultValue);
    // The asynchronous notification sends the default back through sliderValueChanged, and so
    // through setValue; the linked slider is only moved.
    if (slider != nullptr)
        slider->setValue (ranged, juce::sendNotificationAsync);
    if (linkedSlider != nullptr)
        linkedSlider->setValue (ranged, juce::dontSendNotification);
}

//==============================================================================
juce::Array<int> ExoAudioParameter::getModulationRows() const
{
    juce::Array<int> rows;
    // A destinationIndex of 0 means no destination, the same mark that free rows carry. The result
    // lists every matrix row aimed at this parameter.
    if (modulationState == nullptr || destinationIndex == 0)
        return rows;

    for (int i = 0; i < ModulationMatrixState::numRows; ++i)
        if (modulationState->getRow (i).destIndex == destinationIndex)
            rows.add (i);
    return rows;
}

juce::PopupMenu ExoAudioParameter::createPopupMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Options");
    menu.addItem (1, "Midi Learn", true, awaitingController.load());
    const auto controller = midiController.load();
    menu.addItem (2, "Midi Unlearn", controller != -1);
    if (controller != -1)
        menu.addSectionHeader ("CC " + juce::String (controller));

    if (modulationState == nullptr)
        return menu;

    const auto rows = getModulationRows();
    const auto& sources = modulationState->sourceNames;
    // Id layout: 1 is learn and 2 unlearn; each existing row k gets 3+2k to enable and 4+2k to
    // disable; then come the add items for sources 1 and up (source 0 is never offered), the
    // remove items, and last remove-all. With 2 rows and 5 sources: ids 3–6, adds 7–10, removes
    // 11–12, remove-all 13.
    const int firstAdd = 3 + 2 * rows.size();
    const int firstRemove = firstAdd + (sources.size() - 1);

    menu.addSeparator();
    for (int k = 0; k < rows.size(); ++k)
    {
        if (k == 0)
            menu.addSectionHeader ("Modulation Sources");

        const auto& row = modulationState->getRow (rows[k]);
        juce::PopupMenu sub;
        sub.addItem (3 + 2 * k, "Enable", true, row.enabled);
        sub.addItem (4 + 2 * k, "Disable", true, ! row.enabled);
        menu.addSubMenu (row.sourceName, sub);

        if (k == rows.size() - 1)
            menu.addSeparator();
    }

    juce::PopupMenu add;
    for (int s = 1; s < sources.size(); ++s)
        add.addItem (firstAdd + s - 1, sources[s]);
    menu.addSubMenu ("Add Modulation Source", add);

    juce::PopupMenu remove;
    for (int k = 0; k < rows.size(); ++k)
        remove.addItem (firstRemove + k, modulationState->getRow (rows[k]).sourceName);
    menu.addSubMenu ("Remove Modulation Source", remove, ! rows.isEmpty());
    menu.addItem (firstRemove + rows.size(), "Remove All Modulation Sources", ! rows.isEmpty());
    return menu;
}

void ExoAudioParameter::handlePopupMenuResult (int r)
{
    if (modulationState == nullptr || r < 3)
        return;

    // The ids are rebuilt the same way as in createPopupMenu, which only holds if the rows did not
    // change while the menu was open.
    const auto rows = getModulationRows();
    const int firstAdd = 3 + 2 * rows.size();
    const int firstRemove = firstAdd + (modulationState->sourceNames.size() - 1);
    auto& matrix = *modulationState;

    if (r < firstAdd)
    {
        // An odd id enables: 3 enables row 0 and 4 disables it.
        matrix.setRowEnabled (rows[(r - 3) / 2], (r % 2) == 1);
    }
    else if (r < firstRemove)
    {
        const int source = r - firstAdd + 1;
        // Source s owns the block of rowsPerSource rows starting at rowsPerSource × (s − 1). The
        // first free row in that block is taken; when the block is full, nothing changes.
        for (int row = ModulationMatrixState::rowsPerSource * (source - 1);
             row < ModulationMatrixState::rowsPerSource * source; ++row)
        {
            if (matrix.getRow (row).destIndex == 0)
            {
                matrix.setRow (row, source, destinationIndex, matrix.sourceNames[source],
                               matrix.destinationNames[destinationIndex]);
                break;
            }
        }
    }
    else if (r < firstRemove + rows.size())
    {
        // Removal marks the row free again, with destination 0 and the name "---".
        matrix.setDestinationForRow (rows[r - firstRemove], 0, "---");
    }
    else if (r == firstRemove + rows.size())
    {
        for (auto row : rows)
            matrix.setDestinationForRow (row, 0, "---");
    }
}

} // namespace corvane
