// Firmware upload: FW_UPDATE_REQ accepted, FW_DATA chunks taken until the one
// marked last, then FW_DATA_RX_DONE and FW_UPDATE_DONE.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

namespace emu {

void RecorderEmulator::RegisterFirmware()
{
    static const HandlerEntry kTable[] = {
        {kFwUpdateReq, &RecorderEmulator::OnFwUpdate},
        {kFwData, &RecorderEmulator::OnFwData},
    };
    AddHandlers(kTable);
}

bool RecorderEmulator::OnFwUpdate(Session& s, const ReceivedMessage&)
{
    SendTo(s, kFwUpdateAck, nullptr, 0);
    return true;
}

bool RecorderEmulator::OnFwData(Session& s, const ReceivedMessage& m)
{
    if (m.words[1] & kLastFragment) {
        SendTo(s, kFwDataRxDone, nullptr, 0);
        SendTo(s, kFwUpdateDone, nullptr, 0);
    }
    return true;
}

} // namespace emu
