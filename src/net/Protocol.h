#pragma once
// The recorder's wire protocol: the message header as the client builds and
// codes it, and the message ids.
//
// Every message is a MsgHeader (media/MsgHeader.h: four 32-bit words,
// big-endian on the wire) followed by its payload.
#include "media/ByteOrder.h"
#include "media/MsgHeader.h"

#include <cstddef>
#include <cstdint>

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
    // Remote playback control (the catalogue's PLAY_CONTROL ids).
    PLAY_STEP_BACK = 42,    // one picture backward
    PLAY_REVERSE = 43,      // reverse; with a 24-byte position from there
    PLAY_FORWARD = 44,      // forward; with a 24-byte position from there
    PLAY_HALT = 45,         // halt the stream
    PLAY_STEP_FORWARD = 46, // one picture forward
    PLAY_ON_REQ = 51,
    PLAY_CHANNEL_INFO = 52,
    PLAY_ON_ACK = 53,
    PLAY_ON_NACK = 54,
    RPLAY_STOP = 55,
    PLAY_OFF_ACK = 56,
    PLAY_OFF_NACK = 57,
    PLAY_CREDIT = 61,       // u32: further frames the recorder may send
    PLAY_CHANNELS = 62,     // u32: the channels to send
    PLAY_CREDIT_REQ = 63,   // from the recorder: one more frame, please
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
