// kelm-make-download: records a recorder's live stream (the emulator's) into
// a download set, for trying local playback and its tamper check by hand.
//   kelm-make-download --port 2000 --out DIR [--frames N] [--check 2|3|0] ...
// The set lands in DIR/Download/, where the program looks for it when DIR is
// its save location.
#include "LiveRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Printed to stdout both for --help and after a bad command line.
void Usage()
{
    std::printf(
        "usage: kelm-make-download --out DIR [options]\n"
        "  --out DIR         save location: the set goes into DIR/Download/\n"
        "  --host ADDR       recorder address (default 127.0.0.1)\n"
        "  --port N          recorder port (default 2000)\n"
        "  --user NAME       login user (default admin)\n"
        "  --password PASS   login password (default admin)\n"
        "  --name NAME       base name of the set (default live)\n"
        "  --frames N        frames to record, all channels together (default 120)\n"
        "  --check K         check kind of every frame: 3 frame sum (default), 2 watermark, 0 none\n"
        "  --segment-seconds N  a new segment every N seconds (default: one segment)\n"
        "  --kind K          recording kind of every frame (default 1)\n"
        "  --tamper N        change frame N's video after its check was made\n"
        "  --set-limit BYTES close a set and go on in the next past this size\n");
}

} // namespace

int main(int argc, char** argv)
{
    localtools::RecordOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument as this option's value; when the option is last, as in a
        // trailing "--out", the program exits with 2.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Numeric values go through atoi, so non-numeric text becomes 0: "--frames abc" gives 0
        // frames and is rejected below.
        if (a == "--out") o.location = next();
        else if (a == "--host") o.host = next();
        else if (a == "--port") o.port = std::atoi(next());
        else if (a == "--user") o.user = next();
        else if (a == "--password") o.password = next();
        else if (a == "--name") o.baseName = next();
        else if (a == "--frames") o.frames = std::atoi(next());
        else if (a == "--check") o.check = std::atoi(next());
        else if (a == "--segment-seconds") o.segmentSeconds = std::atoi(next());
        else if (a == "--kind") o.kind = static_cast<std::uint8_t>(std::atoi(next()));
        else if (a == "--tamper") o.tamperFrame = std::atoi(next());
        else if (a == "--set-limit") o.setSizeLimit = std::strtoull(next(), nullptr, 10);
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    // A save location is required and the frame count must be positive.
    if (o.location.empty() || o.frames <= 0) {
        Usage();
        return 2;
    }
    const localtools::RecordResult r = localtools::RecordLiveToSet(o);
    // Exit codes: 0 on success, 1 when recording or writing failed, 2 for a bad command line.
    if (!r.ok) {
        std::fprintf(stderr, "kelm-make-download: %s\n", r.error.c_str());
        return 1;
    }
    std::printf("%d frames from %u to %u\n", r.frames, r.firstTime, r.lastTime);
    // One line per written set, giving its idx path.
    for (const auto& s : r.sets)
        std::printf("%s\n", s.idx.c_str());
    if (r.tamperedChannel >= 0)
        std::printf("changed: channel %d at %u\n", r.tamperedChannel + 1, r.tamperedTime);
    return 0;
}
