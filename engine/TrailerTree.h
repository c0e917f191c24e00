#pragma once

#include <cstddef>
#include <cstdint>

// The framework's private tree after a component state's chunk, checked before the framework's
// own reader sees it: that reader recurses once per level of children and sizes what it
// allocates by counts in the data.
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
