#pragma once
// The 16-byte header in front of every message from the recorder, as the
// receive side keeps it: in host order, one copy travelling with every queued
// frame (the decoders read the frame time of LIVE_DATA from it).
//
// Word 0 carries the message code: the id (0..511) shifted left by 7, plus
// the audio flag in bit 3. Word 1 carries the payload length in its low 16
// bits and, on media messages, the last-fragment flag in bit 30 (and the
// playback speed code in bits 16..21 of PLAY_DATA); the copy kept with a frame
// holds the frame's channel in bits 22..25. Word 3 of LIVE_DATA holds the
// frame time in seconds since 1970.
#include <cstddef>
#include <cstdint>

struct MsgHeader {
    std::uint32_t nCode = 0;     // word 0: id << 7, audio flag in bit 3
    std::uint32_t nLength = 0;   // word 1: payload length (bits 0..15), flags above
    std::uint32_t nReserved = 0; // word 2
    std::uint32_t nTime = 0;     // word 3: LIVE_DATA frame time, else 0
};
static_assert(sizeof(MsgHeader) == 16);

constexpr std::size_t MSG_HEADER_SIZE = 16;
constexpr int MSG_ID_COUNT = 512;

constexpr std::uint32_t MSG_AUDIO_FLAG = 0x8;               // word 0 bit 3
constexpr std::uint32_t MSG_LAST_FRAGMENT = 0x40000000u;    // word 1 bit 30
constexpr std::uint32_t MSG_LENGTH_MASK = 0xFFFF;           // word 1 bits 0..15
constexpr int MSG_SPEED_SHIFT = 16;                         // word 1 bits 16..21 (PLAY_DATA)
constexpr std::uint32_t MSG_SPEED_MASK = 0x3F;
constexpr int MSG_CHANNEL_SHIFT = 22;                       // word 1 bits 22..25 of a kept frame header
constexpr std::uint32_t MSG_CHANNEL_MASK = 0xF;

constexpr std::uint32_t MsgCode(int id) { return static_cast<std::uint32_t>(id & 0x1FF) << 7; }
constexpr int MsgId(const MsgHeader& h) { return static_cast<int>((h.nCode >> 7) & 0x1FF); }
constexpr bool MsgAudioFlag(const MsgHeader& h) { return (h.nCode & MSG_AUDIO_FLAG) != 0; }
constexpr std::uint32_t MsgPayloadLength(const MsgHeader& h) { return h.nLength & MSG_LENGTH_MASK; }
constexpr bool MsgIsLastFragment(const MsgHeader& h) { return (h.nLength & MSG_LAST_FRAGMENT) != 0; }
constexpr int MsgSpeedCode(const MsgHeader& h) { return static_cast<int>((h.nLength >> MSG_SPEED_SHIFT) & MSG_SPEED_MASK); }
