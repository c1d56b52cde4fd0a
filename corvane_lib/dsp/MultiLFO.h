#pragma once

#include "SawLFO.h"
#include "SineLFO.h"
#include "SquareLFO.h"
#include "TriangleLFO.h"

namespace corvane
{
/** Fixed-shape LFO: four shape oscillators sharing one rate, one of them playing. */
class MultiLFO : public AudioComponent
{
public:
    enum class Shape { sine, triangle, square, saw };

    MultiLFO();

    using AudioComponent::process;
    float process() override { return currentShape.load()->process(); }
    void process (float* buffer, int numSamples) override { currentShape.load()->process (buffer, numSamples); }
    /** All four shapes take the rate. */
    void setSampleRate (double newSampleRate) override;

    /** Sets every shape's rate, so switching shapes keeps it. */
    void setFrequency (double hz);
    void setShape (Shape shape) noexcept;
    Oscillator& getCurrentShape() const noexcept { return *currentShape.load(); }

    double tempoBpm = 120.0;
    SineLFO sineShape;
    TriangleLFO triangleShape;
    SquareLFO squareShape;
    SawLFO sawShape;

private:
    std::atomic<Oscillator*> currentShape { &sineShape };

    JUCE_DECLARE_NON_COPYABLE (MultiLFO)
};

} // namespace corvane
