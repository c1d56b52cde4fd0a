#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A row (or column) of tab buttons over a set of content components, one shown at a time.
    Bounds are kept as proportions so the screen can be placed at any size. */
class TabbedScreen : public juce::Component,
                     public juce::Button::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tabSelected (TabbedScreen*, int tabIndex) = 0;
    };

    TabbedScreen();
    ~TabbedScreen() override;

    /** Adds a tab showing content (not owned) under a button with the given text. */
    void addTab (const juce::String& name, juce::Component* content, bool = false);
    void setTabToShow (int tabIndex);

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    int getNumTabs() const noexcept { return tabButtons.size(); }
    int getCurrentTab() const noexcept { return currentTab; }
    juce::Button* getTabButton (int index) const noexcept { return tabButtons[index]; }
    juce::Component* getTabContent (int index) const noexcept { return tabContents[index]; }

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Colour tabBarColour { juce::Colours::transparentBlack };
    float tabBarSize = 0.1f;
    float contentInset = 0.0f;
    float sideTabTop = 0.02f;
    int insetTab = -1;
    float insetTabExtra = 0.0f;
    juce::Array<Listener*> listeners;
    /** 0 tabs below the contents, 1 tabs above, 2 tabs at the left. */
    int orientation = 0;

protected:
    /** The button a new tab gets; subclasses give theirs art. */
    virtual std::unique_ptr<juce::Button> createTabButton (const juce::String& name);

    juce::OwnedArray<juce::Button> tabButtons;
    juce::Array<juce::Component*> tabContents;

private:
    int currentTab = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedScreen)
};
