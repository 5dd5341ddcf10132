#pragma once
// The recorder's wire protocol: the 16-byte message header and the message ids.
//
// Every message is a MsgHeader (four 32-bit words, big-endian on the wire)
// followed by its payload. Word 0 carries the message code: the id (0..511)
// shifted left by 7, plus the audio flag in bit 3. Word 1 carries the payload
// length in its low 16 bits and, on media messages, the last-fragment flag in
// bit 30 (and the playback speed code in bits 16..21 of PLAY_DATA). Word 3 of
// LIVE_DATA holds the frame time in seconds since 1970.
#include <cstddef>
#include <cstdint>

// Host-order copy of a message header. Encode/Decode convert to and from the
// 16 big-endian bytes that travel on the wire.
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

// A header as the client builds it: code, length, words 2 and 3 zero.
inline MsgHeader MakeMsgHeader(int id, std::uint32_t payloadLength, bool audio = false)
{
    MsgHeader h;
    h.nCode = MsgCode(id) | (audio ? MSG_AUDIO_FLAG : 0);
    h.nLength = payloadLength & MSG_LENGTH_MASK;
    return h;
}

// Writes the header as 16 big-endian bytes.
void EncodeMsgHeader(const MsgHeader& h, std::uint8_t out[MSG_HEADER_SIZE]);
// Reads 16 big-endian bytes into a host-order header.
MsgHeader DecodeMsgHeader(const std::uint8_t in[MSG_HEADER_SIZE]);

// Big-endian helpers for payload fields.
inline std::uint32_t ReadBe32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline void WriteBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24); p[1] = std::uint8_t(v >> 16); p[2] = std::uint8_t(v >> 8); p[3] = std::uint8_t(v);
}
inline std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline void WriteLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = std::uint8_t(v >> 24);
}

// Message ids (the code on the wire is id << 7). Where one id is used in both
// directions the name says which way it is read.
enum MsgIdValue : int {
    HELLO = 1,
    BYE48 = 4,
    HELLO48_ACK = 5,
    LIVE_REQ = 16,
    LIVE_CHANNEL_INFO = 17,
    LIVE_DATA = 18,
    LIVE_NACK = 19,
    LIVE_STOP = 20,
    LIVE_STOP_ACK = 21,
    LIVE_STOP_NACK = 22,
    AUDIO_ONOFF_REQ = 23,
    SYS_ETC_INFO_EX = 24,
    REC_ON_REQ = 32,
    REC_ON_ACK = 33,
    REC_ON_NACK = 34,
    REC_OFF_REQ = 35,
    REC_OFF_ACK = 36,
    REC_OFF_NACK = 37,
    PLAY_ON_REQ = 51,
    PLAY_CHANNEL_INFO = 52,
    PLAY_ON_ACK = 53,
    PLAY_ON_NACK = 54,
    RPLAY_STOP = 55,
    PLAY_OFF_ACK = 56,
    PLAY_OFF_NACK = 57,
    PLAY_VIEW_CH = 80,
    TRANS_ON_REQ = 99,
    TRANS_ON_ACK = 101,
    TRANS_ON_NACK = 102,
    TRANS_OFF_REQ = 102, // sent with the id of TRANS_ON_NACK
    TRANS_OFF_ACK = 104,
    TRANS_OFF_NACK = 105,
    DB_INFO_REQ = 112,
    DB_INFO_ACK = 113,
    DB48_INFO_NACK = 114,
    DB_UPDATE_REQ = 115,
    DB_UPDATE_ACK = 116,
    DB_UPDATE_NACK = 117,
    DST_INFO = 125,
    DVR_TIME_REQ = 126,
    DVR_TIME_ACK = 127,
    FW_UPDATE_REQ = 144,
    FW_UPDATE_ACK = 145,
    FW_DATA = 146,
    NETLIVE_CH_CHANGE = 153,
    REC_STATUS = 256,
    ALARM_NOTICE = 257,
    DB_CHANGE = 258,
    SYS_ETC_INFO = 259,
    PLAY_INFO_MONTH_REQ = 260,
    PLAY_INFO_MONTH_ACK = 261,
    PLAY_INFO_MONTH_NACK = 262,
    PLAY_INFO_DAY_REQ = 263,
    PLAY_INFO_DAY_ACK = 264,
    PLAY_INFO_DAY_NACK = 265,
    PLAY_DATA = 266,
    PLAY_ON_FAIL = 267,
    PLAY_ON_DONE = 268,
    RIGHT_CHANGE = 270,
    A_LISTEN_REQ = 272,
    A_LISTEN_ACK = 273,
    A_LISTEN_NACK = 274,
    A_LISTEN_STOP_ACK = 277,
    PTZ_CHANNEL_REQ = 282,
    PTZ_CHANNEL_ACK = 283,
    PTZ_MOVE_REQ = 284,
    PTZ_MOVE_STOP = 285,
    TRANS_INFO_MONTH_REQ = 288,
    TRANS_INFO_MONTH_ACK = 289,
    TRANS_INFO_MONTH_NACK = 290,
    TRANS_INFO_DAY_REQ = 291,
    TRANS_INFO_DAY_ACK = 292,
    TRANS_INFO_DAY_NACK = 293,
    TRANS_DATA_REQ = 294,
    TRANS_ON_DATA = 295,
    TRANS_ON_DONE = 297,
    TRANS_ON_FAIL = 298,
    CAPA_CAL_CANCEL = 299,
    FW_UPDATE_NACK = 304,
    FW_DATA_RX_DONE = 305,
    FW_DATA_RX_FAIL = 306,
    FW_UPDATE_DONE = 307,
    FW_UPDATE_FAIL = 308,
    LOG_INFO_REQ = 320,
    LOG_INFO_DATA = 321,
    LOG_INFO_NACK = 322,
    SYSTEM_INFO_ACK = 324,
    SYSTEM_INFO_NACK = 325,
    STATUS_INFO_REQ = 326,
    STATUS_INFO_ACK = 327,
    STATUS_INFO_NACK = 328,
    EVENT_INFO_REQ = 329,
    EVENT_INFO_ACK = 330,
    EVENT_INFO_NACK = 331,
    EVENT_TIME_REQ = 335,
    DB_INIT_REQ = 336,
    DB_INIT_ACK = 337,
    DB_INIT_NACK = 338,
    SEND_TEST_MAIL_REQ = 339,
    SEND_TEST_MAIL_ACK = 340,
    SEND_TEST_MAIL_NACK = 341,
    REBOOT_REQ = 342,
    REBOOT_ACK = 343,
    REBOOT_NACK = 344,
    POWEROFF_REQ = 345,
    POWEROFF_ACK = 346,
    POWEROFF_NACK = 347,
    CAM_INFO_CHANGE = 352,
    ALIVE_REQ = 511,
};

// Fixed payload sizes of the records the recorder sends.
constexpr std::size_t HELLO_PAYLOAD_SIZE = 32;
constexpr std::size_t HELLO_INFO_SIZE = 768;
constexpr std::size_t RIGHT_CHANGE_SIZE = 584;
constexpr std::size_t NETLIVE_CH_CHANGE_SIZE = 128;
constexpr std::size_t DB_CHANGE_SIZE = 596;
constexpr std::size_t SYS_ETC_INFO_SIZE = 320;
constexpr std::size_t SYS_ETC_INFO_EX_SIZE = 3200;
constexpr std::size_t DST_INFO_SIZE = 1204;
constexpr std::size_t REC_STATUS_SIZE = 16;
constexpr std::size_t CAM_INFO_CHANGE_SIZE = 16;
