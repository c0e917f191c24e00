#include "TrailerTree.h"

#include "ChunkText.h"

#include <cstring>

namespace
{
// The framework's value markers, after each value's size.
enum Marker : std::uint8_t
{
    int32Value = 1,
    trueValue = 2,
    falseValue = 3,
    doubleValue = 4,
    int64Value = 6,
    arrayValue = 7
};

// The framework writes one property, the bypass flag. A tree with many distinct names costs
// its reader a search of the names already read for each one, so the count is held far below
// where that could be felt, with room for what a later framework may add.
constexpr std::uint32_t maximumProperties = 64;
} // namespace

bool TrailerTree::isSafeToRead(const void* data, std::size_t sizeInBytes)
{
    TrailerTree tree{static_cast<const std::uint8_t*>(data), sizeInBytes};
    return tree.readsAsOneFlatTree();
}

// The framework writes one tree with no children and plain values; the walk follows its reader
// step by step and refuses anything that nests (a child, an array value), any read beyond the
// bytes present, and the counts and sizes that its reader takes as corrupt.
bool TrailerTree::readsAsOneFlatTree()
{
    bool noType = false;

    if (!skipString(noType))
        return false;

    // The reader makes no tree of a nameless one and reads no further.
    if (noType)
        return true;

    std::uint32_t properties = 0;

    if (!readCount(properties) || properties > maximumProperties)
        return false;

    for (std::uint32_t i = 0; i < properties; ++i)
    {
        bool noName = false;

        if (!skipString(noName) || noName || !skipValue())
            return false;
    }

    std::uint32_t children = 0;
    return readCount(children) && children == 0;
}

// A value is its size (a count, 0 for none), a marker, and its bytes: a number as many as its
// type has, anything else the size less the marker, which the reader skips when it does not
// know the marker.
bool TrailerTree::skipValue()
{
    std::uint32_t size = 0;

    if (!readCount(size))
        return false;

    if (size == 0)
        return true;

    if (next == end)
        return false;

    switch (*next++)
    {
        case int32Value:
            return skip(4);
        case doubleValue:
        case int64Value:
            return skip(8);
        case trueValue:
        case falseValue:
            return true;
        case arrayValue:
            return false;
        default:
            return skip(size - 1);
    }
}

// The framework's compressed integer: a byte giving the number of bytes that follow (at most
// four) with the sign in its top bit, then the magnitude, little-endian. A count or a size is
// never negative.
bool TrailerTree::readCount(std::uint32_t& count)
{
    if (next == end)
        return false;

    const auto lead = *next++;
    const auto bytes = (std::size_t)(lead & 0x7f);

    if ((lead & 0x80) != 0 || bytes > 4 || (std::size_t)(end - next) < bytes)
        return false;

    count = 0;

    for (std::size_t k = 0; k < bytes; ++k)
        count |= (std::uint32_t) next[k] << (8 * k);

    next += bytes;
    return true;
}

// A string runs to a 0 byte, which must be there. The strings read here are names, which the
// framework keeps in one pool for the whole bundle and compares by the characters they decode
// to: a name written in longer forms than it needs would be handed out for every later name
// that decodes the same, such as an element's in the next state loaded, whose save would then
// write bytes that no load takes back. Only well-formed UTF-8 is taken.
bool TrailerTree::skipString(bool& isEmpty)
{
    const auto* terminator =
        static_cast<const std::uint8_t*>(std::memchr(next, 0, (std::size_t)(end - next)));

    if (terminator == nullptr ||
        !ChunkText::isWellFormedUtf8({reinterpret_cast<const char*>(next), (std::size_t)(terminator - next)}))
        return false;

    isEmpty = terminator == next;
    next = terminator + 1;
    return true;
}

bool TrailerTree::skip(std::size_t bytes)
{
    if ((std::size_t)(end - next) < bytes)
        return false;

    next += bytes;
    return true;
}
