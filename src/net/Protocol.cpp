/*
 * Converts a message header between its four host-order fields and the 16 big-endian wire bytes,
 * one field per 4-byte slot in order.
 */
#include "net/Protocol.h"

void EncodeMsgHeader(const MsgHeader& h, std::uint8_t out[MSG_HEADER_SIZE])
{
    WriteBe32(out, h.nCode);
    WriteBe32(out + 4, h.nLength);
    WriteBe32(out + 8, h.nReserved);
    WriteBe32(out + 12, h.nTime);
}

MsgHeader DecodeMsgHeader(const std::uint8_t in[MSG_HEADER_SIZE])
{
    MsgHeader h;
    h.nCode = ReadBe32(in);
    h.nLength = ReadBe32(in + 4);
    h.nReserved = ReadBe32(in + 8);
    h.nTime = ReadBe32(in + 12);
    return h;
}
