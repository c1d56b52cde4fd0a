#pragma once

#include "ArtManifest.h"

#include <juce_graphics/juce_graphics.h>

namespace corvane { class ImageToggleButton; }

/** The editor's embedded art, by manifest name. Images are stored at ArtManifest::storedScale
    times their design size; widgets draw them into their design-sized bounds, which keeps them
    sharp when the editor is scaled up. Message thread only. */
namespace Artwork
{
/** The whole image (a filmstrip, a three-state strip or a picture); invalid for an unknown name
    or damaged data. Decoded once and then kept in the framework's image cache. */
juce::Image get (const juce::String& name);

/** The off, mouse-over and on pictures of a three-state entry (invalid images otherwise). */
struct ButtonImages
{
    juce::Image off, over, on;
};
ButtonImages buttonImages (const juce::String& name);

/** Gives the button the three pictures of that entry; without them it keeps drawing through the
    look and feel. */
void dressButton (corvane::ImageToggleButton& button, const juce::String& name);

/** Every name the embedded archive holds. */
juce::StringArray names();
} // namespace Artwork
