/*
 * Holds four shape oscillators that share one sample rate and frequency; an atomic pointer picks
 * the one that plays, and only that one advances its phase.
 */
#include "MultiLFO.h"

namespace corvane
{
MultiLFO::MultiLFO()
{
    setSampleRate (44100.0);
    setFrequency (440.0);
}

void MultiLFO::setSampleRate (double newSampleRate)
{
    // An unusable rate returns early, so all four shapes keep the old rate together.
    if (! isUsableRate (newSampleRate))
        return;

    AudioComponent::setSampleRate (newSampleRate);
    for (Oscillator* o : { (Oscillator*) &sineShape, (Oscillator*) &triangleShape, (Oscillator*) &squareShape,
                           (Oscillator*) &sawShape })
        o->setSampleRate (newSampleRate);
}

void MultiLFO::setFrequency (double hz)
{
    for (Oscillator* o : { (Oscillator*) &sineShape, (Oscillator*) &triangleShape, (Oscillator*) &squareShape,
                           (Oscillator*) &sawShape })
        o->setFrequency (hz);
}

// The store is atomic, so the audio thread's next process() call picks up the new shape.
void MultiLFO::setShape (Shape shape) noexcept
{
    switch (shape)
    {
        case Shape::sine:     currentShape.store (&sineShape); break;
        case Shape::triangle: currentShape.store (&triangleShape); break;
        case Shape::square:   currentShape.store (&squareShape); break;
        case Shape::saw:      currentShape.store (&sawShape); break;
    }
}

} // namespace corvane
