/*
 * Checks, through the hosting fixture, what the loaded plug-in reports about itself. It must
 * describe itself as an effect from its maker. It must report zero latency, and a finite tail
 * whose raw sample count agrees with JUCE's value in seconds. It must offer one program list
 * holding a single unnamed program.
 */
#include "HostedPluginTest.h"

using HostedQueries = HostedPluginTest;

TEST_F(HostedQueries, DescribesAnEffectFromTheMaker)
{
    const auto& description = hosted->description();
    EXPECT_EQ(description.name, "Sorvandel");
    EXPECT_EQ(description.manufacturerName, "Hennawick");
    EXPECT_EQ(description.version, "1.0.0");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.pluginFormatName, "VST3");
    EXPECT_EQ(hosted->instance().getName(), "Sorvandel");
}

TEST_F(HostedQueries, ReportsNoLatencyAndAFiniteTailLongerThanTheLongestLinesRing)
{
    EXPECT_EQ(hosted->rawLatencySamples(), 0u);
    EXPECT_EQ(hosted->instance().getLatencySamples(), 0);

    // The longest lines alone ring for about 460,000 samples before they fall 90 dB.
    const auto tail = hosted->rawTailSamples();
    EXPECT_GT(tail, 460000u);
    // The largest 32-bit value counts as an infinite tail.
    EXPECT_LT(tail, 0xFFFFFFFFu) << "an infinite tail";
    // The seconds times the rate must give back the raw count; for example, 480000 samples at
    // 48000 Hz is 10 s.
    EXPECT_DOUBLE_EQ(hosted->instance().getTailLengthSeconds(), tail / hosted->sampleRate());
}

TEST_F(HostedQueries, OffersOneProgramWithAnEmptyName)
{
    const auto programs = hosted->programList();
    ASSERT_TRUE(programs.has_value());
    EXPECT_EQ(programs->name, "Factory Presets");
    ASSERT_EQ(programs->programNames.size(), 1u);
    // The single program's name is empty.
    EXPECT_EQ(programs->programNames[0], "");
}
