#pragma once

namespace juce { class Component; }

namespace corvane
{
/** Marks a widget that takes part in the editor's modulation drag-and-drop. */
class DragComponent
{
public:
    DragComponent (juce::Component* self, bool dragSource, bool dropTarget) noexcept
        : component (self), isDragSource (dragSource), isDropTarget (dropTarget)
    {
    }
    virtual ~DragComponent() = default;

    juce::Component* component;
    bool isDragSource;
    bool isDropTarget;
};

} // namespace corvane
