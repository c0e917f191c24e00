#include "TailLength.h"

#include <cmath>

// The ring has three parts, added up, each at its longest:
//
// - The reverb's network. Each recursive section feeds back its line with a gain of 0.7, so its
//   ring falls 20 log10(1 / 0.7) = 3.1 dB per trip round its line; the slowest is the third
//   section at its longest, 15037 samples (delay 2500, feedback 1), and the last tap adds up to
//   42251 samples more. Measured, the ring of a unit impulse stays about 10 dB under
//   0.7^((samples - 42251) / 15037). In samples, so the same at every rate.
// - The filters. A state-variable filter at cutoff f and resonance Q rings with a time constant
//   of Q / (pi f): the longest, 0.4 s, at 20 Hz and Q 25, with both filters there in series, so
//   the ring falls as t e^(-t / tau). In seconds.
// - The note envelopes, which may still be moving the cutoffs for up to 3 s of their own clock
//   of 44100 steps per second after the last note, whatever the rate.
//
// How far the ring has to fall is set by the distortion, which can raise a quiet ending against
// a peak it compresses. The steepest curve is the soft-to-hard clip at drive 99:
// (k + 1) x / (k |x| + 1) with k = 2 * 0.99 / (1 - 0.99) = 198 has a slope of 199 at zero but
// never passes (k + 1) / k. With the drive before it and the trim of 1 / sqrt(99) after it, a
// quiet signal comes out 99 * 199 / sqrt(99) = 1980 times louder, while a loud one peaks at
// 1.005 / sqrt(99) = 0.101 or more. An impulse at full scale, raised by the input gain's +24 dB
// (15.85 times), therefore leaves the ring of a unit impulse heard 1980 * 15.85 / 0.101, about
// 110 dB, above where a linear chain would put it: the ring of a unit impulse has to fall
// 90 + 110 = 200 dB below full scale.
// Whichever order the units run in, that fall, taken by the network and by the filters one
// after the other, covers it.
namespace
{
constexpr double audibleRangeDb = 90.0;
constexpr double sectionGain = 0.7;
constexpr double longestSection = 15037.0;
constexpr double longestTap = 42251.0;
constexpr double lowestCutoff = 20.0;
constexpr double highestResonance = 25.0;
constexpr double envelopeSteps = 3.0 * 44100.0;
constexpr double highestDrive = 99.0;
constexpr double inputHeadroomDb = 24.0;
constexpr double pi = 3.14159265358979323846;

double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}

double distortionLiftDb()
{
    const double a = highestDrive / 100.0;
    const double k = (a + a) / (1.0 - a);
    const double trim = 1.0 / std::sqrt(highestDrive);
    const double quietGain = highestDrive * (k + 1.0) * trim;
    const double loudestPeak = (k + 1.0) / k * trim;
    return decibels(quietGain / loudestPeak) + inputHeadroomDb;
}

double networkSamples(double fallDb)
{
    return fallDb / decibels(1.0 / sectionGain) * longestSection + longestTap;
}

// Two equal resonators in series fall as x e^(1 - x) from their peak at x = t / tau = 1; the
// fall reaches fallDb where x - ln x - 1 = fallDb ln(10) / 20.
double filterSeconds(double fallDb)
{
    const double timeConstant = highestResonance / (pi * lowestCutoff);
    const double nepers = fallDb * std::log(10.0) / 20.0;
    double x = nepers + 1.0;

    for (int i = 0; i < 8; ++i)
        x = nepers + 1.0 + std::log(x);

    return x * timeConstant;
}
} // namespace

double TailLength::seconds(double sampleRate)
{
    const double fallDb = audibleRangeDb + distortionLiftDb();
    return (networkSamples(fallDb) + envelopeSteps) / sampleRate + filterSeconds(fallDb);
}
