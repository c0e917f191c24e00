/*
 * Checks that the processor's reported tail covers the longest-ringing settings at three sample
 * rates, and exceeds the longest of them by less than a factor of two. For each case, ringLength
 * builds a fresh prepared processor and applies the case's settings. It then feeds a one-sample
 * full-scale impulse into both channels, with a note when the case asks for one, and processes
 * 4096-sample blocks. Finally it trims from the end every left-channel sample more than 90 dB
 * below the peak. A second test compares the tail reported before any prepare with one prepared at
 * 44100 Hz.
 */
#include "PreparedProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// One measured case: a label for failure messages, parameter values applied by ID in list order,
// and whether a note-on goes with the impulse.
struct Ringing
{
    const char* name;
    Settings settings;
    bool withNote;
};

// Base settings of every case; the other cases extend them through with().
const Settings longestLinesIntoTheClip{
    {"delay", 2500.0f}, {"feedback", 1.0f}, {"distType", 2.0f}, {"distortion", 99.0f}, {"inputGain", 24.0f}};

// Takes the base by value, so appending leaves the shared list unchanged for the other cases.
Settings with(Settings settings, const Settings& more)
{
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// The settings that were measured to ring longest: the network at its longest lengths with the
// steepest curve after it at the highest drive and input gain, and the filters at their most
// resonant at 20 Hz, placed first, or last and swept there by the envelopes over 3 s.
const std::vector<Ringing> longestRinging{
    {"longest lines into the clip", longestLinesIntoTheClip, false},
    {"resonant filters first",
     with(longestLinesIntoTheClip, {{"lowPass", 20.0f},
                                    {"highPass", 20.0f},
                                    {"lowPassQ", 25.0f},
                                    {"highPassQ", 25.0f},
                                    {"filterOrder", 1.0f}}),
     false},
    {"filters last, swept down by a note",
     with(longestLinesIntoTheClip, {{"lowPass", 20000.0f},
                                    {"lpfEnv", -20000.0f},
                                    {"highPass", 20000.0f},
                                    {"hpfEnv", -20000.0f},
                                    {"lowPassQ", 25.0f},
                                    {"highPassQ", 25.0f},
                                    {"lpfEnvAttack", 3.0f},
                                    {"hpfEnvAttack", 3.0f}}),
     true},
};

// Samples from a full-scale impulse until the output stays 90 dB below its peak, measured over
// the given length.
long ringLength(double rate, long length, const Ringing& ringing)
{
    constexpr int blockSize = 4096;
    // A new processor per call, so nothing rings over from an earlier case or rate.
    PreparedProcessor p(rate, blockSize);
    for (const auto& [id, value] : ringing.settings)
        p.set(id, value);

    std::vector<float> output;
    juce::AudioBuffer<float> block(2, blockSize);

    // Whole blocks only, so the output is length rounded up to a multiple of 4096; for example,
    // 10000 gives three blocks and 12288 samples.
    for (long start = 0; start < length; start += blockSize)
    {
        // Clearing every block leaves the impulse at sample 0 of the first block as the only
        // input.
        block.clear();
        juce::MidiBuffer midi;
        if (start == 0)
        {
            block.setSample(0, 0, 1.0f);
            block.setSample(1, 0, 1.0f);
            if (ringing.withNote)
                midi = noteOn();
        }
        p.process(block, midi);
        // Only the left channel is measured.
        output.insert(output.end(), block.getReadPointer(0), block.getReadPointer(0) + blockSize);
    }

    float peak = 0.0f;
    for (const auto sample : output)
        peak = std::max(peak, std::abs(sample));

    // 10^(-90/20) is about 3.16e-5, so a peak of 1.0 gives a threshold near 0.0000316.
    const auto threshold = peak * std::pow(10.0f, -90.0f / 20.0f);
    auto last = (long) output.size();
    // Walks back over quiet samples; the result counts up to and including the last loud one. An
    // all-silent output gives 0, since the threshold is then 0.
    while (last > 0 && std::abs(output[(size_t) last - 1]) <= threshold)
        --last;
    return last;
}
} // namespace

TEST(ProcessorTail, CoversTheLongestRingsAndLessThanTwiceOver)
{
    for (const double rate : {8000.0, 48000.0, 192000.0})
    {
        PreparedProcessor probe(rate);
        // The reported tail converted to samples at this rate.
        const double tail = probe.processor.getTailLengthSeconds() * rate;
        long longest = 0;

        for (const auto& ringing : longestRinging)
        {
            // Measures half a second past the tail, so any ring longer than the tail shows up
            // beyond it; for example, at 8000 Hz this adds 4000 samples.
            const auto ring = ringLength(rate, (long) tail + (long) rate / 2, ringing);
            EXPECT_LE((double) ring, tail) << ringing.name << " at " << rate << " Hz";
            longest = std::max(longest, ring);
        }

        // The tail must stay under twice the longest measured ring.
        EXPECT_LT(tail, 2.0 * (double) longest) << rate << " Hz";
    }
}

TEST(ProcessorTail, BeforeTheFirstPrepareItIsTheTailAt44100Hz)
{
    // Keeps JUCE initialised while the processor below is constructed directly.
    const juce::ScopedJuceInitialiser_GUI gui;
    SorvandelAudioProcessor fresh;
    PreparedProcessor prepared(44100.0);
    EXPECT_EQ(fresh.getTailLengthSeconds(), prepared.processor.getTailLengthSeconds());
}
