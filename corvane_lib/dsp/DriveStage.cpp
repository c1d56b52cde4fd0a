#include "DriveStage.h"

namespace corvane
{
DriveStage::DriveStage()
{
    drive.reset (sampleRate, rampSeconds);
    drive.setCurrentAndTargetValue (1.0f);
}

void DriveStage::setAmount (float newAmount) noexcept
{
    if (std::isfinite (newAmount))
        amount.store (newAmount, std::memory_order_relaxed);
}

void DriveStage::setSampleRate (double newSampleRate)
{
    AudioComponent::setSampleRate (newSampleRate);
    const auto target = drive.getTargetValue();
    drive.reset (sampleRate, rampSeconds);
    drive.setCurrentAndTargetValue (target);
}

} // namespace corvane
