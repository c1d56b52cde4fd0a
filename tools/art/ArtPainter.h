/*
 * Declares the painter that turns manifest assets into images. draw renders one asset. preview and
 * contactSheet take the asset list alongside a list of images to compose review pictures. Private
 * helpers draw each kind of control, with shared pieces such as panels, insets, knob wells and
 * captions. Text goes through sans and condensed, which sit beside three stored typefaces.
 */
#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

namespace art
{
/** Draws the manifest's images. Everything is drawn in design pixels through a scale of
    ArtManifest::storedScale, so one drawing serves every size. */
class Painter
{
public:
    // Reports its outcome as a bool, so callers can tell whether loading succeeded before drawing
    // any text.
    bool loadFonts();

    juce::Image draw (const ArtManifest::Asset& asset);
    /** The main window as the editor will show it, every picture at its place, for review. */
    juce::Image preview (const std::vector<ArtManifest::Asset>& assets, const std::vector<juce::Image>& images);
    juce::Image contactSheet (const std::vector<ArtManifest::Asset>& assets, const std::vector<juce::Image>& images);

private:
    using Asset = ArtManifest::Asset;
    // Each toggle, button, tab and arrow routine takes one of these three states, so a single
    // routine yields every state's image.
    enum State { off, over, on };

    juce::Font sans (float height, bool bold = false) const;
    juce::Font condensed (float height) const;

    void knob (juce::Graphics&, float size, float proportion, ArtManifest::Drawing kind);
    void meter (juce::Graphics&, float w, float h, float level, bool fromTop);
    void toggleSmall (juce::Graphics&, float w, float h, State);
    void toggleWide (juce::Graphics&, float w, float h, State, const juce::String& caption);
    void toggleVelocity (juce::Graphics&, float w, float h, State, const juce::String& caption);
    void pushButton (juce::Graphics&, float w, float h, State, const juce::String& caption);
    void tab (juce::Graphics&, float w, float h, State, const juce::String& caption);
    void arrow (juce::Graphics&, float w, float h, State, bool up);
    void background (juce::Graphics&);
    void rackPanel (juce::Graphics&, const ArtManifest::RackPanel&);
    void logo (juce::Graphics&, juce::Rectangle<float> area);
    void favourite (juce::Graphics&, float w, float h);

    // Corner radii are in design pixels like all other sizes here, so the defaults of 8 and 6
    // scale with the drawing.
    void panel (juce::Graphics&, juce::Rectangle<float> area, float corner = 8.0f);
    void inset (juce::Graphics&, juce::Rectangle<float> area, float corner = 6.0f);
    void knobWell (juce::Graphics&, juce::Rectangle<float> knobBounds);
    void caption (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour,
                  float height, juce::Justification justification = juce::Justification::centred);
    void sectionTitle (juce::Graphics&, const juce::String& text, juce::Rectangle<float> row);
    void powerGlyph (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, float thickness);

    // Typeface::Ptr is reference-counted and starts null until a typeface is assigned.
    juce::Typeface::Ptr regular, bold, condensedBold;
};

} // namespace art
