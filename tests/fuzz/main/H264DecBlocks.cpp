// Linked into the h264dec fuzz program only (never the program or its tests).
//
// The decoder library allocates a block of about 170 KB for every picture
// parameter set it parses, and its picture pools allocate whole planes. Under
// the address sanitizer a block that large lies outside its size classes: each
// one is mapped fresh, faulted in page by page and unmapped when freed, which
// cost the fuzzer most of its time (an input carries parameter sets of its own).
// So this program defines the library's allocation entry points, which the
// library reaches through its symbol table, and keeps freed large blocks for
// reuse by an allocation of the same size: their pages stay mapped.
//
// Every block is still an ordinary sanitizer allocation of exactly the asked
// size, so whichever side frees it (these functions, or the library's own code
// that calls free directly) the pair matches, and overflows and leaks are
// caught as before. A block waiting here for reuse is poisoned: a use after it
// was given back is reported until it is handed out again, and a second give-back
// is reported as a double free. Small blocks go straight to the sanitizer's
// allocator, and so does every allocation of our own code: the decoder wrapper
// calls none of these functions (its input buffer comes from av_buffer_alloc,
// which is left to the library).
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/mem.h>
}

namespace {

// Blocks above this are kept: from about 126 KB the sanitizer maps each block
// on its own (past its largest size class, with the block's guard zones).
constexpr std::size_t kLarge = 128 * 1024 - 4096;
// The library's alignment for every block.
constexpr std::size_t kAlign = 64;
// At most this many blocks, and this many bytes, wait for reuse.
constexpr std::size_t kKeepBlocks = 32;
constexpr std::size_t kKeepBytes = 16u << 20;

// A plain mutex: the standard library's inline lock functions would bring in
// copies instrumented for coverage from the other files of the program.
class Locked {
public:
    explicit Locked(pthread_mutex_t* m) : m_m(m) { pthread_mutex_lock(m_m); }
    ~Locked() { pthread_mutex_unlock(m_m); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pthread_mutex_t* m_m;
};

class LargeBlocks {
public:
    void* Take(std::size_t size)
    {
        Locked lock(&m_lock);
        // The block that waited longest: a late use of the others is still
        // reported for a while.
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_blocks[i].size != size)
                continue;
            void* p = m_blocks[i].p;
            Remove(i);
            ASAN_UNPOISON_MEMORY_REGION(p, size);
            return p;
        }
        void* p = nullptr;
        return posix_memalign(&p, kAlign, size) == 0 ? p : nullptr;
    }

    // True when the block is kept; otherwise the caller frees it.
    bool Keep(void* p, std::size_t size)
    {
        if (reinterpret_cast<std::uintptr_t>(p) % kAlign != 0) // from realloc: not aligned for reuse
            return false;
        Locked lock(&m_lock);
        for (std::size_t i = 0; i < m_count; ++i) {
            if (m_blocks[i].p != p)
                continue;
            // Given back twice: freed here and once more by the caller, so the
            // sanitizer reports the double free.
            Remove(i);
            ASAN_UNPOISON_MEMORY_REGION(p, size);
            std::free(p);
            return false;
        }
        while (m_count > 0 && (m_count == kKeepBlocks || m_bytes + size > kKeepBytes)) {
            // The oldest waiting block makes room.
            void* old = m_blocks[0].p;
            const std::size_t oldSize = m_blocks[0].size;
            Remove(0);
            ASAN_UNPOISON_MEMORY_REGION(old, oldSize);
            std::free(old);
        }
        if (m_bytes + size > kKeepBytes)
            return false;
        ASAN_POISON_MEMORY_REGION(p, size);
        m_blocks[m_count++] = Block{p, size};
        m_bytes += size;
        return true;
    }

private:
    struct Block {
        void* p;
        std::size_t size;
    };
    void Remove(std::size_t i)
    {
        m_bytes -= m_blocks[i].size;
        std::memmove(m_blocks + i, m_blocks + i + 1, (m_count - i - 1) * sizeof(Block));
        --m_count;
    }

    pthread_mutex_t m_lock = PTHREAD_MUTEX_INITIALIZER;
    Block m_blocks[kKeepBlocks] = {};
    std::size_t m_count = 0;
    std::size_t m_bytes = 0;
};

LargeBlocks& Blocks()
{
    // Never torn down: the library may free blocks while the program ends.
    static LargeBlocks* blocks = new LargeBlocks;
    return *blocks;
}

void* Allocate(std::size_t size)
{
    if (size > std::size_t(INT_MAX)) // the library's own limit
        return nullptr;
    if (size > kLarge)
        return Blocks().Take(size);
    void* p = nullptr;
    // A zero size still gives a block, as the library's allocator does.
    return posix_memalign(&p, kAlign, size ? size : 1) == 0 ? p : nullptr;
}

void Release(void* p)
{
    if (!p)
        return;
    if (__sanitizer_get_ownership(p)) {
        const std::size_t size = __sanitizer_get_allocated_size(p);
        if (size > kLarge && Blocks().Keep(p, size))
            return;
    }
    std::free(p);
}

void ReleaseBufferData(void*, std::uint8_t* data)
{
    Release(data);
}

AVBufferRef* BufferOf(std::uint8_t* data, std::size_t size)
{
    if (!data)
        return nullptr;
    AVBufferRef* ref = av_buffer_create(data, size, ReleaseBufferData, nullptr, 0);
    if (!ref)
        Release(data);
    return ref;
}

bool Product(std::size_t count, std::size_t size, std::size_t* out)
{
    return !__builtin_mul_overflow(count, size, out);
}

} // namespace

extern "C" {

void* av_malloc(std::size_t size)
{
    return Allocate(size);
}

void* av_mallocz(std::size_t size)
{
    void* p = Allocate(size);
    if (p)
        std::memset(p, 0, size);
    return p;
}

void* av_malloc_array(std::size_t count, std::size_t size)
{
    std::size_t bytes;
    return Product(count, size, &bytes) ? av_malloc(bytes) : nullptr;
}

void* av_calloc(std::size_t count, std::size_t size)
{
    std::size_t bytes;
    return Product(count, size, &bytes) ? av_mallocz(bytes) : nullptr;
}

void av_free(void* p)
{
    Release(p);
}

void av_freep(void* arg)
{
    void* p;
    std::memcpy(&p, arg, sizeof p);
    std::memset(arg, 0, sizeof p);
    Release(p);
}

AVBufferRef* av_buffer_allocz(std::size_t size)
{
    return BufferOf(static_cast<std::uint8_t*>(av_mallocz(size)), size);
}

// The sanitizer's default, unless ASAN_OPTIONS says otherwise: memory freed
// through its quarantine stays mapped instead of being handed back to the
// system every few seconds and faulted in again (each hand-back also flushes
// every processor's address cache).
const char* __asan_default_options()
{
    return "allocator_release_to_os_interval_ms=-1";
}

} // extern "C"
