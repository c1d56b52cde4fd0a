#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Knob.h"
#include "MultiStageEnvelopeDisplay.h"
#include "corvane_lib/dsp/EnvelopeStages.h"
#include "corvane_lib/processor/BPMAndTimeSignature.h"

#include <array>
#include <atomic>

namespace corvane
{
/** The envelope editor: the drawn stage set and a row of Att/Dec/Sus/Rel knobs kept in step with
    it. The stage set and the tempo may report changes from the audio or a host thread; those are
    only recorded there and applied on the message thread. */
class MultiStageEnvelopeComponent : public juce::Component,
                                    public juce::Slider::Listener,
                                    public MultiStageEnvelopeDisplay::Listener,
                                    public EnvelopeStages::Listener,
                                    public BPMAndTimeSignature::Listener,
                                    private juce::AsyncUpdater
{
public:
    enum KnobIndex { attack, decay, sustain, release };

    explicit MultiStageEnvelopeComponent (EnvelopeStages& stages);
    ~MultiStageEnvelopeComponent() override;

    Knob& getKnob (int which) { return *knobs[(size_t) juce::jlimit (0, 3, which)]; }
    MultiStageEnvelopeDisplay& getDisplay() noexcept { return display; }
    EnvelopeStages& getStages() noexcept { return stages; }

    /** Re-reads the knobs from the stage set; knobs whose point the set lacks are disabled. */
    void updateKnobsFromStages();

    void resized() override;
    void mouseExit (const juce::MouseEvent&) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void pointMoved (int index, float time, float level) override;
    void stateChanged (juce::String& name) override;
    void BPMOrTimeSigChanged (double bpm, int numerator, int denominator) override;

private:
    /** The point a knob edits and whether it edits the level rather than the time. */
    struct Target { int point; bool level; };
    static Target targetOf (int which) noexcept;
    bool knobHasPoint (int which) const;

    void handleAsyncUpdate() override;

    EnvelopeStages& stages;
    MultiStageEnvelopeDisplay display;
    Knob attackKnob, decayKnob, sustainKnob, releaseKnob;
    std::array<Knob*, 4> knobs { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob };
    std::array<juce::Label, 4> captions;
    bool updatingKnobs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiStageEnvelopeComponent)
};

} // namespace corvane
