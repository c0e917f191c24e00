#pragma once

#include <mutex>
#include <streambuf>
#include <string>

// Passes on what is written to a stream line by line, and aborts at a line that reports one of
// the framework's assertions. The bundle's framework, built to log its assertions, writes them to
// std::cerr; a broken contract is something a Debug build inside a host stops on.
class AssertionStop : public std::streambuf
{
public:
    explicit AssertionStop(std::streambuf& passTo)
        : target(passTo)
    {
    }

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void passOn();

    std::streambuf& target;
    std::string line;
    std::recursive_mutex lock;
};
