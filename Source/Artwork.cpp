/*
 * Serves the editor's art from a zip embedded in the binary. The archive is opened once, each PNG
 * is decoded on its first request and then kept in the framework's image cache, and three-state
 * strips are cut into off, over and on frames for buttons.
 */
#include "Artwork.h"

#include "corvane_lib/gui/ImageToggleButton.h"

// The embedded archive, found through the binary-data target's lookup function (its header lives
// in the build tree).
namespace ThumpvaultArtData
{
const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);
}

namespace Artwork
{
namespace
{
juce::ZipFile& archive()
{
    // Built on the first call and kept from then on. The stream reads the embedded bytes without
    // copying them and belongs to the zip, and a negative size becomes 0.
    static juce::ZipFile zip ([]
    {
        int size = 0;
        const auto* data = ThumpvaultArtData::getNamedResource ("Artwork_zip", size);
        return new juce::MemoryInputStream (data, (size_t) juce::jmax (0, size), false);
    }(), true);
    return zip;
}

juce::int64 cacheKey (const juce::String& name)
{
    // The prefix keeps these keys apart from other users of the shared image cache.
    return juce::String ("thumpvault.art." + name).hashCode64();
}
} // namespace

juce::Image get (const juce::String& name)
{
    const auto key = cacheKey (name);
    auto image = juce::ImageCache::getFromHashCode (key);
    if (image.isValid())
        return image;

    auto& zip = archive();
    if (const auto* entry = zip.getEntry (name + ".png"))
    {
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (*entry));
        if (stream != nullptr)
            image = juce::PNGImageFormat().decodeImage (*stream);
    }
    // A failed lookup is not cached, so each later call tries the archive again.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);
    return image;
}

ButtonImages buttonImages (const juce::String& name)
{
    const auto image = get (name);
    // A strip whose height does not divide by 3 gives three invalid images.
    if (! image.isValid() || image.getHeight() % 3 != 0)
        return {};
    const auto h = image.getHeight() / 3;
    // For example, toggleSmall is stored at 68 by 192, so each frame is 64 tall and starts at y 0,
    // 64 or 128.
    auto frame = [&] (int i) { return image.getClippedImage ({ 0, i * h, image.getWidth(), h }); };
    return { frame (0), frame (1), frame (2) };
}

juce::StringArray names()
{
    juce::StringArray result;
    auto& zip = archive();
    for (int i = 0; i < zip.getNumEntries(); ++i)
        result.add (zip.getEntry (i)->filename.upToLastOccurrenceOf (".png", false, false));
    return result;
}
} // namespace Artwork

void Artwork::dressButton (corvane::ImageToggleButton& button, const juce::String& name)
{
    const auto images = buttonImages (name);
    if (images.off.isValid() && images.on.isValid())
        button.setImages (images.off, images.over, images.on);
}
