#pragma once

#include "EQComponent.h"
#include "RackComponent.h"

class MultiEQ;

/** The rack's equaliser panel: its response display with band handles and the Q knobs. */
class EQGUI : public RackComponent
{
public:
    EQGUI (corvane::PluginState& state, MultiEQ* equaliser);

    EQComponent& getEQComponent() noexcept { return eq; }

private:
    EQComponent eq;
};
