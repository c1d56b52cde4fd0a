/*
 * Renders the equaliser bands as a summed magnitude curve with draggable handles. Handle x is the
 * band frequency parameter's normalised value times the width, and handle y comes from the
 * filter's gain mapped through gainRange. Dragging reverses that mapping and writes both
 * parameters inside host change gestures opened on mouseDown and closed on mouseUp. Hovering a
 * handle opens a borderless desktop read-out that is destroyed on exit, on a change of band or on
 * a preset load.
 */
#include "EQDisplay.h"

#include "MultiEQ.h"
#include "ThumpvaultIdentifiers.h"

#include <cmath>

EQDisplay::EQDisplay (corvane::PluginState& state, MultiEQ* eq)
    : pluginState (state), equaliser (eq)
{
    for (int b = 0; b < numBands; ++b)
        handles[(size_t) b].number = b + 1;

    // Without an equaliser, the default -18 to +18 dB range is kept.
    if (equaliser != nullptr)
        gainRange = { (float) equaliser->minGainDb, (float) equaliser->maxGainDb };

    // Listens for preset loads so the handles and curve can follow the new values.
    pluginState.addListener (this);
}

EQDisplay::~EQDisplay()
{
    cancelPendingUpdate();
    closeReadOut();
    pluginState.removeListener (this);
}

corvane::ExoAudioParameter* EQDisplay::bandParameter (int band, bool gain) const
{
    // Returns null with no equaliser or a band outside bandIds. Callers skip that band.
    if (equaliser == nullptr || ! juce::isPositiveAndBelow (band, equaliser->bandIds.size()))
        return nullptr;
    const auto& ids = equaliser->bandIds.getReference (band);
    return &pluginState.getParameter (gain ? ids.gain : ids.frequency);
}

void EQDisplay::resized()
{
    placeHandles();
    updateMagnitudeResponse();
}

void EQDisplay::placeHandles()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    for (int b = 0; b < numBands; ++b)
    {
        auto* frequency = bandParameter (b, false);
        if (frequency == nullptr)
            continue;
        // x comes from the frequency parameter's normalised value. y comes from the filter's
        // current gain: at 6 dB in a -18 to +18 range, g is 24 / 36 ≈ 0.667, so the centre sits at
        // 60 when h is 180.
        const auto v = frequency->getValue();
        const auto gainDb = (float) equaliser->filters[(size_t) b].getGainDb();
        const auto g = juce::jlimit (0.0f, 1.0f, gainRange.convertTo0to1 (juce::jlimit (gainRange.start, gainRange.end, gainDb)));
        handles[(size_t) b].bounds = { v * w - handleRadius, h * (1.0f - g) - handleRadius, handleSize, handleSize };
    }
    repaint();
}

void EQDisplay::updateMagnitudeResponse()
{
    const int w = getWidth();
    // Columns are reset to 0 dB before each band's response is added, so the curve is the sum of
    // the bands in dB.
    magnitudes.assign ((size_t) juce::jmax (0, w), 0.0f);
    if (equaliser != nullptr && w >= 2)
    {
        for (int b = 0; b < juce::jmin (numBands, equaliser->numBands); ++b)
        {
            const auto* response = equaliser->filters[(size_t) b].getFrequencyResponse (
                (unsigned int) equaliser->eqSampleRate, (unsigned int) w, equaliser->minFrequency, equaliser->maxFrequency);
            // Columns beyond Biquad::maxResponsePoints stay at 0 dB.
            for (int x = 0; x < juce::jmin (w, Biquad::maxResponsePoints); ++x)
                magnitudes[(size_t) x] += response[x];
        }
    }
    repaint();
}

void EQDisplay::presetLoaded()
{
    // Loads may run on a host's thread: the handles move on the message thread.
    triggerAsyncUpdate();
}

void EQDisplay::handleAsyncUpdate()
{
    // The read-out is closed because its values may no longer match the loaded bands.
    closeReadOut();
    placeHandles();
    updateMagnitudeResponse();
}

juce::Point<float> EQDisplay::clampToDisplay (juce::Point<float> p) const
{
    return { juce::jlimit (0.0f, (float) getWidth(), p.x), juce::jlimit (0.0f, (float) getHeight(), p.y) };
}

int EQDisplay::handleAt (juce::Point<float> p) const
{
    for (int b = 0; b < numBands; ++b)
        if (handles[(size_t) b].bounds.contains (p))
            return b;
    return -1;
}

float EQDisplay::scaleFactor() const
{
    const auto ratio = (double) pluginState.properties.getWithDefault (UI_SCALE_RATIO, 1.0);
    // A missing, non-finite or non-positive ratio is treated as 1.
    return std::isfinite (ratio) && ratio > 0.0 ? (float) ratio : 1.0f;
}

void EQDisplay::showReadOut (int band, juce::Point<float> p, int decimalsFrequency, int decimalsGain)
{
    if (infoBox == nullptr)
    {
        // Created once and reused. The flags make it a temporary window that lets clicks through,
        // so it does not take the pointer from the display.
        infoBox = std::make_unique<EQBandInfoComponent>();
        infoBox->setAlwaysOnTop (true);
        infoBox->setOpaque (true);
        infoBox->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    }

    const auto& filter = equaliser->filters[(size_t) band];
    infoBox->setTexts ("Freq: " + juce::String (filter.getFrequency(), decimalsFrequency),
                       "Gain: " + juce::String (filter.getGainDb(), decimalsGain),
                       "Q: " + juce::String (filter.getQ(), 2));
    moveReadOut (p);
    infoBox->setVisible (true);
}

void EQDisplay::moveReadOut (juce::Point<float> p)
{
    if (infoBox == nullptr)
        return;
    const auto scale = scaleFactor();
    const auto screen = getScreenPosition().toFloat();
    infoBox->setDrawScale (scale);
    // Sits 20 px right of and below the pointer, and its size follows the scale: at 1.5 the box is
    // 135 x 75.
    infoBox->setBounds (juce::roundToInt (screen.x + p.x * scale + 20.0f), juce::roundToInt (screen.y + p.y * scale + 20.0f),
                        juce::roundToInt (90.0f * scale), juce::roundToInt (50.0f * scale));
}

void EQDisplay::closeReadOut()
{
    infoBox.reset();
    // Resetting shownBand makes the next hover over any band open a fresh read-out.
    shownBand = -1;
}

void EQDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto p = clampToDisplay (e.position);
    hoveredBand = handleAt (p);
    if (hoveredBand < 0)
    {
        closeReadOut();
        repaint();
        return;
    }
    // Staying over the same handle keeps the open read-out where it is.
    if (hoveredBand == shownBand)
        return;

    closeReadOut();
    showReadOut (hoveredBand, p, 2, 2);
    shownBand = hoveredBand;
    repaint();
}

void EQDisplay::mouseExit (const juce::MouseEvent&)
{
    hoveredBand = -1;
    closeReadOut();
    repaint();
}

void EQDisplay::mouseDown (const juce::MouseEvent& e)
{
    // A press that misses every handle leaves selectedBand at -1, so dragging does nothing.
    selectedBand = handleAt (clampToDisplay (e.position));
    if (selectedBand >= 0)
        for (auto gain : { false, true })
            if (auto* p = bandParameter (selectedBand, gain))
                p->beginChangeGesture();
    repaint();
}

void EQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    if (selectedBand < 0 || w <= 0.0f || h <= 0.0f)
        return;

    const auto p = clampToDisplay (e.position);
    // After clamping, p.x / w is in 0..1: x 100 of width 400 sets the frequency value to 0.25, and
    // y 50 of height 200 sets the gain value to 0.75.
    const auto frequencyValue = p.x / w;
    const auto gainValue = juce::jlimit (0.0f, 1.0f, 1.0f - p.y / h);
    if (! std::isfinite (frequencyValue) || ! std::isfinite (gainValue))
        return;

    // The handle follows the pointer directly instead of being re-read from the parameters.
    handles[(size_t) selectedBand].bounds.setPosition (p.x - handleRadius, p.y - handleRadius);
    if (auto* frequency = bandParameter (selectedBand, false))
        frequency->setValueNotifyingHost (frequencyValue);
    if (auto* gain = bandParameter (selectedBand, true))
        gain->setValueNotifyingHost (gainValue);

    updateMagnitudeResponse();
    if (infoBox != nullptr && shownBand >= 0)
        showReadOut (shownBand, p, 1, 1);
    repaint();
}

void EQDisplay::mouseUp (const juce::MouseEvent&)
{
    // Closes the gestures opened in mouseDown for the same band.
    if (selectedBand >= 0)
        for (auto gain : { false, true })
            if (auto* p = bandParameter (selectedBand, gain))
                p->endChangeGesture();
    selectedBand = -1;
    repaint();
}

void EQDisplay::drawGrid (juce::Graphics& g) const
{
    const int w = getWidth(), h = getHeight();
    // Five lines split the height into sixths: at h 180 they fall every 30 px. Gain labels sit at
    // the top of each sixth.
    const int step = h / 6;
    g.setColour (juce::Colours::grey);
    for (int k = 1; k <= 5; ++k)
        g.fillRect (0, k * step, w, 1);

    g.setFont (15.0f);
    static const char* gainLabels[] = { "+18dB", "+12dB", "+6dB", "0dB", "-6dB", "-12dB" };
    for (int k = 0; k < 6; ++k)
        g.drawText (gainLabels[k], w - 60, k * step, 60, 14, juce::Justification::centredRight);

    static const std::pair<double, const char*> frequencies[] = {
        { 50.0, "50" }, { 100.0, "100" }, { 200.0, "200" }, { 500.0, "500" },
        { 1000.0, "1k" }, { 2000.0, "2k" }, { 5000.0, "5k" }, { 10000.0, "10k" }
    };
    g.drawText ("20", 4, h - 15, 200, 15, juce::Justification::centredLeft);
    for (auto& [f, label] : frequencies)
    {
        // The constants differ by exactly 3, so 200 Hz lands at (2.30103 − 1.30103) / 3 = one
        // third of the width.
        const auto x = (float) w * (float) ((std::log10 (f) - logMinFrequency) / (logMaxFrequency - logMinFrequency));
        g.fillRect (x, 0.0f, 1.0f, (float) h);
        g.drawText (label, (int) (x + 4.0f), h - 15, 200, 15, juce::Justification::centredLeft);
    }
}

void EQDisplay::drawCurve (juce::Graphics& g, const std::vector<float>& dbColumns, juce::Colour colour) const
{
    const int w = juce::jmin (getWidth(), (int) dbColumns.size());
    const auto h = (float) getHeight();
    if (w < 2)
        return;

    juce::Path curve;
    // The path starts just off the left edge at mid height. After stroking, it is closed along mid
    // height just past the right edge, so the fill covers the area between the curve and the
    // middle line.
    curve.startNewSubPath (-2.0f, h / 2.0f);
    for (int x = 0; x < w; ++x)
    {
        // Non-finite values are drawn as 0 dB.
        const auto db = std::isfinite (dbColumns[(size_t) x]) ? dbColumns[(size_t) x] : 0.0f;
        const auto p = juce::jlimit (0.0f, 1.0f, gainRange.convertTo0to1 (juce::jlimit (gainRange.start, gainRange.end, db)));
        curve.lineTo ((float) x, h * (1.0f - p));
    }
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));
    curve.lineTo ((float) getWidth() + 2.0f, h / 2.0f);
    curve.closeSubPath();
    g.setColour (colour.withAlpha ((juce::uint8) 0x4c));
    g.fillPath (curve);
}

void EQDisplay::drawHandle (juce::Graphics& g, Handle& handle, bool isHovered) const
{
    g.setColour (juce::Colours::lightgrey);
    g.setFont (20.0f);
    g.drawText (juce::String (handle.number), handle.bounds, juce::Justification::centred);

    auto ring = handle.bounds;
    if (isHovered)
        ring = ring.expanded ((float) handle.pulse);
    g.setColour (juce::Colour (bandColour));
    // The ring size is clamped at 0 so the ellipse never gets a negative width or height.
    g.drawEllipse (ring.withSize (juce::jmax (0.0f, ring.getWidth()), juce::jmax (0.0f, ring.getHeight())), 3.0f);
}

void EQDisplay::paint (juce::Graphics& g)
{
    if (getWidth() < 2 || getHeight() < 2)
        return;

    drawGrid (g);
    drawCurve (g, magnitudes, juce::Colour (bandColour));

    if (selectedBand >= 0 && equaliser != nullptr)
    {
        // The selected band's response is drawn again on its own over the summed curve.
        const int w = juce::jmin (getWidth(), Biquad::maxResponsePoints);
        const auto* response = equaliser->filters[(size_t) selectedBand].getFrequencyResponse (
            (unsigned int) equaliser->eqSampleRate, (unsigned int) w, equaliser->minFrequency, equaliser->maxFrequency);
        const std::vector<float> band (response, response + w);
        drawCurve (g, band, juce::Colour (bandColour));
    }

    for (int b = 0; b < numBands; ++b)
    {
        auto& handle = handles[(size_t) b];
        const bool isHovered = b == hoveredBand;
        drawHandle (g, handle, isHovered);
        if (! isHovered)
            continue;
        // The hovered ring swells to 3 pixels and back over seven repaints.
        if (handle.pulsePhase <= 2)
        {
            ++handle.pulse;
            ++handle.pulsePhase;
        }
        else if (handle.pulsePhase >= 6)
            handle.pulse = handle.pulsePhase = 0;
        else
        {
            --handle.pulse;
            ++handle.pulsePhase;
        }
    }
}
