#pragma once

#include "AudioComponent.h"

namespace corvane
{
/** Exponential attack/hold/decay/sustain/release envelope. Each stage approaches a target just
    beyond its end level, so the curves are natural RC shapes that still end in finite time.
    Set state to 1 to start and to 5 to release. */
class ADSR : public AudioComponent
{
public:
    enum State { idle = 0, attack, hold, decay, sustain, release };

    ADSR();
    ~ADSR() override = default;
    using AudioComponent::process;

    void prepare (double newSampleRate, int newBlockSize, int newNumChannels) override;
    /** Keeps the stage times in seconds: the rates follow the new sample rate. */
    void setSampleRate (double newSampleRate) override;
    float process() override;

    void setAttack (float seconds);
    void setHold (float seconds);
    void setDecay (float seconds);
    void setRelease (float seconds);
    void setSustain (float level);

    void noteOn() noexcept { state = attack; }
    void noteOff() noexcept { if (state != idle) state = release; }
    void reset() noexcept { state = previousState = idle; output = 0.0f; holdCounter = 0.0f; }

    int state = idle;
    bool stageChanged = false;
    int previousState = idle;
    float output = 0.0f;
    float attackRate = 4.41f, holdLength = 0.0f, decayRate = 4.41f, releaseRate = 4.41f;
    float attackCoef = 0.0f, decayCoef = 0.0f, releaseCoef = 0.0f;
    float sustainLevel = 1.0f;
    float attackRatio = 0.3f;
    float decayReleaseRatio = 0.0001f;
    float attackBase = 0.0f, decayBase = 0.0f, releaseBase = 0.0f;
    float holdCounter = 0.0f;


private:
    static float coefficient (float rate, float ratio);
    void updateAttack();
    void updateDecay();
    void updateRelease();

    float attackSeconds = 0.0001f, holdSeconds = 0.0f, decaySeconds = 0.0001f, releaseSeconds = 0.0001f;
};

} // namespace corvane
