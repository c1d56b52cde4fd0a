/*
 * Hosts the editor and chooses between OpenGL and the platform renderer. OpenGLRender attaches a
 * 3.2 context to the top-level window when the display offers GLX, and always off Linux and BSD.
 * paint checks the context's version once the context is current. A 100 ms timer detaches the
 * context and switches to the peer's last engine when that version is too low or no frame arrives
 * in time.
 */
#include "PluginEditor.h"

#include "MainUI.h"
#include "PluginProcessor.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace
{
/** Frames the render thread may miss after the window shows before the system renderer takes
    over: a context that cannot be made leaves the window black otherwise. */
constexpr int maxTicksWithoutFrame = 6;

// Examples: "4.5 (Core Profile)…" gives 4.5 and true, "OpenGL ES 3.2…" is cut to "3.2…" and gives
// true, and "3.1" gives false. Text with no digit yields major 0 and false.
bool versionIsAtLeast32 (const char* version)
{
    if (version == nullptr)
        return false;

    // "4.5 (Core Profile) Mesa …" or "OpenGL ES 3.2 …": the first number pair is the version.
    juce::String text (version);
    text = text.substring (text.indexOfAnyOf ("0123456789"));
    const int major = text.getIntValue();
    const int minor = text.fromFirstOccurrenceOf (".", false, false).getIntValue();
    return major > 3 || (major == 3 && minor >= 2);
}
} // namespace

//==============================================================================
OpenGLRender::OpenGLRender() = default;

OpenGLRender::~OpenGLRender()
{
    stopTimer();
    context.detach();
}

bool OpenGLRender::displayOffersOpenGL()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework's X11 context reads a framebuffer configuration it never got when the
    // server lacks GLX, so ask the server first (once per process).
    static const bool offered = []
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        auto* gl = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr || gl == nullptr)
            return false;

        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        using QueryExtension = int (*) (void*, const char*, int*, int*, int*);
        auto openDisplay = (OpenDisplay) dlsym (x11, "XOpenDisplay");
        auto closeDisplay = (CloseDisplay) dlsym (x11, "XCloseDisplay");
        auto queryExtension = (QueryExtension) dlsym (x11, "XQueryExtension");
        if (openDisplay == nullptr || closeDisplay == nullptr || queryExtension == nullptr)
            return false;

        auto* display = openDisplay (nullptr);
        if (display == nullptr)
            return false;

        int opcode = 0, event = 0, error = 0;
        const bool hasGlx = queryExtension (display, "GLX", &opcode, &event, &error) != 0;
        closeDisplay (display);
        return hasGlx;
    }();
    return offered;
   #else
    return true;
   #endif
}

void OpenGLRender::attachTo (juce::Component& editor)
{
    owner = &editor;
    topLevel = editor.getTopLevelComponent();

    // Selects the peer's first rendering engine before any context is attached; a component with
    // no peer yet is skipped.
    if (auto* peer = editor.getPeer())
        peer->setCurrentRenderingEngine (0);

    if (! displayOffersOpenGL())
    {
        checkPending = false;
        stopTimer();
        return;
    }

    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.attachTo (*topLevel);
}

void OpenGLRender::checkVersion()
{
    // Runs only where an OpenGL context is current, which is while the render thread paints;
    // software painting finds no context and returns, leaving the check pending.
    if (! checkPending.load() || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;

    const auto* version = reinterpret_cast<const char*> (juce::gl::glGetString (juce::gl::GL_VERSION));
    if (! versionIsAtLeast32 (version))
        fallbackPending = true;
    // Cleared after one reading, so later paints skip the version read.
    checkPending = false;
}

void OpenGLRender::detach()
{
    stopTimer();
    if (! context.isAttached())
        return;

    context.detach();

    if (topLevel != nullptr && owner != nullptr)
        if (auto* peer = owner->getPeer())
        {
            // The fallback takes the peer's last rendering engine; with no engines listed, the
            // engine is left unchanged.
            const auto engines = peer->getAvailableRenderingEngines();
            if (engines.size() > 0)
                peer->setCurrentRenderingEngine (engines.size() - 1);
        }

    if (owner != nullptr)
        owner->repaint();
}

void OpenGLRender::timerCallback()
{
    if (! context.isAttached())
    {
        stopTimer();
        return;
    }

    // Ticks are counted only while the check is still pending and the editor is showing. At 100 ms
    // a tick, the seventh such tick, about 0.7 s in, gives up on a context that has not painted.
    if (checkPending && owner != nullptr && owner->isShowing() && ++ticksWithoutFrame > maxTicksWithoutFrame)
        fallbackPending = true;

    if (fallbackPending)
    {
        detach();
        fallbackPending = false;
    }
}

//==============================================================================
ThumpvaultAudioProcessorEditor::ThumpvaultAudioProcessorEditor (ThumpvaultAudioProcessor& p)
    : corvane::ExoAudioProcessorEditor (p), thumpvault (p)
{
    // Started before attachTo, so attachTo can stop the timer again when the display offers no
    // OpenGL.
    renderer.startTimer (100);
    renderer.attachTo (*this);

    if (p.pluginState.lookAndFeel != nullptr)
        setLookAndFeel (p.pluginState.lookAndFeel.get());

    setMainComponent (std::make_unique<MainUI> (p.pluginState));
    thumpvault.editorOpen = true;
}

ThumpvaultAudioProcessorEditor::~ThumpvaultAudioProcessorEditor()
{
    thumpvault.editorOpen = false;
    // The render thread paints the children: it must stop before any of them goes.
    renderer.detach();
}

void ThumpvaultAudioProcessorEditor::paint (juce::Graphics& g)
{
    renderer.checkVersion();
    g.fillAll (juce::Colours::black);
}

void ThumpvaultAudioProcessorEditor::resized()
{
    corvane::ExoAudioProcessorEditor::resized();
}
