/*
 * Keeps the registry of fuzz targets, the failure handler that FUZZ_CHECK reports to, a scratch
 * folder per run and plain file reads and writes for the targets. Register fills a static list
 * during static initialisation, and Targets hands back a copy sorted by name. Fail copies the
 * handler under a lock and calls it outside the lock, or prints and aborts when none is set.
 * ScratchDir makes one temporary base folder on its first call, removes it at exit and caches each
 * target's sub-folder.
 */
#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

std::vector<Target>& Registry()
{
    // A function-local static is built on first use, so Register calls from other files' static
    // initialisers never find it unconstructed.
    static std::vector<Target> targets;
    return targets;
}

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void(const std::string&)>& Handler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}

std::filesystem::path g_scratch;

void RemoveScratch()
{
    std::error_code ec;
    if (!g_scratch.empty())
        std::filesystem::remove_all(g_scratch, ec);
}

} // namespace

bool Register(const char* name, TargetFn run)
{
    Registry().push_back(Target{name, run});
    return true;
}

std::vector<Target> Targets()
{
    std::vector<Target> out = Registry();
    std::sort(out.begin(), out.end(), [](const Target& a, const Target& b) { return std::strcmp(a.name, b.name) < 0; });
    return out;
}

void Fail(const char* file, int line, const char* what)
{
    const std::string text = std::string(file) + ":" + std::to_string(line) + ": rule broken: " + what;
    // The handler is copied under the lock and called after it is released, so a handler that
    // calls Fail or SetFailureHandler does not deadlock on this non-recursive mutex.
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(HandlerLock());
        handler = Handler();
    }
    if (handler) {
        handler(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
}

void SetFailureHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> lock(HandlerLock());
    Handler() = std::move(handler);
}

std::filesystem::path ScratchDir(const char* target)
{
    static std::once_flag once;
    std::call_once(once, [] {
        // In memory where the system has a memory file system: the targets
        // write and read their files at every input.
        const char* tmp = std::getenv("TMPDIR");
        std::error_code shm;
        const std::string base = std::filesystem::is_directory("/dev/shm", shm) ? "/dev/shm"
                                 : tmp && *tmp                                    ? tmp
                                                                                  : "/tmp";
        std::string pattern = base + "/kelm-fuzz-XXXXXX";
        // mkdtemp fills in the XXXXXX in place. When it fails, the fixed name is used, and that
        // folder is made later by create_directories below.
        if (::mkdtemp(pattern.data()) == nullptr)
            pattern = std::filesystem::temp_directory_path() / "kelm-fuzz";
        g_scratch = pattern;
        // The whole tree is removed at exit, and errors are ignored through the error_code.
        std::atexit(RemoveScratch);
    });
    // Made once: a target asks at every input.
    static std::mutex lock;
    static std::map<std::string, std::filesystem::path> made;
    std::lock_guard<std::mutex> guard(lock);
    auto found = made.find(target);
    if (found != made.end())
        return found->second;
    std::filesystem::path dir = g_scratch / target;
    std::error_code ec;
    // Errors are ignored here; a folder that could not be made shows up as WriteFile returning
    // false.
    std::filesystem::create_directories(dir, ec);
    made.emplace(target, dir);
    return dir;
}

namespace {

bool WriteAndClose(int fd, std::size_t offset, const std::uint8_t* data, std::size_t size)
{
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
        // An interrupted write is retried, and a write of zero bytes counts as failure so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            data += n;
            offset += std::size_t(n);
            size -= std::size_t(n);
        }
    }
    // The descriptor is closed even after a failed write.
    return ::close(fd) == 0 && ok;
}

} // namespace

bool WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && WriteAndClose(fd, 0, data, size);
}

bool WriteFileAt(const std::filesystem::path& path, std::size_t offset, const std::uint8_t* data, std::size_t size)
{
    // Without O_CREAT this fails on a missing file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return fd >= 0 && WriteAndClose(fd, offset, data, size);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path, std::size_t offset, std::size_t limit)
{
    std::vector<std::uint8_t> out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    struct stat st {};
    // An offset at or past the end gives an empty result. For a 10-byte file with offset 4 and
    // limit 100, 6 bytes are read.
    if (::fstat(fd, &st) == 0 && std::size_t(st.st_size) > offset) {
        out.resize(std::min(std::size_t(st.st_size) - offset, limit));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // Trims the result to what was actually read when a read fails or the file shrank
        // meanwhile.
        out.resize(got);
    }
    ::close(fd);
    return out;
}

} // namespace fuzz
