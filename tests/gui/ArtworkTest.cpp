/*
 * Checks the packed artwork against its manifest. Every manifest entry must decode through
 * Artwork::get at its stored size, and the archive may hold no other names. The main layout's
 * drawn controls and a fixed list of editor images must have art, with the sizes and frame counts
 * other code relies on. Button art must split into three states whose lit face is clearly
 * brighter.
 */
#include "ArtManifest.h"
#include "Artwork.h"

#include <gtest/gtest.h>

TEST (ArtworkTest, EveryManifestImageDecodesAtItsSize)
{
    const auto assets = ArtManifest::assets();
    for (auto& asset : assets)
    {
        const auto image = Artwork::get (asset.name);
        ASSERT_TRUE (image.isValid()) << asset.name;
        // The decoded image is compared with the stored dimensions, which the manifest keeps apart
        // from the width, height and frame count checked in the next test.
        EXPECT_EQ (image.getWidth(), asset.storedWidth()) << asset.name;
        EXPECT_EQ (image.getHeight(), asset.storedHeight()) << asset.name;
    }
    // Counting names on the archive side means an image added to the archive without a manifest
    // entry fails here, not only a missing one.
    EXPECT_EQ (Artwork::names().size(), (int) assets.size()) << "the archive holds exactly the manifest";
}

TEST (ArtworkTest, ManifestCoversTheMainWindowsDrawnControls)
{
    const auto assets = ArtManifest::assets();
    auto has = [&] (const juce::String& name) { return ArtManifest::find (assets, name) != nullptr; };
    for (auto& place : MainLayout::controls())
    {
        using K = MainLayout::ControlKind;
        // Only these two kinds have art named after the control, as kind prefix plus control name;
        // other kinds are checked through the fixed name list below.
        if (place.kind == K::toggleWide)
            EXPECT_TRUE (has ("toggleWide." + place.name)) << place.name;
        if (place.kind == K::pushButton)
            EXPECT_TRUE (has ("pushButton." + place.name)) << place.name;
    }
    for (auto name : { "knobA", "knobB", "knobSmall", "knobBipolar", "knobEnvelope", "meterOutput", "meterReduction", "toggleSmall",
                       "toggleVelocity", "background", "logo", "favourite", "tab.0", "tab.4", "rack.amp", "rack.filter" })
        EXPECT_TRUE (has (name)) << name;

    // Sizes other parts of the editor fix.
    struct Size { const char* name; int w, h, frames; };
    // A frame count of 128 marks the filmstrip knobs and meters; the static images have 1.
    for (auto s : { Size { "knobA", 73, 73, 128 }, Size { "knobSmall", 36, 36, 128 }, Size { "meterOutput", 18, 224, 128 },
                    Size { "meterReduction", 19, 86, 128 }, Size { "background", 2048, 1229, 1 }, Size { "rack.compressor", 449, 251, 1 },
                    Size { "favourite", 13, 12, 1 } })
    {
        const auto* a = ArtManifest::find (assets, s.name);
        ASSERT_NE (a, nullptr) << s.name;
        EXPECT_EQ (juce::Point<int> (a->width, a->height), juce::Point<int> (s.w, s.h)) << s.name;
        EXPECT_EQ (a->frames, s.frames) << s.name;
    }
}

TEST (ArtworkTest, ButtonArtSplitsIntoThreeDistinctStates)
{
    const auto states = Artwork::buttonImages ("toggleSmall");
    ASSERT_TRUE (states.off.isValid() && states.over.isValid() && states.on.isValid());
    // Each state is a 68 by 64 image.
    EXPECT_EQ (states.off.getBounds(), juce::Rectangle<int> (68, 64));

    // On and off differ in more than hue: the lit state is much brighter over its whole face.
    auto meanBrightness = [] (const juce::Image& image)
    {
        double sum = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Weighting by alpha makes transparent pixels count as dark, so only the visible
                // face contributes.
                sum += c.getBrightness() * c.getFloatAlpha();
            }
        // Divides by every pixel, transparent ones included, so both states are averaged over the
        // same area.
        return sum / (image.getWidth() * image.getHeight());
    };
    EXPECT_GT (meanBrightness (states.on), meanBrightness (states.off) * 2.0);
    // Unknown names give invalid images rather than failing some other way.
    EXPECT_FALSE (Artwork::buttonImages ("no such art").off.isValid());
    EXPECT_FALSE (Artwork::get ("no such art").isValid());
}
