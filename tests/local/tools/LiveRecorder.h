#pragma once
// Records a recorder's live stream (the emulator's, on loopback) into a
// download set, as a backup of those minutes would have written it: the
// program's own connection receives the frames, the program's own backup
// writer stores them. Each frame gets a record header with a check value of
// the chosen kind: the 16-bit frame sum (kind 3) or, for kind 2, the frame's
// video marked with the watermark by the watermark tests' embedder. The live
// stream's audio is not recorded.
#include "support/DownloadSetGen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace localtools {

struct RecordOptions {
    std::string host = "127.0.0.1";
    int port = 2000;
    std::string user = "admin";
    std::string password = "admin";
    int frames = 120;          // frames to record, all channels together
    std::string location;      // the save location: sets go into location/Download/
    std::string baseName = "live";
    int check = 3;             // 0 none, 2 watermark, 3 frame sum
    int segmentSeconds = 0;    // above 0: a new segment every that many seconds
    std::uint8_t kind = 1;     // recording kind of every frame
    int tamperFrame = -1;      // this frame's video is changed after its check was made
    std::uint64_t setSizeLimit = 0; // 0: the writer's own limit
    int timeoutMs = 30000;     // for the connection and the frames
};

struct RecordResult {
    bool ok = false;
    std::string error;
    int frames = 0;
    std::uint32_t firstTime = 0, lastTime = 0;
    std::vector<dlgen::SetFiles> sets;
    // Channel and time of the tampered frame.
    int tamperedChannel = -1;
    std::uint32_t tamperedTime = 0;
};

RecordResult RecordLiveToSet(const RecordOptions& options);

} // namespace localtools
