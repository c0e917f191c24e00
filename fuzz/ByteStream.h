#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <atomic>
#include <cstdint>
#include <vector>

// A host's stream over bytes in memory, for handing a component a state and taking one from it.
// It lives on its caller's stack: references only keep count.
class ByteStream : public Steinberg::IBStream
{
public:
    ByteStream() = default;
    ByteStream(const std::uint8_t* data, std::size_t size);

    const std::vector<std::uint8_t>& bytes() const { return content; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 position, Steinberg::int32 mode,
                                       Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* position) override;

private:
    std::vector<std::uint8_t> content;
    std::size_t cursor = 0;
    std::atomic<Steinberg::uint32> references{1};
};
