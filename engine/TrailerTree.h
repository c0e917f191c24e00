#pragma once

#include <cstddef>
#include <cstdint>

// Whether the framework's private tree, which its VST3 client keeps after the processor's chunk in
// a component state, may be handed to the framework's reader. That reader recurses once for each
// level of children and allocates by counts and sizes in the data, so only a tree as flat as the
// one the framework writes, read whole within its bytes, is taken.
class TrailerTree
{
public:
    static bool isSafeToRead(const void* data, std::size_t sizeInBytes);

private:
    TrailerTree(const std::uint8_t* start, std::size_t sizeInBytes)
        : next(start)
        , end(start + sizeInBytes)
    {
    }

    bool readsAsOneFlatTree();
    bool skipValue();
    bool readCount(std::uint32_t& count);
    bool skipString(bool& isEmpty);
    bool skip(std::size_t bytes);

    const std::uint8_t* next;
    const std::uint8_t* end;
};
