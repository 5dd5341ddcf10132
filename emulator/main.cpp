// kelm-recorder-emu: a recorder emulator to try the client without a recorder.
#include "RecorderEmulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void Usage()
{
    std::printf(
        "usage: kelm-recorder-emu [options]\n"
        "  --port N          TCP port (default 2000; 0 picks a free one)\n"
        "  --bind ADDR       address to listen on (default 127.0.0.1)\n"
        "  --channels N      4, 8 or 16 camera channels (default 16)\n"
        "  --user NAME       login user (default admin)\n"
        "  --password PASS   login password (default admin)\n"
        "  --product N       product number in the login reply (default 4)\n"
        "  --version X.Y     product version in the login reply (default 1.2)\n"
        "  --d1              704x480 pictures instead of 352x240\n"
        "  --fps N           frames per second per channel (default 15)\n"
        "  --fragment N      bytes per media fragment (default 8192)\n"
        "  --no-audio        frames without audio\n"
        "  --camera          pictures with a camera's sensor noise (about 1.5 Mbit/s per D1 channel)\n"
        "  --video-loss MASK channels (hex mask) that report video loss\n"
        "  --refuse ID:REASON  refuse every request of message id ID with REASON\n"
        "                    (e.g. 16:1 refuses live view, 112:86 the setup record)\n");
}

} // namespace

int main(int argc, char** argv)
{
    emu::EmulatorConfig config;
    config.port = 2000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--port") config.port = std::atoi(next());
        else if (a == "--bind") config.bindAddress = next();
        else if (a == "--channels") config.channels = std::atoi(next());
        else if (a == "--user") config.user = next();
        else if (a == "--password") config.password = next();
        else if (a == "--product") config.product = static_cast<std::uint8_t>(std::atoi(next()));
        else if (a == "--version") {
            unsigned major = 1, minor = 2;
            if (std::sscanf(next(), "%u.%u", &major, &minor) < 1) {
                std::fprintf(stderr, "bad --version\n");
                return 2;
            }
            config.versionMajor = static_cast<std::uint8_t>(major);
            config.versionMinor = static_cast<std::uint8_t>(minor);
        } else if (a == "--d1") { config.videoWidth = 704; config.videoHeight = 480; }
        else if (a == "--fps") config.fps = std::atoi(next());
        else if (a == "--fragment") config.fragmentSize = std::atoi(next());
        else if (a == "--no-audio") config.audio = false;
        else if (a == "--camera") config.texture = emu::ClipTexture::Camera;
        else if (a == "--video-loss") config.videoLossMask = static_cast<std::uint16_t>(std::strtoul(next(), nullptr, 16));
        else if (a == "--refuse") {
            emu::RefusalRule rule;
            unsigned id = 0, reason = 0;
            if (std::sscanf(next(), "%u:%u", &id, &reason) != 2 || emu::RecorderEmulator::RefusalIdFor(int(id)) == 0) {
                std::fprintf(stderr, "bad --refuse: ID:REASON with ID a request the recorder can refuse\n");
                return 2;
            }
            rule.requestId = int(id);
            rule.reason = reason;
            config.refusals.push_back(rule);
        }
        else if (a == "--help" || a == "-h") { Usage(); return 0; }
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (config.fps < 1 || config.fps > 60) {
        std::fprintf(stderr, "--fps must be 1..60\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    emu::RecorderEmulator emulator(config);
    if (!emulator.Start()) {
        std::fprintf(stderr, "kelm-recorder-emu: cannot listen on %s:%d or encode video\n",
                     config.bindAddress.c_str(), config.port);
        return 1;
    }
    std::printf("kelm-recorder-emu: %d channels on %s:%d\n", config.channels, config.bindAddress.c_str(),
                emulator.Port());
    std::fflush(stdout);
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    emulator.Stop();
    return 0;
}
