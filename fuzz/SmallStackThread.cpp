#include "SmallStackThread.h"

#include <pthread.h>

#include <cstdint>
#include <cstdlib>

// The lowest stack address that an instrumented function has reached on this thread; libFuzzer
// resets it before each input and reads it after.
extern "C" __attribute__((tls_model("initial-exec"))) thread_local std::uintptr_t __sancov_lowest_stack;

namespace
{
struct Job
{
    const std::function<void()>& call;
    std::uintptr_t depth = 0;
};

std::uintptr_t stackPointer()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

void* runJob(void* argument)
{
    auto& job = *static_cast<Job*>(argument);
    const auto top = stackPointer();
    __sancov_lowest_stack = top;
    job.call();
    job.depth = top - __sancov_lowest_stack;
    return nullptr;
}
} // namespace

void SmallStackThread::run(std::size_t stackBytes, const std::function<void()>& call)
{
    Job job{call};
    pthread_attr_t attributes;
    pthread_t thread;

    if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, stackBytes) != 0 ||
        pthread_create(&thread, &attributes, runJob, &job) != 0 || pthread_join(thread, nullptr) != 0)
        std::abort();

    pthread_attr_destroy(&attributes);

    // As if the call had run here.
    const auto lowest = stackPointer() - job.depth;

    if (lowest < __sancov_lowest_stack)
        __sancov_lowest_stack = lowest;
}
