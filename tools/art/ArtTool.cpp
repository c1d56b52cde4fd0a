// Draws every image of the editor from the manifest and packs them into one archive that the
// build embeds. Output depends on nothing but this code and the font files, so two runs write
// the same bytes.
//
//   thumpvault_art <output folder> [--pngs]
//
// writes <output folder>/Artwork.zip, art-contact-sheet.png and, with --pngs, every image as
// its own PNG and a preview of the main window with every picture in place, for looking at.

#include "ArtManifest.h"
#include "ArtPainter.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <thread>

namespace
{
juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

int run (const juce::StringArray& args)
{
    if (args.isEmpty())
    {
        std::cerr << "usage: thumpvault_art <output folder> [--pngs]" << std::endl;
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    art::Painter painter;
    if (! painter.loadFonts())
    {
        std::cerr << "the DejaVu fonts are missing (Debian package fonts-dejavu-core)" << std::endl;
        return 1;
    }

    const auto assets = ArtManifest::assets();
    juce::ZipFile::Builder zip;
    // A fixed date in local time round-trips to the same fields in every time zone.
    const juce::Time stamp (2026, 0, 1, 12, 0, 0, 0, true);
    std::vector<juce::Image> images;

    for (auto& asset : assets)
    {
        auto image = painter.draw (asset);
        if (image.getWidth() != asset.storedWidth() || image.getHeight() != asset.storedHeight())
        {
            std::cerr << asset.name << ": drew " << image.getWidth() << "x" << image.getHeight() << std::endl;
            return 1;
        }
        images.push_back (std::move (image));
    }

    // Compressing the pictures is most of the work; each is independent of the others, so the
    // result does not depend on which thread did which.
    std::vector<juce::MemoryBlock> pngs (images.size());
    std::atomic<size_t> next { 0 };
    auto encodeSome = [&]
    {
        for (auto i = next++; i < images.size(); i = next++)
            pngs[i] = encodePng (images[i]);
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < juce::jmax (1u, std::thread::hardware_concurrency()); ++i)
        workers.emplace_back (encodeSome);
    encodeSome();
    for (auto& w : workers)
        w.join();

    for (size_t i = 0; i < assets.size(); ++i)
    {
        if (args.contains ("--pngs"))
            folder.getChildFile (assets[i].name + ".png").replaceWithData (pngs[i].getData(), pngs[i].getSize());
        zip.addEntry (new juce::MemoryInputStream (pngs[i], false), 0, assets[i].name + ".png", stamp);
    }

    const auto archive = folder.getChildFile (ArtManifest::archiveName);
    juce::MemoryOutputStream zipped;
    if (! zip.writeToStream (zipped, nullptr))
        return 1;
    if (! archive.replaceWithData (zipped.getData(), zipped.getDataSize()))
        return 1;

    if (args.contains ("--pngs"))
    {
        const auto shot = encodePng (painter.preview (assets, images));
        folder.getChildFile ("main-window-preview.png").replaceWithData (shot.getData(), shot.getSize());
    }

    const auto sheet = painter.contactSheet (assets, images);
    const auto sheetPng = encodePng (sheet);
    folder.getChildFile ("art-contact-sheet.png").replaceWithData (sheetPng.getData(), sheetPng.getSize());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    return run (args);
}
