/*
 * Takes apart and builds component states in the framework's layout, always working from the end
 * of the bytes. split checks the closing text, then checks that the claimed tree size fits, then
 * checks for the zero word before the tree; only then does it copy the chunk, the trailer and the
 * parsed tree. The builders append the same layout to a chunk, one with only a claimed size.
 */
#include "ComponentState.h"

#include <cstring>

namespace componentState
{
namespace
{
// Length of trailerMagic without its terminator.
constexpr std::size_t magicSize = 15;

std::uint64_t readUint64(const char* bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof(value));
    return juce::ByteOrder::swapIfBigEndian(value);
}

void appendUint64(juce::MemoryBlock& block, std::uint64_t value)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian(value);
    block.append(&littleEndian, sizeof(littleEndian));
}
} // namespace

std::optional<Parts> split(const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const char*>(state.getData());
    const auto size = state.getSize();

    // At least the closing text and two 64-bit words, so every read below stays inside the block.
    if (size < magicSize + 16 || std::memcmp(bytes + size - magicSize, trailerMagic, magicSize) != 0)
        return std::nullopt;

    const auto privateSize = readUint64(bytes + size - magicSize - 8);

    // The tree must fit before the size word; a 100-byte state leaves 69 bytes, so a claim of 70
    // is refused.
    if (privateSize > size - magicSize - 16)
        return std::nullopt;

    const auto privateStart = size - magicSize - 8 - privateSize;
    const auto chunkSize = privateStart - 8;

    if (readUint64(bytes + chunkSize) != 0)
        return std::nullopt;

    Parts parts;
    parts.chunk.append(bytes, chunkSize);
    // The trailer starts at the zero word and runs to the end.
    parts.trailer.append(bytes + chunkSize, size - chunkSize);
    parts.privateData = juce::ValueTree::readFromData(bytes + privateStart, privateSize);
    return parts;
}

juce::MemoryBlock withTrailerClaiming(const juce::MemoryBlock& chunk, std::uint64_t claimedSize)
{
    auto state = chunk;
    appendUint64(state, 0);
    appendUint64(state, claimedSize);
    state.append(trailerMagic, magicSize);
    return state;
}

juce::MemoryBlock withTrailerHolding(const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData)
{
    auto state = chunk;
    appendUint64(state, 0);
    state.append(privateData.getData(), privateData.getSize());
    appendUint64(state, privateData.getSize());
    state.append(trailerMagic, magicSize);
    return state;
}
} // namespace componentState
