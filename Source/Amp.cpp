/*
 * Runs the overdrive and then the waveshaper in place on both channels, and gives each stage the
 * same sample rate and modulation matrix; silence is skipped, or audio passed unchanged, only when
 * both stages agree.
 */
#include "Amp.h"

void Amp::process (float* left, float* right, int numSamples)
{
    overdrive.process (left, right, numSamples);
    waveshaper.process (left, right, numSamples);
}

bool Amp::skipSilence (int numSamples) noexcept
{
    return overdrive.skipSilence (numSamples) && waveshaper.skipSilence (numSamples);
}

bool Amp::passesUnchanged (int numSamples) noexcept
{
    return overdrive.passesUnchanged (numSamples) && waveshaper.passesUnchanged (numSamples);
}

void Amp::setSampleRate (double newSampleRate)
{
    overdrive.setSampleRate (newSampleRate);
    waveshaper.setSampleRate (newSampleRate);
}

void Amp::setModulationMatrix (corvane::ModulationMatrix* matrix)
{
    overdrive.setModulationMatrix (matrix);
    waveshaper.setModulationMatrix (matrix);
}
