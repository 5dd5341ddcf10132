#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace fuzz {

namespace {

std::vector<Target>& Registry()
{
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
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelm-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            pattern = std::filesystem::temp_directory_path() / "kelm-fuzz";
        g_scratch = pattern;
        std::atexit(RemoveScratch);
    });
    std::filesystem::path dir = g_scratch / target;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

bool WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fuzz
