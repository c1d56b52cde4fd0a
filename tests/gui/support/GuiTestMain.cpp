#include "support/TestContentFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace
{
/** A test binary gets no X error handler from the framework (only applications do), and
    Xlib's default one ends the process on the first harmless BadAtom from a bare X server. */
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (lib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ignoreXErrors();
        testsupport::useFreshContentFolder();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // Keep the real pointer off every test window: hover state comes from the tests only.
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        juce::Desktop::setMousePosition (area.getBottomRight() - juce::Point<int> (2, 2));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new GuiEnvironment());
    return RUN_ALL_TESTS();
}
