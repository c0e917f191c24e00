// Feeds arbitrary bytes to the built bundle's audio component as a whole VST3 component state,
// the plug-in's chunk and the framework's private trailer after it, as a host restoring a damaged
// or foreign project would, and on a loading thread with a small stack. Aborts on anything a host
// could not live with. What the plug-in makes of a chunk, the state fuzzer checks; this one is
// after what the client does before the plug-in sees it, and keeps each input quick.
//
// The component is created once, and every input meets it holding its first state: after an input
// that changed anything, it is given that state again and must then save exactly that.
#include "AssertionStop.h"
#include "BundleModule.h"
#include "ByteStream.h"
#include "SmallStackThread.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

using namespace Steinberg;

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace
{
// As in the state fuzzer, where loading any state the plug-in takes reaches under 12 kB into it: a
// nest of 13 levels in the chunk overflows it, and so do 42 levels of children in the trailer's
// tree, about 210 bytes, whose reading takes about 0.55 kB of stack for each.
constexpr std::size_t loadingStackBytes = 32 * 1024;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

Vst::IComponent* createComponent(IPluginFactory& factory)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info;
        void* object = nullptr;

        if (factory.getClassInfo(i, &info) == kResultOk &&
            std::strcmp(info.category, kVstAudioEffectClass) == 0 &&
            factory.createInstance(info.cid, Vst::IComponent_iid, &object) == kResultOk)
            return static_cast<Vst::IComponent*>(object);
    }

    return nullptr;
}

void load(Vst::IComponent& component, const std::vector<std::uint8_t>& state)
{
    ByteStream stream(state.data(), state.size());
    component.setState(&stream);
}

std::vector<std::uint8_t> saved(Vst::IComponent& component)
{
    ByteStream stream;
    require(component.getState(&stream) == kResultOk);
    return stream.bytes();
}

struct Session
{
    Session()
    {
        require(module.isLoaded());
        auto* factory = module.createFactory();
        require(factory != nullptr);
        component = createComponent(*factory);
        factory->release();
        require(component != nullptr && component->initialize(nullptr) == kResultOk);
        firstState = saved(*component);
    }

    void check(const std::vector<std::uint8_t>& state)
    {
        load(*component, state);

        if (saved(*component) == firstState)
            return;

        load(*component, firstState);
        require(saved(*component) == firstState);
    }

    BundleModule module{SORVANDEL_BUNDLE_LIBRARY};
    Vst::IComponent* component = nullptr;
    std::vector<std::uint8_t> firstState;
};

Session* session = nullptr;

// The framework's trailer ends with its tree's size and the marker, and its tree starts with the
// marker's text as its type. A mutation of the whole state seldom lands in the tree, and one that
// changes the tree's length almost never rewrites the size to match, so that the client reads the
// tree from the wrong place; half the time, only the tree is mutated and its size rewritten.
// Nesting would take whole levels written in one mutation, so a quarter of those mutations nest
// the tree up to eight levels deeper instead, each a new root of the same type with the tree as
// its only child.
std::size_t mutateTrailerTree(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int levels)
{
    constexpr char marker[] = "JUCEPrivateData";
    constexpr std::size_t tailSize = 8 + sizeof(marker) - 1;

    if (size < tailSize || maxSize < size ||
        std::memcmp(data + size - tailSize + 8, marker, tailSize - 8) != 0)
        return LLVMFuzzerMutate(data, size, maxSize);

    auto* const sizeField = data + size - tailSize;
    const auto* const type = std::search(data, sizeField, marker, marker + sizeof(marker));
    const auto start = (std::size_t)(type - data);

    if (type == sizeField)
        return LLVMFuzzerMutate(data, size, maxSize);

    std::vector<std::uint8_t> tree(data + start, sizeField);

    // The marker's text and its 0, no properties, and a count of one child: one byte long, 1.
    constexpr std::uint8_t root[] = "JUCEPrivateData\0\0\1\1";
    constexpr std::size_t rootSize = sizeof(root) - 1;

    for (unsigned int level = 0; level < levels && start + tree.size() + rootSize + tailSize <= maxSize;
         ++level)
        tree.insert(tree.begin(), root, root + rootSize);

    const auto nestedSize = tree.size();
    tree.resize(maxSize - start - tailSize);
    const auto treeSize = levels > 0 ? (std::uint64_t) nestedSize
                                     : (std::uint64_t) LLVMFuzzerMutate(tree.data(), nestedSize, tree.size());

    std::copy_n(tree.data(), treeSize, data + start);
    auto* const newSizeField = data + start + treeSize;

    for (int k = 0; k < 8; ++k)
        newSizeField[k] = (std::uint8_t)(treeSize >> (8 * k));

    std::memcpy(newSizeField + 8, marker, tailSize - 8);
    return start + treeSize + tailSize;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed);

// The bundle stays loaded until the process ends: libFuzzer leaves through exit(), and unloading
// the module then would run its framework's shutdown after parts of the process are gone.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static auto* const errors = std::cerr.rdbuf();
    static AssertionStop assertionStop(*errors);
    std::cerr.rdbuf(&assertionStop);
    session = new Session;

    // Left up at exit, the framework's singletons assert that nobody shut them down; only the
    // assertions while inputs run count. Handlers run in reverse order of registration, so this
    // one, registered after the bundle's, runs before its statics go.
    std::atexit([] { std::cerr.rdbuf(errors); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> state(data, data + size);
    SmallStackThread::run(loadingStackBytes, [&state] { session->check(state); });
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    return seed % 2 == 0 ? mutateTrailerTree(data, size, maxSize, seed % 8 == 0 ? 1 + (seed >> 3) % 8 : 0)
                         : LLVMFuzzerMutate(data, size, maxSize);
}
