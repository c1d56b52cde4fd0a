// What opening the editor costs once the process has opened one before (images decoded and
// cached, fonts loaded): construction plus the first full picture at the default size, drawn
// by the software renderer.

#include "BenchSupport.h"

#include "PluginEditor.h"

namespace
{
void openEditor (benchmark::State& state)
{
    perfbench::content();
    ThumpvaultAudioProcessor processor;

    // The first opening pays for the one-off work.
    std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor())->createComponentSnapshot ({ 0, 0, 1024, 614 });

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (picture);
    }
}
BENCHMARK (openEditor)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
