/*
 * Collects written characters into a line and hands each line to the target buffer once its
 * newline arrives. overflow feeds single characters through xsputn, and sync flushes an unfinished
 * line. A line that starts with the framework's assertion text is flushed and then ends the
 * process.
 */
#include "AssertionStop.h"

#include <cstdlib>

int AssertionStop::overflow(int c)
{
    if (c != traits_type::eof())
    {
        const char character = traits_type::to_char_type(c);
        xsputn(&character, 1);
    }

    return traits_type::not_eof(c);
}

std::streamsize AssertionStop::xsputn(const char* text, std::streamsize count)
{
    const std::lock_guard<std::recursive_mutex> held(lock);

    for (std::streamsize i = 0; i < count; ++i)
    {
        line.push_back(text[i]);

        if (text[i] == '\n')
            passOn();
    }

    return count;
}

int AssertionStop::sync()
{
    const std::lock_guard<std::recursive_mutex> held(lock);
    passOn();
    return target.pubsync();
}

void AssertionStop::passOn()
{
    target.sputn(line.data(), (std::streamsize) line.size());

    // The search starts at position 0, so this matches only a line that begins with the text.
    if (line.rfind("JUCE Assertion failure", 0) == 0)
    {
        target.sputc('\n');
        // The report is flushed first so that it reaches the target before abort ends the process.
        target.pubsync();
        std::abort();
    }

    line.clear();
}
