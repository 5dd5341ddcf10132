/*
 * Two helpers the PTZ windows share: sending a four-byte menu command, and freeing a window's slot
 * in the connection.
 */
#include "tools/PtzOwner.h"

#include "net/NetClient.h"

bool SendPtzMenuCommand(NetSocket* socket, unsigned char command)
{
    if (!socket)
        return false;
    const std::uint8_t payload[4] = {command, 0, 0, 0};
    const MsgHeader h = MakeMsgHeader(PTZ_MOVE_REQ, sizeof(payload));
    return SendPacket(socket, &h, payload, sizeof(payload));
}

void ReleasePtzSlot(PtzOwner* owner, int slot, const platform::MessageTarget* window)
{
    CNetClient* client = owner ? owner->PtzConnection() : nullptr;
    // The identity check keeps a newer window already in the slot.
    if (client && client->GetWindowSlot(slot) == window)
        client->SetWindowSlot(slot, nullptr);
}
