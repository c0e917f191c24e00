#pragma once

// How long the plug-in may go on sounding after its input falls silent, as hosts are told.
class TailLength
{
public:
    // Seconds after an impulse until the output stays 90 dB below its peak, for the settings
    // that ring longest at this rate; hosts may read it once, so it covers every setting.
    static double seconds(double sampleRate);
};
