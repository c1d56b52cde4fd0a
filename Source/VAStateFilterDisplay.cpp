/*
 * Draws the voice filter's response as a filled, stroked curve and turns drags into cutoff and
 * resonance changes. Listener calls may come from any thread, so they only set an atomic flag. A
 * 40 ms timer reloads the values on that flag, and also repaints while the cutoff's modulation is
 * non-zero, plus once after it falls back to zero. paint() rebuilds the curve each time from the
 * cached cutoff, the cached resonance and the live modulation. Drags open one host gesture per
 * parameter, and mouseUp closes them.
 */
#include "VAStateFilterDisplay.h"

#include "corvane_lib/dsp/ModulationMatrixState.h"

#include <cmath>

namespace
{
constexpr int accentColourId = 0xD56D;
// Bounds for the drawn cutoff only; the parameter values themselves are not clamped here.
constexpr float minimumDrawnCutoff = 40.0f, maximumDrawnCutoff = 18000.0f;
}

VAStateFilterDisplay::VAStateFilterDisplay()
{
    // Repaints come from the mouse handlers and the timer instead.
    setRepaintsOnMouseActivity (false);
}

VAStateFilterDisplay::~VAStateFilterDisplay()
{
    // Stopping the timer first keeps timerCallback from running while the listeners are detached.
    stopTimer();
    if (cutoffParameter != nullptr)
        cutoffParameter->removeListener (this);
    if (resonanceParameter != nullptr)
        resonanceParameter->removeListener (this);
}

void VAStateFilterDisplay::setParameters (corvane::ExoAudioParameter* cutoffParam,
                                          corvane::ExoAudioParameter* resonanceParam,
                                          const corvane::ModulationMatrixState* modulation)
{
    cutoffParameter = cutoffParam;
    resonanceParameter = resonanceParam;
    matrix = modulation;
    // A destination of 0 or below makes currentModulation() report none.
    cutoffDestination = cutoffParameter != nullptr ? cutoffParameter->destinationIndex : 0;

    for (auto* p : { cutoffParameter, resonanceParameter })
        if (p != nullptr)
            p->addListener (this);

    // Loads the values now so the first paint does not wait for a parameter change.
    readParameters();
    startTimer (40);
}

void VAStateFilterDisplay::parameterChanged (corvane::ExoAudioParameter& p)
{
    // Any thread: only note it, the timer reads the values.
    if (&p == cutoffParameter || &p == resonanceParameter)
        needsRepaint = true;
}

void VAStateFilterDisplay::readParameters()
{
    if (cutoffParameter != nullptr)
        cutoff = cutoffParameter->getRangedValue();
    if (resonanceParameter != nullptr)
        resonance = resonanceParameter->getRangedValue();
}

float VAStateFilterDisplay::currentModulation() const noexcept
{
    if (matrix == nullptr || cutoffDestination <= 0)
        return 0.0f;
    const auto m = matrix->getCurrentValue (cutoffDestination);
    // A non-finite modulation counts as none, so the cutoff sum below stays finite whenever the
    // parameter is.
    return std::isfinite (m) ? m : 0.0f;
}

float VAStateFilterDisplay::getDrawnCutoff() const noexcept
{
    // Each unit of modulation moves the cutoff by 15 kHz: 1000 Hz with 0.5 gives 8500 Hz, and with
    // −1 gives −14000, which the clamp lifts to 40 Hz.
    const auto fc = cutoff + 15000.0f * currentModulation();
    return std::isfinite (fc) ? juce::jlimit (minimumDrawnCutoff, maximumDrawnCutoff, fc) : minimumDrawnCutoff;
}

void VAStateFilterDisplay::timerCallback()
{
    if (currentModulation() != 0.0f)
    {
        repaint();
        wasModulated = true;
    }
    else if (wasModulated)
    {
        repaint();
        wasModulated = false;
    }

    // exchange clears the flag as it reads it, so a change arriving during readParameters() sets
    // it again for the next tick.
    if (needsRepaint.exchange (false))
    {
        readParameters();
        repaint();
    }
}

void VAStateFilterDisplay::resized()
{
    curve.resize ((size_t) juce::jmax (0, getWidth() + 10));
}

void VAStateFilterDisplay::buildCurve (int w, int h)
{
    const double r = resonance;
    // t stays in 0…2, so d2 = 4t/(t+1) stays in 0…8/3; at resonance 1, t clamps to 2 and d2 is
    // about 2.67.
    const double t = juce::jlimit (0.0, 2.0, 2.0 * std::exp (0.1 - 0.7 * (1.0 - r)));
    auto d2 = 4.0 * t / (t + 1.0);
    if (d2 < (double) std::numeric_limits<float>::min())
        d2 = 0.0;

    const double pi = juce::MathConstants<double>::pi;
    const double gc = std::sin (pi * getDrawnCutoff() / 44100.0);
    const double octaves = std::log2 (1000.0);

    // The vector only grows, and it always holds at least w+10 entries, so index w−2 is valid.
    curve.resize ((size_t) juce::jmax ((int) curve.size(), w + 10));
    for (int x = 0; x <= w - 2; ++x)
    {
        // Frequencies rise exponentially from 20 Hz, and x = w+49 would reach 20 kHz. At the
        // cutoff a = 1, so the log term is 4 − d2, and more resonance lowers y there; positive y
        // is further down the screen.
        const double f = 20.0 * std::pow (2.0, x * octaves / (w + 49));
        const double a = std::sin (pi * f / 44100.0) / gc;
        const double a2 = a * a;
        const double y = 1.0 + 10.0 * h * std::log10 ((1.0 + a2) * (1.0 + a2) - d2 * a2);
        // Deep in the stop band the value leaves the window anyway; keep it finite for the path.
        curve[(size_t) x] = (float) juce::jlimit (-4.0 * h, 4.0 * h, std::isfinite (y) ? y : 4.0 * h);
    }
}

void VAStateFilterDisplay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The curve is read at index w−2, which needs a width of at least 2.
    if (w < 2 || h < 1)
        return;

    buildCurve (w, h);

    const float mid = (float) (h / 2);
    path.clear();
    // Starting and closing the path 4 px outside the bounds keeps the stroke's ends and bottom
    // edge out of view.
    path.startNewSubPath (-4.0f, (float) h / 2.0f);
    for (int x = 0; x <= w - 2; ++x)
        path.lineTo ((float) x, mid + curve[(size_t) x]);
    path.lineTo ((float) w + 4.0f, mid + curve[(size_t) (w - 2)]);
    path.lineTo ((float) w + 4.0f, (float) h + 4.0f);
    path.lineTo (-4.0f, (float) h + 4.0f);
    path.closeSubPath();

    const auto accent = findColour (accentColourId);
    g.setGradientFill ({ accent.withAlpha ((juce::uint8) 0x66), 0.0f, 0.0f,
                         accent.withAlpha ((juce::uint8) 0x0a), 0.0f, (float) h, false });
    g.fillPath (path);
    g.setColour (accent);
    g.strokePath (path, juce::PathStrokeType (2.0f));

    if (hovered)
    {
        g.setColour (juce::Colours::lightgrey.withAlpha ((juce::uint8) 0xb2));
        const bool buttonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        // While a button is down, the crosshair follows the drag point that mouseDrag keeps
        // updating.
        const int lineX = buttonDown ? dragX : pointerX;
        const int lineY = buttonDown ? dragY : pointerY;
        g.fillRect (0, lineY, w, 1);
        g.fillRect (lineX, 0, 1, h);
    }
}

void VAStateFilterDisplay::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void VAStateFilterDisplay::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void VAStateFilterDisplay::mouseMove (const juce::MouseEvent& e)
{
    pointerX = e.x;
    pointerY = e.y;
    repaint();
}

void VAStateFilterDisplay::mouseDown (const juce::MouseEvent& e)
{
    dragX = e.x;
    dragY = e.y;
}

void VAStateFilterDisplay::nudge (corvane::ExoAudioParameter& parameter, float delta)
{
    const auto target = juce::jlimit (0.0f, 1.0f, parameter.getValue() + delta);
    // The stored value is only changed when both the delta and the clamped result are finite.
    if (std::isfinite (delta) && std::isfinite (target))
        parameter.setValueNotifyingHost (target);
}

void VAStateFilterDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const int w = getWidth(), h = getHeight();
    if (! e.mouseWasDraggedSinceMouseDown() || w <= 0 || h <= 0
        || cutoffParameter == nullptr || resonanceParameter == nullptr)
        return;

    if (! gestureOpen)
    {
        // The host records a drag as one automation gesture per parameter.
        cutoffParameter->beginChangeGesture();
        resonanceParameter->beginChangeGesture();
        gestureOpen = true;
    }

    // A drag across the full width moves the cutoff through its whole 0…1 range: 20 px right on a
    // 200 px display adds 0.1. Resetting dragX and dragY after each step makes every delta
    // relative to the last event.
    nudge (*cutoffParameter, (float) (e.x - dragX) / (float) w);
    dragX = e.x;
    // Screen y grows downward, so dragY − e.y makes an upward drag raise the resonance.
    nudge (*resonanceParameter, (float) (dragY - e.y) / (float) h);
    dragY = e.y;
    // Reloads at once so this repaint does not wait for the timer.
    readParameters();
    repaint();
}

void VAStateFilterDisplay::mouseUp (const juce::MouseEvent&)
{
    // A click without a drag opened no gestures, so none are ended.
    if (gestureOpen)
    {
        cutoffParameter->endChangeGesture();
        resonanceParameter->endChangeGesture();
        gestureOpen = false;
    }
}
