#pragma once
// The connection's view (MediaConsumer) of the real consumers: the channel
// decoder and the backup file writer. The main window's host creates the
// consumer and wraps it here when the connection asks for one.
#include "net/NetClientHost.h"

#include <memory>

class CChannelDecoder;
class CBackupFileWriter;

// Owns the decoder; StopAndWait ends its thread (stop byte, wait, destroy).
std::shared_ptr<MediaConsumer> MakeChannelDecoderConsumer(std::unique_ptr<CChannelDecoder> decoder);
// Owns the writer; StopAndWait asks it to close its set and waits for its thread.
std::shared_ptr<MediaConsumer> MakeBackupWriterConsumer(std::unique_ptr<CBackupFileWriter> writer);
