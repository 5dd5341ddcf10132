#pragma once
// The recorder's configuration record as the client keeps it: 8176 bytes,
// multi-byte numbers big-endian on the wire. The remote setup window turns the
// record's 16- and 32-bit fields to host order once when it opens and back to
// network order once on OK. The record knows which order it is in: the
// conversions do nothing when it already is in the asked order, and the typed
// accessors read and write numbers correctly in either order, so no caller has
// to know the rule.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace setupdb {

// Field descriptors: the layout of the record, one constant per field below.
struct Byte {
    std::uint16_t offset;
};
struct Bytes { // byte[count]
    std::uint16_t offset;
    std::uint16_t count;
};
struct ByteGrid { // byte[rows][cols], row by row
    std::uint16_t offset;
    std::uint16_t rows;
    std::uint16_t cols;
};
struct Text { // char[count][size], zero-terminated strings
    std::uint16_t offset;
    std::uint16_t count;
    std::uint16_t size;
};
struct Word16 { // 16-bit [count], big-endian on the wire
    std::uint16_t offset;
    std::uint16_t count;
};
struct Word32 { // 32-bit [count], big-endian on the wire
    std::uint16_t offset;
    std::uint16_t count;
};

inline constexpr Byte kVersionMajor{0};
inline constexpr Byte kVersionMinor{1};
inline constexpr Byte kVideoStandard{2}; // 0 NTSC, 1 PAL
inline constexpr Byte kDvrId{3};
inline constexpr Word32 kDvrTime{4, 1};
inline constexpr ByteGrid kCamColor{8, 4, 16}; // hue, saturation, contrast, brightness x 16 channels
enum CamColorAttr { CAM_HUE = 0, CAM_SATURATION = 1, CAM_CONTRAST = 2, CAM_BRIGHTNESS = 3 };
inline constexpr Bytes kCamCovert{72, 16};
inline constexpr Text kCamName{88, 16, 32};
inline constexpr Byte kSpotMode{600};
inline constexpr Bytes kSpotDwell{604, 16};
inline constexpr Bytes kSpotEvent{620, 16};
inline constexpr Bytes kOsdSetting{636, 4};
inline constexpr Byte kRecResolution{644};
inline constexpr Byte kRecSwitch1{645};
inline constexpr Byte kRecSwitch2{646};
inline constexpr Byte kRecFrameRate{647};
inline constexpr Word16 kPreEventDuration{648, 1};
inline constexpr Word16 kPostEventDuration{650, 1};
inline constexpr Byte kRecThreeStep{652};
// Record modes 0 to 5: frame rate (mode 5: recording On/Off) and audio per channel.
inline constexpr Bytes kRecModeRate[6] = {{656, 16}, {688, 16}, {720, 16}, {2352, 16}, {2552, 16}, {2616, 16}};
inline constexpr Bytes kRecModeAudio[6] = {{672, 16}, {704, 16}, {736, 16}, {2368, 16}, {2568, 16}, {2632, 16}};
inline constexpr Bytes kRecMode2Sensitivity{752, 16};
inline constexpr Bytes kRecMode4Sensitivity{2584, 16};
inline constexpr ByteGrid kRecModeResolution{4044, 6, 16}; // 0 4CIF, 1 2CIF, 2 CIF
inline constexpr ByteGrid kMotionArea{768, 16, 99};        // 11 x 9 cells per channel, row by row
inline constexpr int kMotionCols = 11;
inline constexpr int kMotionRows = 9;
inline constexpr ByteGrid kWeekSchedule{2384, 7, 24};
inline constexpr Byte kRecModeDays{2648};
inline constexpr Bytes kRecModeSlots{2652, 5}; // record mode 0 to 5, 6 none
inline constexpr Byte kLanguage{2660};
inline constexpr Byte kDateFormat{2661};
inline constexpr Byte kResolutionIndex{2668};
inline constexpr Bytes kSensorType{3088, 16};
inline constexpr Byte kAutoDeleteDays{3104};
inline constexpr Bytes kPtzCameraId{3108, 16};
inline constexpr Bytes kPtzCameraProtocol{3124, 16};
inline constexpr Bytes kPtzCameraBaud{3140, 16};
inline constexpr Bytes kPtzKeyboardId{3156, 16};
inline constexpr Bytes kPtzKeyboardProtocol{3172, 16};
inline constexpr Bytes kPtzKeyboardBaud{3188, 16};
inline constexpr Bytes kDstSetting{3204, 17};
inline constexpr Word32 kOpaque3504{3504, 2};
inline constexpr Text kEmailStrings{3512, 4, 128};
inline constexpr Byte kEmailMode{4024};
inline constexpr ByteGrid kEventAction{4028, 3, 4}; // action x event kind
inline constexpr Byte kNtpCity{4140};
inline constexpr Byte kNtpServerSwitch{4141};
inline constexpr Byte kNtpServerKind{4144};
inline constexpr Text kNtpBuiltInServer{4148, 1, 32};
inline constexpr Bytes kNtpServerAddress{4180, 4};
inline constexpr Text kNtpServerHost{4184, 1, 32};
inline constexpr Word16 kOpaque4216{4216, 2};
inline constexpr Text kSmtpLogin{4224, 1, 32};
inline constexpr Text kSmtpPassword{4256, 1, 32};
inline constexpr Word16 kPtzPanLow{4320, 16};
inline constexpr Word16 kPtzPanHigh{4352, 16};
inline constexpr Word16 kPtzTiltLow{4384, 16};
inline constexpr Word16 kPtzTiltHigh{4416, 16};
inline constexpr Word32 kOpaque4448{4448, 1};
inline constexpr Bytes kNonEventFrameRate{4453, 3}; // 4CIF, 2CIF, CIF
inline constexpr Word32 kEventMode{4456, 1};
inline constexpr Word32 kEventAction2Duration{4460, 1};
inline constexpr Word32 kEventAction3Duration{4464, 1};
inline constexpr Byte kEtcOption{4516};
inline constexpr Byte kAudioChannel{4517};
inline constexpr Bytes kEtcOptions2{4518, 2};
inline constexpr ByteGrid kRegionRect{4520, 4, 16}; // left, right, top, bottom x 16 channels
inline constexpr Bytes kDeinterlace{4584, 16};
inline constexpr Word16 kOpaque4600{4600, 512};
inline constexpr std::uint16_t kAccountTableOffset = 5624;
inline constexpr ByteGrid kAlarmSensorLink{6208, 4, 16};
inline constexpr ByteGrid kAlarmPresetCamera{6272, 16, 4};
inline constexpr ByteGrid kAlarmPresetAction{6336, 16, 4};
inline constexpr Word16 kAlarmPresetNumber{6400, 64}; // item k, slot s at index 4 k + s
inline constexpr Bytes kSmartSetting{6528, 3};
inline constexpr Bytes kEventActionRow5{6531, 3};
inline constexpr Bytes kOsdSetting2{6536, 3};
inline constexpr Text kArchiveLogPassword{6540, 1, 32};
inline constexpr Bytes kAutoLogout1{6596, 8};
inline constexpr Bytes kAutoLogout2{6604, 8};
inline constexpr Byte kEventAction3Row6{6612};
inline constexpr Byte kSerialRole{6613};
inline constexpr std::uint16_t kLiveChannelTableOffset = 6616;
inline constexpr Bytes kEmailSchedule{6744, 13};
inline constexpr Bytes kEmailAttachChannel{6760, 16};
inline constexpr Bytes kCamPresent{6776, 16};
inline constexpr Bytes kAlarmProfileOn{6792, 4};
inline constexpr ByteGrid kAlarmProfileResolution{6796, 4, 16};
inline constexpr ByteGrid kAlarmProfileRate{6860, 4, 16};
inline constexpr ByteGrid kAlarmProfileAudio{6924, 4, 16};
inline constexpr Bytes kAudioInputChannel{6988, 4};

// The numbers the setup window converts, in the order it converts them.
struct SwapRun {
    std::uint16_t offset;
    std::uint8_t width; // 2 or 4
    std::uint16_t count;
};
inline constexpr SwapRun kSwapRuns[] = {
    {4, 4, 1},    {648, 2, 1},  {650, 2, 1},    {3504, 4, 1},  {3508, 4, 1},  {4216, 2, 1},
    {4218, 2, 1}, {4320, 2, 64}, {4448, 4, 1},  {4456, 4, 1},  {4460, 4, 1},  {4464, 4, 1},
    {4600, 2, 512}, {6400, 2, 64},
};

} // namespace setupdb

// The index r of an account's eight rights.
enum AccountRight {
    ACCOUNT_RIGHT_RECORD = 0,
    ACCOUNT_RIGHT_SETUP = 1,
    ACCOUNT_RIGHT_SEARCH = 2,
    ACCOUNT_RIGHT_BACKUP = 3,
    ACCOUNT_RIGHT_PTZ = 4,
    ACCOUNT_RIGHT_COVERT = 5,
    ACCOUNT_RIGHT_STAY_LOGGED_IN = 6,
    ACCOUNT_RIGHT_REBOOT = 7,
};

// The eight accounts (also the RIGHT_CHANGE payload). Passwords are kept only
// because the recorder expects them back; nothing here prints them.
struct AccountBlock {
    static constexpr std::size_t kSize = 584;
    std::uint8_t right[8][8]; // right r of account a at [r][a]
    std::uint8_t enable[8];
    char name[8][32];
    char password[8][32];

    bool HasRight(int account, AccountRight r) const;
    bool IsEnabled(int account) const;
    std::string Name(int account) const;
    static bool Parse(const std::uint8_t* data, std::size_t length, AccountBlock& out);
};
static_assert(sizeof(AccountBlock) == AccountBlock::kSize);

// Live-view permission per account and channel (also the NETLIVE_CH_CHANGE payload).
struct LiveChannelTable {
    static constexpr std::size_t kSize = 128;
    std::uint8_t allowed[8][16]; // account a, channel i + 1

    bool IsAllowed(int account, int channel) const;
    static bool Parse(const std::uint8_t* data, std::size_t length, LiveChannelTable& out);
};
static_assert(sizeof(LiveChannelTable) == LiveChannelTable::kSize);

class SetupDbRecord {
public:
    static constexpr std::size_t kSize = 8176;
    enum class Order { Network, Host };

    SetupDbRecord();
    // Takes the first bytes of a record as the recorder sent them (network
    // order); a shorter record leaves the remaining bytes zero.
    void Assign(const std::uint8_t* data, std::size_t length);
    void Wipe(); // zeroes every byte (the record holds passwords)

    Order GetOrder() const { return m_order; }
    // Each converts the listed numbers in place and only when the record is in the other order.
    void ToHostOrder();
    void ToNetworkOrder();

    // Raw bytes in the record's current order, for the cell-grid editors and the connection.
    std::uint8_t* Data() { return m_bytes.data(); }
    const std::uint8_t* Data() const { return m_bytes.data(); }
    // The record as it goes on the wire, whatever order it is in now.
    std::array<std::uint8_t, kSize> NetworkBytes() const;

    // Typed accessors; an index outside the field reads 0 and writes nothing.
    std::uint8_t Get(setupdb::Byte f) const { return m_bytes[f.offset]; }
    void Set(setupdb::Byte f, std::uint8_t v) { m_bytes[f.offset] = v; }
    std::uint8_t Get(setupdb::Bytes f, int i) const;
    bool Set(setupdb::Bytes f, int i, std::uint8_t v);
    std::uint8_t Get(setupdb::ByteGrid f, int row, int col) const;
    bool Set(setupdb::ByteGrid f, int row, int col, std::uint8_t v);
    std::uint16_t Get(setupdb::Word16 f, int i = 0) const;
    bool Set(setupdb::Word16 f, int i, std::uint16_t v);
    std::uint32_t Get(setupdb::Word32 f, int i = 0) const;
    bool Set(setupdb::Word32 f, int i, std::uint32_t v);
    std::string Get(setupdb::Text f, int i = 0) const;
    // Stores at most size - 1 bytes, zero-fills the rest of the slot.
    bool Set(setupdb::Text f, int i, const std::string& v);
    // Writes at most size - 1 bytes and their terminator over the front of the
    // slot and leaves the bytes behind the terminator as they were (an edited
    // name or mail string goes back to the recorder that way).
    bool SetTextInPlace(setupdb::Text f, int i, const std::string& v);

    // Motion cell of a channel: 768 + 99 x channel + 11 x row + column.
    std::uint8_t MotionCell(int channel, int row, int col) const;
    bool SetMotionCell(int channel, int row, int col, std::uint8_t v);

    AccountBlock GetAccounts() const;
    void SetAccounts(const AccountBlock& block);
    LiveChannelTable GetLiveChannels() const;
    void SetLiveChannels(const LiveChannelTable& table);

private:
    bool IsNative() const;
    std::array<std::uint8_t, kSize> m_bytes;
    Order m_order = Order::Network;
};

// DB_INFO_ACK: the first four bytes are the big-endian CRC-32 of the rest.
// On a match the first min(length - 4, 8176) record bytes go into `out` (in
// network order) and true is returned; on a mismatch or a payload too short to
// hold the CRC, `out` is left alone and false is returned.
bool ReadSetupDbAnswer(const std::uint8_t* payload, std::size_t length, SetupDbRecord& out);

// DB_UPDATE_REQ: a payload as long as the received one, its record bytes from
// `record` (in network order, whatever order the record is in now) and the
// received bytes beyond them unchanged, led by the new CRC-32. Empty when the
// received payload is shorter than its CRC or too long for one message.
std::vector<std::uint8_t> BuildSetupDbUpdate(const SetupDbRecord& record, const std::uint8_t* received,
                                             std::size_t receivedLength);
