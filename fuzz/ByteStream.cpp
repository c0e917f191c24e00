/*
 * Holds a copy of its bytes and moves one cursor for reads, writes and seeks. A write past the end
 * grows the content, and a seek may land anywhere from 0 to the size inclusive. queryInterface
 * answers only FUnknown and IBStream.
 */
#include "ByteStream.h"

#include <algorithm>

using namespace Steinberg;

ByteStream::ByteStream(const std::uint8_t* data, std::size_t size)
    : content(data, data + size)
{
}

tresult PLUGIN_API ByteStream::queryInterface(const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IBStream_iid))
    {
        addRef();
        *object = this;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ByteStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Negative requests read nothing, and a short read still returns kResultOk. For example, with
    // 10 bytes and the cursor at 8, a request for 4 copies 2.
    const auto count = std::min((std::size_t) std::max(numBytes, 0), content.size() - cursor);
    std::copy_n(content.begin() + (std::ptrdiff_t) cursor, count, static_cast<std::uint8_t*>(buffer));
    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    return kResultOk;
}

tresult PLUGIN_API ByteStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const auto count = (std::size_t) std::max(numBytes, 0);
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // The content only grows when a write runs past its end. With 10 bytes and the cursor at 4, a
    // 3-byte write overwrites in place and the size stays 10.
    content.resize(std::max(content.size(), cursor + count));
    std::copy_n(bytes, count, content.begin() + (std::ptrdiff_t) cursor);
    cursor += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = (int32) count;

    return kResultOk;
}

tresult PLUGIN_API ByteStream::seek(int64 position, int32 mode, int64* result)
{
    // Any mode other than current or end counts from the start.
    const auto base = mode == kIBSeekCur ? (int64) cursor : mode == kIBSeekEnd ? (int64) content.size() : 0;
    const auto target = base + position;

    // The end itself is allowed, but seeking beyond it is refused rather than extending the
    // content.
    if (target < 0 || target > (int64) content.size())
        return kInvalidArgument;

    cursor = (std::size_t) target;
    return tell(result);
}

tresult PLUGIN_API ByteStream::tell(int64* position)
{
    if (position != nullptr)
        *position = (int64) cursor;

    return kResultOk;
}
