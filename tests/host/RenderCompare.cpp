// Renders a bundle through the VST3 interfaces on fixed inputs, with notes and automation, at
// several rates, settings and block sizes, and writes every output sample to a file. Given the
// file another build wrote, it compares every sample case by case: a change meant to leave the
// sound alone is checked against the build before it.
//
//     sorvandel_render_compare <bundle> <output file> [<reference file>]
#include "HostEnvironment.h"
#include "HostedPlugin.h"
#include "PluginParameters.h"
#include "Signals.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace
{
// Longer than the longest line, so every tap has sounded and come round again.
constexpr int renderLength = 65536;
// At 32768, half the render. With blocks of 8192, the block starting at 24576 ends exactly here
// and fails the strict test in render, so automation lands with the block starting at 32768.
constexpr int automationAt = renderLength / 2;

using Values = std::vector<std::pair<const char*, float>>;

// One named case. The values are applied right after loading, and the automated ones only midway
// through the render. Either list may be empty, and then apply does nothing.
struct Settings
{
    const char* name;
    Values values;
    Values automated; // set once, ahead of the block that holds automationAt
};

// Each build writes its cases in run's loop order, and the reference is read back in that same
// order. Adding, removing or reordering settings, rates or block sizes makes an older reference
// file line up against the wrong cases.
const std::vector<Settings> allSettings{
    {"defaults", {}, {}},
    {"longest lines, distortion after", {{"delay", 2500.0f}, {"feedback", 1.0f}}, {}},
    {"longest lines, hard clip before",
     {{"delay", 2500.0f},
      {"feedback", 1.0f},
      {"distType", 2.0f},
      {"distortion", 99.0f},
      {"signalOrder", 1.0f},
      {"inputGain", 6.0f}},
     {}},
    {"filters first with notes, sine fold",
     {{"delay", 1234.0f},
      {"feedback", 0.37f},
      {"distType", 3.0f},
      {"distortion", 40.0f},
      {"filterOrder", 1.0f},
      {"lowPass", 3000.0f},
      {"lpfEnv", 8000.0f},
      {"highPass", 200.0f},
      {"hpfEnv", 1500.0f},
      {"lowPassQ", 8.0f},
      {"highPassQ", 5.0f},
      {"lpfEnvAttack", 0.2f},
      {"lpfEnvRelease", 0.5f},
      {"hpfEnvAttack", 0.05f},
      {"lpfSkew", 0.4f},
      {"dryWet", 0.6f}},
     {}},
    {"reverb first with notes, lengths automated",
     {{"delay", 300.0f},
      {"feedback", 0.5f},
      {"distortion", 12.0f},
      {"lowPass", 15000.0f},
      {"lpfEnv", -12000.0f},
      {"lowPassQ", 25.0f},
      {"highPass", 20.0f},
      {"highPassQ", 25.0f},
      {"hpfEnv", 400.0f},
      {"outputGain", -3.0f}},
     {{"delay", 2100.0f}, {"feedback", 0.83f}, {"distType", 2.0f}}},
};

// Five rates, four block sizes and five settings give 100 cases, each of 2 × 65536 samples.
const std::vector<double> rates{11025.0, 44100.0, 48000.0, 96000.0, 192000.0};
// The last is the longest block a host asks for, processed whole.
const std::vector<int> blockSizes{1, 64, 512, 8192};

// Offsets are sample positions within the whole render, and all are below renderLength. The second
// note falls after automationAt and is on channel 2.
juce::MidiBuffer notes()
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 1000);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 20000);
    midi.addEvent(juce::MidiMessage::noteOn(2, 64, (juce::uint8) 90), 40001);
    midi.addEvent(juce::MidiMessage::noteOff(2, 64), 57000);
    return midi;
}

// Values are given in plain units and converted with PluginParameters::normalised before being
// set, in list order.
void apply(HostedPlugin& plugin, const Values& values)
{
    for (const auto& [id, value] : values)
        plugin.setParameter(id, PluginParameters::normalised(id, value));
}

// Loads a fresh instance for every case, so no plugin state carries from one case to the next. The
// signal is processed in place and holds the output afterwards. On a load failure it prints the
// error and returns false, which run turns into exit code 2.
bool render(const juce::File& bundle, double rate, int blockSize, const Settings& settings,
            juce::AudioBuffer<float>& signal)
{
    juce::String error;
    auto plugin = HostedPlugin::load(bundle, rate, blockSize, error);

    if (plugin == nullptr)
    {
        std::fprintf(stderr, "Could not load %s: %s\n", bundle.getFullPathName().toRawUTF8(),
                     error.toRawUTF8());
        return false;
    }

    apply(*plugin, settings.values);
    signal = signals::noise(2, renderLength, 19, 0.5f);
    // Overwrites the first noise sample in each channel with a full-scale impulse.
    signal.setSample(0, 0, 1.0f);
    signal.setSample(1, 0, 1.0f);

    // Ensures the automated values are applied once, on the first block whose end passes
    // automationAt. For example, with blocks of 1 that is the block starting at 32768, since 32767
    // + 1 is not greater than 32768.
    bool automated = false;
    plugin->processInBlocks(signal, notes(), {},
                            [&](int start, int length)
                            {
                                if (!automated && start + length > automationAt)
                                {
                                    apply(*plugin, settings.automated);
                                    automated = true;
                                }
                            });
    return true;
}

struct Totals
{
    int cases = 0, differingCases = 0;
    long long compared = 0, differing = 0;
};

// Counts the case even with no reference. It then reads the next output.size() floats from the
// reference and compares them bit for bit with memcmp, so 0.0 against -0.0 counts as a difference.
// If the file runs short, the unread floats stay zero.
void compare(const std::vector<float>& output, std::istream* reference, const std::string& label,
             Totals& totals)
{
    ++totals.cases;

    if (reference == nullptr)
        return;

    std::vector<float> expected(output.size());
    reference->read(reinterpret_cast<char*>(expected.data()),
                    (std::streamsize)(expected.size() * sizeof(float)));
    long long differing = 0;

    for (size_t i = 0; i < output.size(); ++i)
        if (std::memcmp(&output[i], &expected[i], sizeof(float)) != 0)
            ++differing;

    totals.compared += (long long) output.size();
    totals.differing += differing;

    if (differing != 0)
    {
        ++totals.differingCases;
        std::printf("%s: %lld of %zu samples differ\n", label.c_str(), differing, output.size());
    }
}

// Writes each case as channel 0's samples followed by channel 1's, in native float bytes. Returns
// 0 when all samples matched or no reference was given, 1 when any sample differs or the reference
// stream has failed, and 2 when a load fails.
int run(const juce::File& bundle, const juce::File& outputFile, const juce::File& referenceFile)
{
    std::ofstream output(outputFile.getFullPathName().toStdString(), std::ios::binary);
    std::unique_ptr<std::ifstream> reference;

    // A default juce::File, which main passes when there is no third argument, means there is no
    // reference.
    if (referenceFile != juce::File())
        reference =
            std::make_unique<std::ifstream>(referenceFile.getFullPathName().toStdString(), std::ios::binary);

    Totals totals;

    for (const auto rate : rates)
        for (const auto blockSize : blockSizes)
            for (const auto& settings : allSettings)
            {
                juce::AudioBuffer<float> signal;

                if (!render(bundle, rate, blockSize, settings, signal))
                    return 2;

                std::vector<float> samples;
                for (int channel = 0; channel < signal.getNumChannels(); ++channel)
                    samples.insert(samples.end(), signal.getReadPointer(channel),
                                   signal.getReadPointer(channel) + signal.getNumSamples());

                output.write(reinterpret_cast<const char*>(samples.data()),
                             (std::streamsize)(samples.size() * sizeof(float)));
                const auto label = std::to_string((int) rate) + " Hz, blocks of " +
                                   std::to_string(blockSize) + ", " + settings.name;
                compare(samples, reference.get(), label, totals);
            }

    // Assumes two channels per case; with 100 cases this prints 13,107,200.
    std::printf("%d cases, %lld samples rendered", totals.cases, (long long) totals.cases * 2 * renderLength);

    if (reference == nullptr)
    {
        std::printf("\n");
        return 0;
    }

    std::printf("; %lld compared, %lld differ, in %d case(s)\n", totals.compared, totals.differing,
                totals.differingCases);
    // good() is false after a short read, so a reference shorter than this run's output fails even
    // if every compared sample matched.
    return totals.differing == 0 && reference->good() ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    // Wrong usage gives exit code 2, the same as a failed load.
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "Usage: %s <path to Sorvandel.vst3> <output file> [<reference file>]\n",
                     argv[0]);
        return 2;
    }

    // The environment lives until main returns, so it spans the whole run.
    HostEnvironment environment;
    // Relative arguments are resolved against the working directory.
    const auto here = juce::File::getCurrentWorkingDirectory();
    return run(here.getChildFile(argv[1]), here.getChildFile(argv[2]),
               argc == 4 ? here.getChildFile(argv[3]) : juce::File());
}
