#include "SVerb.h"

#include "SameReading.h"

#include <cmath>

namespace
{
constexpr float sectionGain = 0.7f;

// One recursive section: the line feeds back with -g while the output adds g times the input.
float runSection(juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>& line,
                 int channel, float input)
{
    const float delayed = line.popSample(channel);
    line.pushSample(channel, input - sectionGain * delayed);
    return (input * sectionGain) + delayed;
}
} // namespace

SVerb::SVerb(juce::AudioProcessorValueTreeState& state)
    : valueTreeState(state)
    , distortionUnit(state)
{
}

void SVerb::prepare(const juce::dsp::ProcessSpec& spec)
{
    distortionUnit.prepare(spec);
    baseDelays = {347, 113, 37, 1687, 1601, 2053, 2251};

    // The lengths are in samples whatever the rate, and each grows with both readings, so every
    // line holds exactly what its own length reaches at the top of both ranges: the same at any
    // rate, and nothing cut short at low ones.
    const auto longest = lengthsFor(valueTreeState.getParameterRange("delay").end,
                                    valueTreeState.getParameterRange("feedback").end);
    const auto lines = allLines();

    for (size_t i = 0; i < lines.size(); ++i)
    {
        lines[i]->prepare(spec);
        lines[i]->reset();
        lines[i]->setMaximumDelayInSamples(static_cast<int>(std::ceil(longest[i])));
    }

    signalOrderValue = valueTreeState.getRawParameterValue("signalOrder");
    lengthsDelay = lengthsSpread = std::numeric_limits<float>::quiet_NaN();
}

void SVerb::reset() noexcept
{
    distortionUnit.reset();

    for (auto* line : allLines())
        line->reset();
}

std::array<SVerb::Line*, 7> SVerb::allLines() noexcept
{
    return {&allpass1, &allpass2, &allpass3, &tap1, &tap2, &tap3, &tap4};
}

std::array<float, 7> SVerb::getDelayLengths() const
{
    return {allpass1.getDelay(), allpass2.getDelay(), allpass3.getDelay(), tap1.getDelay(),
            tap2.getDelay(),     tap3.getDelay(),     tap4.getDelay()};
}

void SVerb::process(juce::AudioBuffer<float>& buffer, std::atomic<float>* delay, std::atomic<float>* feedback)
{
    // The lines have no storage before the first prepare.
    if (signalOrderValue == nullptr)
        return;

    const int order = static_cast<int>(signalOrderValue->load());

    if (order == 1)
        distortionUnit.process(buffer);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer(channel);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            setLengths(delay->load(), feedback->load());
            samples[i] = processSample(channel, samples[i]);
        }
    }

    if (order == 0)
        distortionUnit.process(buffer);
}

// "delay" lengthens every line; "feedback" spreads the later lines further apart as it grows.
std::array<float, 7> SVerb::lengthsFor(float delay, float spread) const
{
    return {static_cast<float>(baseDelays[0]) + delay,
            ((spread + 1.0f) * delay) + static_cast<float>(baseDelays[1]),
            (((spread * 3.0f) + 3.0f) * delay) + static_cast<float>(baseDelays[2]),
            (((spread * 5.0f) + 3.0f) * delay) + static_cast<float>(baseDelays[3]),
            (((spread * 7.0f) + 3.0f) * delay) + static_cast<float>(baseDelays[4]),
            (((spread * 11.0f) + 3.0f) * delay) + static_cast<float>(baseDelays[5]),
            (((spread * 13.0f) + 3.0f) * delay) + static_cast<float>(baseDelays[6])};
}

// The lengths follow the readings at every sample; equal readings give equal lengths.
void SVerb::setLengths(float delay, float spread)
{
    if (sameReading(delay, lengthsDelay) && sameReading(spread, lengthsSpread))
        return;

    lengthsDelay = delay;
    lengthsSpread = spread;
    const auto lengths = lengthsFor(delay, spread);
    const auto lines = allLines();

    for (size_t i = 0; i < lines.size(); ++i)
        lines[i]->setDelay(lengths[i]);
}

float SVerb::processSample(int channel, float input)
{
    const float diffused =
        runSection(allpass3, channel, runSection(allpass2, channel, runSection(allpass1, channel, input)));

    float taps = 0.0f;

    for (auto* line : {&tap1, &tap2, &tap3, &tap4})
    {
        const float tapped = line->popSample(channel);
        line->pushSample(channel, diffused);
        taps += (tapped * sectionGain) + diffused;
    }

    return 0.25f * taps;
}
