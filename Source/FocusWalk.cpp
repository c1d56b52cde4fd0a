#include "FocusWalk.h"

#include "EditorColours.h"
#include "MainLayout.h"

#include <limits>
#include <tuple>

namespace
{
/** The column of the window a control stands in: browser, voice, effect rack, output. */
int columnOf (juce::Rectangle<int> bounds)
{
    const auto x = bounds.getCentreX();
    const auto rack = MainLayout::find ("effectRack").bounds;
    if (x < MainLayout::find ("presetBrowser").bounds.getRight())
        return 0;
    return x < rack.getX() ? 1 : x < rack.getRight() ? 2 : 3;
}

/** The titled frame around a control, or the control's own bounds when it stands alone. */
juce::Rectangle<int> panelOf (juce::Rectangle<int> bounds)
{
    for (auto& section : MainLayout::sections())
        if (section.bounds.contains (bounds.getCentre()))
            return section.bounds;
    return bounds;
}
} // namespace

FocusWalk::FocusWalk (juce::Component& w) : window (w)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusWalk::~FocusWalk()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusWalk::orderControls (std::vector<juce::Component*> controls)
{
    auto key = [] (juce::Component* c)
    {
        const auto b = c->getBounds();
        const auto panel = panelOf (b);
        return std::make_tuple (columnOf (b), panel.getY(), panel.getX(), b.getY(), b.getX());
    };
    std::stable_sort (controls.begin(), controls.end(), [&] (auto* a, auto* b) { return key (a) < key (b); });

    // Explicit orders come first in the walk; inside the panels rows are read from the left.
    int rank = 0;
    for (auto* c : controls)
        c->setExplicitFocusOrder (++rank);
}

namespace
{
/** Sorts siblings as a reader meets them: rows from the top, each row from the left. A row is
    everything that overlaps the height of its first (topmost) member, so a switch drawn a few
    pixels lower than the arrows beside it still comes first. Explicit orders come before all. */
void sortInReadingOrder (std::vector<juce::Component*>& siblings)
{
    std::stable_sort (siblings.begin(), siblings.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });

    std::vector<std::pair<int, juce::Component*>> rowed; // (row, component)
    int row = -1, rowBottom = std::numeric_limits<int>::min();
    for (auto* c : siblings)
    {
        if (c->getY() >= rowBottom)
        {
            ++row;
            rowBottom = c->getBottom();
        }
        rowed.emplace_back (row, c);
    }

    auto explicitOrder = [] (juce::Component* c)
    {
        const auto order = c->getExplicitFocusOrder();
        return order > 0 ? order : std::numeric_limits<int>::max();
    };
    std::stable_sort (rowed.begin(), rowed.end(), [&] (const auto& a, const auto& b)
    {
        return std::make_tuple (explicitOrder (a.second), a.first, a.second->getX())
             < std::make_tuple (explicitOrder (b.second), b.first, b.second->getX());
    });
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i] = rowed[i].second;
}

void collectFocusable (juce::Component& parent, std::vector<juce::Component*>& out)
{
    std::vector<juce::Component*> children;
    for (auto* c : parent.getChildren())
        if (c->isVisible() && c->isEnabled())
            children.push_back (c);
    sortInReadingOrder (children);

    for (auto* c : children)
    {
        if (c->getWantsKeyboardFocus())
            out.push_back (c);
        if (! c->isKeyboardFocusContainer())
            collectFocusable (*c, out);
    }
}
} // namespace

std::vector<juce::Component*> FocusWalk::order (juce::Component& scope) const
{
    // Worked out at every step: the effect rack's panels change places when they are moved.
    std::vector<juce::Component*> controls;
    collectFocusable (scope, controls);
    return controls;
}

void FocusWalk::move (juce::Component& scope, bool forwards)
{
    const auto controls = order (scope);
    if (controls.empty())
        return;

    const auto n = controls.size();
    const auto at = std::find (controls.begin(), controls.end(), juce::Component::getCurrentlyFocusedComponent());
    size_t next = forwards ? 0 : n - 1;
    if (at != controls.end())
    {
        const auto i = (size_t) std::distance (controls.begin(), at);
        next = forwards ? (i + 1) % n : (i + n - 1) % n;
    }

    keyboardFocused = controls[next];
    controls[next]->grabKeyboardFocus();
    globalFocusChanged (controls[next]);
}

void FocusWalk::keyboardUsed()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && window.isParentOf (focused) && focused != keyboardFocused.getComponent())
    {
        keyboardFocused = focused;
        globalFocusChanged (focused);
    }
}

juce::Component* FocusWalk::getOutlinedControl() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused != keyboardFocused.getComponent() || ! window.isParentOf (focused)
        || ! focused->isShowing())
        return nullptr;
    return focused;
}

juce::Rectangle<float> FocusWalk::outlineBounds (juce::Component& control) const
{
    return window.getLocalArea (&control, control.getLocalBounds()).toFloat().expanded (4.0f);
}

void FocusWalk::globalFocusChanged (juce::Component*)
{
    // Only the areas of the old and the new outline are drawn again.
    auto* outlined = getOutlinedControl();
    const auto area = outlined != nullptr ? outlineBounds (*outlined).expanded (4.0f).getSmallestIntegerContainer()
                                          : juce::Rectangle<int>();
    if (area != outlineArea)
    {
        window.repaint (outlineArea);
        window.repaint (area);
        outlineArea = area;
    }
}

void FocusWalk::paintOutline (juce::Graphics& g) const
{
    auto* outlined = getOutlinedControl();
    if (outlined == nullptr)
        return;

    // The accent line with a soft halo: round around knobs, rounded corners around the rest.
    const auto bounds = outlineBounds (*outlined);
    const auto* slider = dynamic_cast<juce::Slider*> (outlined);
    const bool round = slider != nullptr && slider->isRotary();
    auto outline = [&] (juce::Rectangle<float> r, float thickness)
    {
        if (round)
        {
            const auto side = juce::jmin (r.getWidth(), r.getHeight());
            g.drawEllipse (r.withSizeKeepingCentre (side, side), thickness);
        }
        else
        {
            g.drawRoundedRectangle (r, 7.0f, thickness);
        }
    };

    const auto accent = EditorColours::accent (window);
    g.setColour (accent.withAlpha (0.25f));
    outline (bounds.expanded (1.5f), 5.0f);
    g.setColour (accent);
    outline (bounds, 2.0f);
}
