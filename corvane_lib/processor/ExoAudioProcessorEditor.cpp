/*
 * Sizes an instrument's editor. The main component stays at its design size and is drawn through a
 * scale transform, while the editor itself ranges from a third of that size up to it, at the
 * design aspect. setMainComponent records the design size, installs the corner grip and opens at
 * the host's stored size or the remembered scale; until it runs, resized does nothing. Resizes
 * from the grip, the host or the window update the scale through applyBoundsToComponent or
 * resized, and resizeEnd stores the final size.
 */
#include "ExoAudioProcessorEditor.h"

#include "ExoAudioProcessor.h"
#include "corvane_lib/util/Numbers.h"
#include "corvane_lib/util/XmlParsing.h"

#include <cmath>

namespace corvane
{
namespace
{
const char* const sizeFileName = "GUISize.txt";
const char* const scaleProperty = "uiRatio";

int heightForWidth (int width, int baseWidth, int baseHeight)
{
    // The 64-bit product keeps width × baseHeight from overflowing; with a 900×600 design, width
    // 450 gives 300, rounding down.
    return (int) ((juce::int64) width * baseHeight / baseWidth);
}
} // namespace

ExoAudioProcessorEditor::ExoAudioProcessorEditor (ExoAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner), processor (&owner)
{
}

ExoAudioProcessorEditor::~ExoAudioProcessorEditor()
{
    if (resizeCorner != nullptr)
        resizeCorner->removeMouseListener (this);
}

juce::File ExoAudioProcessorEditor::getSizeFile() const
{
    return processor->pluginState.contentFolder.getChildFile (sizeFileName);
}

juce::Point<int> ExoAudioProcessorEditor::sizeForScale (double s, int bw, int bh)
{
    // A non-finite scale, as when no size file could be read, becomes 0.5.
    if (! std::isfinite (s))
        s = 0.5;

    const int minWidth = bw / 3;
    const auto width = (double) bw * s;
    if (width >= minWidth && width <= bw)
        return { (int) width, (int) ((double) bh * s) };

    // An out-of-range width snaps to the nearer limit: with a 900×600 design, scale 0.2 gives 180,
    // below 300, so the result is 300×200.
    const int clamped = width > bw ? bw : minWidth;
    return { clamped, heightForWidth (clamped, bw, bh) };
}

juce::Point<int> ExoAudioProcessorEditor::checkedHostSize (int width, int height, int bw, int bh)
{
    const int minWidth = bw / 3, minHeight = bh / 3;
    const bool inLimits = width >= minWidth && width <= bw && height >= minHeight && height <= bh;
    // Rounding of a constrained drag may leave the height one pixel off the exact aspect.
    if (inLimits && std::abs (height - heightForWidth (width, bw, bh)) <= 1)
        return { width, height };

    // A host that stored no usable width gets half the design size.
    if (width < 1)
        return { bw / 2, bh / 2 };

    const int clamped = juce::jlimit (minWidth, bw, width);
    return { clamped, heightForWidth (clamped, bw, bh) };
}

double ExoAudioProcessorEditor::readRememberedScale() const
{
    juce::String error;
    auto xml = parseCompleteXml (getSizeFile(), error);
    if (xml == nullptr || ! xml->hasTagName ("GUISize"))
        return std::nan ("");

    if (useScale)
        return doubleAttribute (*xml, "scale", 0.5);

    const int width = xml->getIntAttribute ("width", baseWidth);
    return (double) width / baseWidth;
}

void ExoAudioProcessorEditor::setMainComponent (std::unique_ptr<juce::Component> main)
{
    mainComponent = std::move (main);
    addAndMakeVisible (*mainComponent);

    // The grip resizes this editor through this constrainer. The editor also listens to the grip's
    // mouse events so a double-click on it reaches mouseDoubleClick; the destructor removes that
    // listener.
    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, this);
    addAndMakeVisible (*resizeCorner);
    resizeCorner->addMouseListener (this, false);

    baseWidth = mainComponent->getWidth();
    baseHeight = mainComponent->getHeight();
    useScale = true;
    setFixedAspectRatio ((double) ((float) baseWidth / (float) baseHeight));
    aspectLocked = true;
    setMaximumSize (baseWidth, baseHeight);
    setMinimumSize (baseWidth / 3, baseHeight / 3);

    // Hosts resize through the editor's constrainer: the same limits as the grip.
    setResizable (true, false);
    setConstrainer (this);

    juce::Point<int> size;
    // A size stored with the host's state wins over the size file.
    if (processor->uiWidth >= 1)
    {
        size = checkedHostSize (processor->uiWidth, processor->uiHeight, baseWidth, baseHeight);
        scale = (double) ((float) size.x / (float) baseWidth);
    }
    else
    {
        // Keep the exact remembered scale when it needed no correction.
        const auto remembered = readRememberedScale();
        size = sizeForScale (remembered, baseWidth, baseHeight);
        scale = std::isfinite (remembered) && size.x == (int) (baseWidth * remembered)
                    ? remembered : (double) size.x / baseWidth;
    }

    processor->pluginState.properties.set (scaleProperty, scale);
    mainComponent->setTransform (juce::AffineTransform::scale ((float) scale));
    // lastBounds is set before setBounds so that resized sees the width as already handled and
    // does not recompute the scale.
    lastBounds = getBounds().withSize (size.x, size.y);
    setBounds (lastBounds);
}

void ExoAudioProcessorEditor::applyScale (double newScale)
{
    scale = newScale;
    processor->pluginState.properties.set (scaleProperty, scale);
    if (mainComponent != nullptr)
        mainComponent->setTransform (juce::AffineTransform::scale ((float) scale));
}

void ExoAudioProcessorEditor::applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds)
{
    lastBounds = bounds;
    setBounds (bounds);
    // For a 900-wide design, bounds 450 wide give scale 0.5.
    applyScale ((double) ((float) bounds.getWidth() / (float) baseWidth));
}

void ExoAudioProcessorEditor::resizeEnd()
{
    // The size is kept on the processor, which saves it in its state as UIWidth and UIHeight. It
    // also goes to the size file for editors opened without such a state.
    processor->uiWidth = getWidth();
    processor->uiHeight = getHeight();

    juce::XmlElement size ("GUISize");
    if (useScale)
        size.setAttribute ("scale", scale);
    else
    {
        size.setAttribute ("width", getWidth());
        size.setAttribute ("height", getHeight());
    }
    PluginState::writeTextDocument (size, getSizeFile());
}

void ExoAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (resizeCorner == nullptr || e.eventComponent != resizeCorner.get())
        return;

    // A double-click on the grip resets to half the design size when the aspect is locked, and to
    // the full size otherwise.
    const auto bounds = aspectLocked ? juce::Rectangle<int> (0, 0, baseWidth / 2, baseHeight / 2)
                                     : juce::Rectangle<int> (0, 0, baseWidth, baseHeight);
    applyBoundsToComponent (*this, bounds);
    resizeEnd();
}

void ExoAudioProcessorEditor::resized()
{
    if (mainComponent == nullptr)
        return;

    // A window that sets the editor's size directly (some hosts, the standalone frame) still
    // gets a main window scaled to fit.
    if (getWidth() != lastBounds.getWidth() && getWidth() > 0)
    {
        lastBounds = getBounds();
        applyScale ((double) ((float) getWidth() / (float) baseWidth));
    }

    // The main component always keeps its design size; its scale transform makes it fill the
    // editor.
    mainComponent->setBounds (0, 0, baseWidth, baseHeight);
    if (resizeCorner != nullptr)
        resizeCorner->setBounds (getWidth() - 20, getHeight() - 20, 20, 20);
}

} // namespace corvane
