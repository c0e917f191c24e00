#pragma once

#include <cstddef>
#include <functional>

// Runs a call on a new thread with a stack of the given size and waits for it. Hosts load state on
// threads of their own, whose stacks are often a fraction of the main thread's: a recursion that
// the data controls overflows there long before it would on the main thread.
//
// libFuzzer counts how deep an input drives the stack as coverage, but only on its own thread; the
// depth the call reached is handed back to it, so that an input that nests deeper than any before
// is kept and grown further.
class SmallStackThread
{
public:
    static void run(std::size_t stackBytes, const std::function<void()>& call);
};
