// The libFuzzer entry of a fuzz program: each program links exactly one target
// file, and this hands every input to it.
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::TargetFn run = [] {
        const std::vector<fuzz::Target> targets = fuzz::Targets();
        if (targets.size() != 1) {
            std::fprintf(stderr, "a fuzz program links one target, this one has %zu\n", targets.size());
            std::abort();
        }
        return targets.front().run;
    }();
    run(data, size);
    return 0;
}
