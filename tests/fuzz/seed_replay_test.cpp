// Every committed seed of every fuzz target, replayed as an ordinary test: the
// inputs that once broke a reader (and the real inputs the fuzzers start from)
// must go through without a crash, a sanitizer report or a broken rule.
#include "FuzzTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <ostream>
#include <utility>

namespace fuzz {
// Names the target in the test list instead of its bytes.
void PrintTo(const Target& target, std::ostream* os)
{
    *os << target.name;
}
} // namespace fuzz

namespace {

namespace fs = std::filesystem;

fs::path SeedRoot()
{
    return fs::path(KELM_FUZZ_SEED_DIR);
}

std::vector<fs::path> SeedsOf(const char* target)
{
    std::vector<fs::path> seeds;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(SeedRoot() / target, ec))
        if (entry.is_regular_file())
            seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

class SeedReplay : public ::testing::TestWithParam<fuzz::Target> {
protected:
    void SetUp() override
    {
        fuzz::SetFailureHandler([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_failures.push_back(text);
        });
    }
    void TearDown() override { fuzz::SetFailureHandler(nullptr); }

    std::vector<std::string> TakeFailures()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_failures, {});
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_failures;
};

TEST_P(SeedReplay, EverySeedPasses)
{
    const fuzz::Target target = GetParam();
    const std::vector<fs::path> seeds = SeedsOf(target.name);
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << (SeedRoot() / target.name);
    for (const fs::path& seed : seeds) {
        const std::vector<std::uint8_t> bytes = fuzz::ReadFile(seed);
        target.run(bytes.data(), bytes.size());
        for (const std::string& failure : TakeFailures())
            ADD_FAILURE() << seed.filename() << ": " << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, SeedReplay, ::testing::ValuesIn(fuzz::Targets()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) { return std::string(info.param.name); });

} // namespace
