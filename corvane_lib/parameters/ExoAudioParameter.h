#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterType.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane
{
class ModulationMatrixState;
class PopupDisplayComponent;

/** A host parameter holding a normalised value, converting it to its unit, calling the
    functions bound to it on every change and keeping bound controls in step. Its ID is also
    its identity in hosts (LV2 URIs, VST3 parameter IDs), so automation survives new versions. */
class ExoAudioParameter : public juce::AudioProcessorParameterWithID,
                          public juce::Slider::Listener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::MouseListener,
                          public juce::AsyncUpdater
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void parameterChanged (ExoAudioParameter&) {}
        virtual void popupMenuResult (ExoAudioParameter&, int /*result*/) {}
    };

    using BoundFunction = std::function<void (float)>;
    static constexpr int maxBoundFunctions = 32;

    ExoAudioParameter (const juce::String& id, juce::String name, float defaultValue,
                       float minimum, float maximum, float interval, float skew);
    ExoAudioParameter (const juce::String& id, juce::String name, ParameterType* type);
    ~ExoAudioParameter() override;

    //== host side ============================================================
    float getValue() const override;
    void setValue (float newValue) override;
    /** Message thread: schedules the control update a change on another thread asked for
        (see refreshControls). */
    void refreshStaleControls();
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getCurrentValueAsText() const override;

    //== values ===============================================================
    const juce::String& getID() const noexcept { return paramID; }
    const juce::String& getParameterName() const noexcept { return name; }
    /** False for settings the state saves but hosts never see (no gestures to report). */
    bool isHostParameter() const noexcept { return getParameterIndex() >= 0; }

    /** The value in the control's unit. */
    float getRangedValue() const { return getRangedValueFor (getNormalisedValue()); }
    /** Any position's value in the control's unit. */
    virtual float getRangedValueFor (float normalised) const;
    /** The value a bound control shows, in the parameter's range. Differs from the ranged value
        for parameters whose unit comes from a law or a value type (hertz, beats): their
        controls work on the 0…1 range. */
    float getControlValue() const;
    /** A ranged value mapped to 0…1 (clamped). */
    float normalise (float ranged) const;
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    void setRange (float minimum, float maximum, float interval, float skew);

    /** Replaces the value type; the old one stops listening and is kept alive until the
        parameter dies, because other threads may still be reading it. */
    void setType (ParameterType* newType);
    ParameterType* getType() const noexcept { return type.load(); }
    /** Takes ownership of a law the parameter may switch to later, without attaching it. */
    ParameterType* addType (ParameterType* newType);
    /** Attaches a law added before and hands the bound functions the value the position now
        means. Neither allocates nor locks, so automation may call it on the audio thread. */
    void switchType (ParameterType* newType);

    juce::String getDisplayText() const;
    /** Bound controls show "Name: value" as their tooltip, followed by the text of this
        component property when a control has it. */
    static constexpr const char* tooltipHelpProperty = "tooltipHelp";

    //== bound functions ======================================================
    /** Appends a function called with the ranged value on every change. */
    void addBoundFunction (BoundFunction function);
    void updateAudioSection();
    int getNumBoundFunctions() const noexcept { return numBoundFunctions.load(); }

    //== listeners ============================================================
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //== controls =============================================================
    void bind (juce::Slider* newSlider);
    void bindLinked (juce::Slider* newSlider);
    virtual void bind (juce::ComboBox* box, bool follow);
    virtual void bindLinked (juce::ComboBox* box);
    void bind (juce::Button* newButton);
    void bindLinked (juce::Button* newButton);
    void bind (juce::Label* newLabel) { label = newLabel; }
    void unBind();

    juce::Slider* getSlider() const noexcept { return slider; }
    juce::Button* getButton() const noexcept { return button; }
    juce::ComboBox* getComboBox() const noexcept { return comboBox; }

    //== modulation ===========================================================
    ModulationMatrixState* modulationState = nullptr;
    int destinationIndex = 0;

    /** Rows of the matrix routed to this parameter, in row order. */
    juce::Array<int> getModulationRows() const;
    /** Builds the right-click menu; its item IDs are those handled by handlePopupMenuResult. */
    juce::PopupMenu createPopupMenu() const;
    void handlePopupMenuResult (int result);

    //== flags ================================================================
    /** Controller assigned by MIDI learn, −1 for none; kept by the plug-in state's controller map. */
    std::atomic<int> midiController { -1 };
    /** Set while MIDI learn waits for a controller on this parameter's behalf. */
    std::atomic<bool> awaitingController { false };
    bool showValuePopup = true;
    bool popupMenuEnabled = true;
    std::atomic<bool> controlsFollowValue { true };
    /** While set, setValue ignores every new value (the sequencer lock of preset loads). */
    std::atomic<bool> locked { false };

protected:
    float getNormalisedValue() const noexcept { return value.load (std::memory_order_relaxed); }
    /** For subclasses with their own law: the default and the value it starts at. */
    void setDefaultNormalised (float normalised) noexcept { defaultValue = normalised; value.store (normalised); }
    /** The class's own text for a position; the value type and controls come first. */
    virtual juce::String getValueText (float normalised) const;
    /** The position the class's text form (with or without its unit) stands for. */
    virtual bool getNormalisedForText (const juce::String& text, float& normalised) const;

    void handleAsyncUpdate() override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonStateChanged (juce::Button*) override {}
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    juce::NormalisableRange<float> range;
    float defaultValue = 0.0f;

private:
    void initialiseStorage();
    void callBoundFunctions();
    /** Schedules the update of the bound controls and listeners (when they follow the value).
        Off the message thread it only marks them stale: posting a message can allocate (the
        framework's Linux queue frees its storage whenever it empties), so the audio thread
        leaves the post to refreshStaleControls(). */
    void refreshControls();
    void updateControls();
    void updateControl (juce::Slider*, juce::Button*, juce::ComboBox*, float ranged);
    void updateTooltips();
    void showValueBubble (juce::Slider& target);
    void hideValueBubble();
    void listenToMouseOf (juce::Component*);
    bool isSliderDisabled() const;
    void notifyPopupResult (int result);

    juce::Label* label = nullptr;
    juce::Slider* slider = nullptr;
    juce::Slider* linkedSlider = nullptr;
    juce::Button* button = nullptr;
    juce::Button* linkedButton = nullptr;
    juce::ComboBox* comboBox = nullptr;
    juce::ComboBox* linkedComboBox = nullptr;
    std::unique_ptr<PopupDisplayComponent> valuePopup;
    juce::Array<juce::Component*> mouseSources;

    std::atomic<ParameterType*> type { nullptr };
    juce::OwnedArray<ParameterType> ownedTypes;
    std::mutex typeLock;

    std::atomic<bool> updatingControls { false };
    std::atomic<bool> controlsStale { false };
    std::atomic<float> value { 0.0f };

    std::recursive_mutex boundFunctionsLock;
    // Fixed storage so that appending a function never moves the ones a caller is running.
    std::array<BoundFunction, maxBoundFunctions> boundFunctions;
    std::atomic<int> numBoundFunctions { 0 };

    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExoAudioParameter)
};

class PercentParameter : public ExoAudioParameter
{
public:
    using ExoAudioParameter::ExoAudioParameter;
protected:
    juce::String getValueText (float normalised) const override;
    bool getNormalisedForText (const juce::String& text, float& normalised) const override;
};

class SecondsParameter : public ExoAudioParameter
{
public:
    using ExoAudioParameter::ExoAudioParameter;
protected:
    juce::String getValueText (float normalised) const override;
    bool getNormalisedForText (const juce::String& text, float& normalised) const override;
};

class MilliSecondsParameter : public ExoAudioParameter
{
public:
    using ExoAudioParameter::ExoAudioParameter;
protected:
    juce::String getValueText (float normalised) const override;
    bool getNormalisedForText (const juce::String& text, float& normalised) const override;
};

class DecibelsParameter : public ExoAudioParameter
{
public:
    using ExoAudioParameter::ExoAudioParameter;
    bool inverted = false;
    float minusInfinityDb = -95.0f;
protected:
    juce::String getValueText (float normalised) const override;
    bool getNormalisedForText (const juce::String& text, float& normalised) const override;
};

class OnOffParameter : public ExoAudioParameter
{
public:
    using ExoAudioParameter::ExoAudioParameter;
protected:
    juce::String getValueText (float normalised) const override;
    bool getNormalisedForText (const juce::String& text, float& normalised) const override;
};

/** Exponential law between a minimum and a maximum frequency. */
class FrequencyParameter : public ExoAudioParameter
{
public:
    FrequencyParameter (const juce::String& id, juce::String name, float defaultValue,
                        float minimum, float maximum, float unused = 0.0f);
    float getRangedValueFor (float normalised) const override;

    bool inverted = false;
    float maxFrequency;
    float minFrequency;
    double logMin;
    double logMax;
protected:
    juce::String getValueText (float normalised) const override;
    bool getNormalisedForText (const juce::String& text, float& normalised) const override;
};

} // namespace corvane
