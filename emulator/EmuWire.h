#pragma once
// The recorder's side of the wire: message ids and the byte helpers every
// emulator file uses. Kept apart from the client's own protocol header on
// purpose, so a wrong number on one side shows up as a failing test instead of
// agreeing with itself.
#include <cstddef>
#include <cstdint>
#include <string>

namespace emu {

// Message ids (the code on the wire is id << 7).
enum MsgId : int {
    kHello = 1, kBye48 = 4, kHelloAck = 5,
    kLiveReq = 16, kLiveChannelInfo = 17, kLiveData = 18, kLiveNack = 19, kLiveStop = 20, kLiveStopAck = 21,
    kLiveStopNack = 22, kAudioOnOff = 23, kSysEtcInfoEx = 24,
    kRecOnReq = 32, kRecOnAck = 33, kRecOnNack = 34, kRecOffReq = 35, kRecOffAck = 36, kRecOffNack = 37,
    kPlayStepBack = 42, kPlayReverse = 43, kPlayForward = 44, kPlayHalt = 45, kPlayStepForward = 46,
    kPlayOnReq = 51, kPlayChannelInfo = 52, kPlayOnAck = 53, kPlayOnNack = 54, kRplayStop = 55, kPlayOffAck = 56,
    kPlayOffNack = 57, kPlayCredit = 61, kPlayChannels = 62, kPlayCreditReq = 63, kPlayViewCh = 80,
    kTransOnReq = 99, kTransOnAck = 101, kTransOnNack = 102, kTransOffReq = 102, kTransOffAck = 104,
    kTransOffNack = 105,
    kDbInfoReq = 112, kDbInfoAck = 113, kDb48InfoNack = 114, kDbUpdateReq = 115, kDbUpdateAck = 116,
    kDbUpdateNack = 117, kDstInfo = 125, kDvrTimeReq = 126, kDvrTimeAck = 127,
    kFwUpdateReq = 144, kFwUpdateAck = 145, kFwData = 146, kNetliveChChange = 153,
    kRecStatus = 256, kAlarmNotice = 257, kDbChange = 258, kSysEtcInfo = 259,
    kPlayInfoMonthReq = 260, kPlayInfoMonthAck = 261, kPlayInfoMonthNack = 262, kPlayInfoDayReq = 263,
    kPlayInfoDayAck = 264, kPlayInfoDayNack = 265, kPlayData = 266, kPlayOnFail = 267, kPlayOnDone = 268,
    kRightChange = 270, kAListenReq = 272, kAListenAck = 273, kAListenNack = 274, kAListenStopAck = 277,
    kPtzChannelReq = 282, kPtzChannelAck = 283, kPtzMoveReq = 284, kPtzMoveStop = 285,
    kTransInfoMonthReq = 288, kTransInfoMonthAck = 289, kTransInfoMonthNack = 290, kTransInfoDayReq = 291,
    kTransInfoDayAck = 292, kTransInfoDayNack = 293, kTransDataReq = 294, kTransOnData = 295, kTransOnDone = 297,
    kTransOnFail = 298, kCapaCalCancel = 299,
    kFwUpdateNack = 304, kFwDataRxDone = 305, kFwDataRxFail = 306, kFwUpdateDone = 307, kFwUpdateFail = 308,
    kLogInfoReq = 320, kLogInfoData = 321, kLogInfoNack = 322, kSystemInfoAck = 324, kSystemInfoNack = 325,
    kStatusInfoReq = 326, kStatusInfoAck = 327, kStatusInfoNack = 328, kEventInfoReq = 329, kEventInfoAck = 330,
    kEventInfoNack = 331, kEventTimeReq = 335, kDbInitReq = 336, kDbInitAck = 337, kDbInitNack = 338,
    kSendTestMailReq = 339, kSendTestMailAck = 340, kSendTestMailNack = 341, kRebootReq = 342, kRebootAck = 343,
    kRebootNack = 344, kPowerOffReq = 345, kPowerOffAck = 346, kPowerOffNack = 347, kCamInfoChange = 352,
    kAlive = 511,
};

constexpr int kMsgIdCount = 512;
constexpr std::uint32_t kLastFragment = 0x40000000u; // word 1 bit 30
constexpr std::uint32_t kAudioFlag = 0x8;            // word 0 bit 3

inline void PutBe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24); p[1] = std::uint8_t(v >> 16); p[2] = std::uint8_t(v >> 8); p[3] = std::uint8_t(v);
}
inline std::uint32_t GetBe32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); p[2] = std::uint8_t(v >> 16); p[3] = std::uint8_t(v >> 24);
}

// Lower-cased, cut to the 16 characters a login field holds.
std::string LowerLoginField(std::string s);
// The text of a zero-padded field of n bytes (stops at the first zero or at n).
std::string FieldText(const std::uint8_t* p, std::size_t n);

} // namespace emu
