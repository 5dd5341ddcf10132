#pragma once
// Fuzz targets over the program's readers of outside input: what the recorder
// sends and the files the program reads.
//
// A target is a plain function over a block of bytes, registered by name. The
// libFuzzer programs of a KELM_FUZZ build run one target each; the seed replay
// test of the normal build runs every committed seed (tests/fuzz/<target>/) of
// every target, so a fault a fuzzer once found stays fixed without clang.
//
// Besides crashing and the sanitizers, a target checks the rules its reader
// promises (a record never longer than the bytes it came from, a file written
// back that reads the same). A broken rule goes to FUZZ_CHECK: under the fuzzer
// it aborts, so the input is kept as a crash; in the replay it is a test failure.
// FUZZ_CHECK may be called from any thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

using TargetFn = void (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;
    TargetFn run;
};

// Adds a target (at static initialisation). Returns true.
bool Register(const char* name, TargetFn run);
// Every registered target, in name order.
std::vector<Target> Targets();

// Reports a broken rule. The default handler prints it and aborts.
void Fail(const char* file, int line, const char* what);
// Replaces the handler (the replay test records failures instead of aborting).
void SetFailureHandler(std::function<void(const std::string&)> handler);

// A private folder for targets that read and write files: made on first use,
// removed at exit. Each target uses a sub-folder of its own name.
std::filesystem::path ScratchDir(const char* target);

// Writes bytes to a file, replacing it. False when it cannot be written.
bool WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);
// Writes bytes into an existing file at an offset (a gap before it reads as zeros).
bool WriteFileAt(const std::filesystem::path& path, std::size_t offset, const std::uint8_t* data, std::size_t size);
// Reads a file, or `limit` bytes of it from `offset` (fewer at its end; none
// when it is missing).
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path, std::size_t offset = 0,
                                   std::size_t limit = SIZE_MAX);

// Takes the input apart front to back; past the end every read gives zeros and
// empty blocks, so a target never has to check the length itself.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t Left() const { return m_size - m_pos; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint16_t U16()
    {
        const std::uint16_t hi = Byte();
        return static_cast<std::uint16_t>((hi << 8) | Byte());
    }
    std::uint32_t U32()
    {
        const std::uint32_t hi = U16();
        return (hi << 16) | U16();
    }
    // Up to n bytes (fewer at the end).
    std::vector<std::uint8_t> Bytes(std::size_t n)
    {
        const std::size_t take = n < Left() ? n : Left();
        std::vector<std::uint8_t> out(m_data + m_pos, m_data + m_pos + take);
        m_pos += take;
        return out;
    }
    std::vector<std::uint8_t> Rest() { return Bytes(Left()); }
    std::string Text(std::size_t n)
    {
        const std::vector<std::uint8_t> b = Bytes(n);
        return std::string(b.begin(), b.end());
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace fuzz

#define FUZZ_CHECK(cond)                                                                                    \
    do {                                                                                                    \
        if (!(cond))                                                                                        \
            ::fuzz::Fail(__FILE__, __LINE__, #cond);                                                        \
    } while (0)

// Defines and registers a target: KELM_FUZZ_TARGET(name) { ... body over data, size ... }
#define KELM_FUZZ_TARGET(name)                                                                              \
    static void KelmFuzz_##name(const std::uint8_t* data, std::size_t size);                               \
    [[maybe_unused]] static const bool kKelmFuzzRegistered_##name = ::fuzz::Register(#name, KelmFuzz_##name); \
    static void KelmFuzz_##name(const std::uint8_t* data, std::size_t size)
