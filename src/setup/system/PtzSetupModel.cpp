/*
 * Turns the recorder's protocol payloads and the configuration record into what the PTZ pages show
 * and store. PtzProtocolTable reads each device's entries at fixed offsets in the basic or
 * extended payload, and PtzDeviceModel looks up record codes in it for value texts and list items.
 * ListItems keeps the codes and rate count behind the list it offered, and ApplyListChoice maps a
 * chosen position back through them, so a list must be offered before its choice is applied.
 * PtzSpeedModel converts between slider positions and stored words, which are speed - 1.
 */
#include "setup/system/PtzSetupModel.h"

#include "net/Protocol.h"

#include <algorithm>
#include <cstring>

namespace ptzsetup {

namespace {

// Where each device's table lies in the two payloads.
constexpr std::size_t kBasicSize = SYS_ETC_INFO_SIZE, kExtendedSize = SYS_ETC_INFO_EX_SIZE;
// Indexed by DeviceIndex (0 camera, 1 keyboard); entry k of a device's map is the two bytes at
// offset + 2k, for example camera entry 3 at 70 and 71.
constexpr std::size_t kBasicMap[2] = {64, 192};        // 64 entries of (name slot, baud count)
constexpr std::size_t kExtendedNames[2] = {1024, 2112}; // 64 names of 16 bytes
constexpr std::size_t kExtendedCounts[2] = {2048, 3136}; // 64 baud counts
constexpr std::size_t kNameBytes = 16;
// The same slot count as a size_t, for the bounds checks below.
constexpr std::size_t kSlots = std::size_t(kProtocolSlots);
// Every entry read lies within its payload, whatever the device.
static_assert(kBasicMap[1] + 2 * kSlots <= kBasicSize);
static_assert(kExtendedNames[1] + kNameBytes * kSlots <= kExtendedSize);
static_assert(kExtendedCounts[1] + kSlots <= kExtendedSize);

// Looked up by slot - 1 in ClientProtocolName, so basic slot 1 names the first entry; slot 0 names
// nothing.
const char* const kCameraNames[] = {"Pelco-P", "Pelco-D", "Vista PD", "Dongyang", "MRK-1000", "Vitek"};
const char* const kKeyboardNames[] = {"MRK-1000", "Vista KBD"};
const char* const kBauds[] = {"2400 bps", "4800 bps", "9600 bps", "19200 bps", "38400 bps", "76800 bps"};

int DeviceIndex(Device device)
{
    // Any device other than Camera takes the second offset of each table.
    return device == Device::Camera ? 0 : 1;
}

// 8-bit n - 1: the last rate a protocol offers, 255 when it offers none.
std::uint8_t LastBaud(int count)
{
    // count 3 gives 2, and count 0 wraps -1 to 255.
    return std::uint8_t(count - 1);
}

} // namespace

QString ClientProtocolName(Device device, int slot)
{
    // Slot 0 and any slot past the device's list (6 for the camera, 2 for the keyboard) give an
    // empty name.
    if (device == Device::Camera)
        return slot >= 1 && slot <= int(std::size(kCameraNames)) ? QString::fromLatin1(kCameraNames[slot - 1])
                                                                   : QString();
    return slot >= 1 && slot <= int(std::size(kKeyboardNames)) ? QString::fromLatin1(kKeyboardNames[slot - 1])
                                                                 : QString();
}

QString BaudText(int code)
{
    // Code 2 gives "9600 bps"; codes 6-63 are valid baud list entries but have no text.
    return code >= 0 && code < int(std::size(kBauds)) ? QString::fromLatin1(kBauds[code]) : QString();
}

// ---------------------------------------------------------------------------
// PtzProtocolTable

PtzProtocolTable PtzProtocolTable::FromBasic(Device device, const std::uint8_t* etcInfo, std::size_t length)
{
    // When the payload is missing or short, the default table is returned: every entry empty and
    // not extended.
    PtzProtocolTable t;
    if (!etcInfo || length < kBasicSize)
        return t;
    const std::uint8_t* map = etcInfo + kBasicMap[DeviceIndex(device)];
    for (int k = 0; k < kProtocolSlots; ++k) {
        const std::uint8_t slot = map[2 * k], count = map[2 * k + 1];
        // Presence comes from a nonzero slot, so a slot beyond the client's names is present but
        // has an empty name.
        t.m_present[std::size_t(k)] = slot != 0;
        t.m_names[std::size_t(k)] = ClientProtocolName(device, slot); // empty beyond the client's names
        t.m_baudCounts[std::size_t(k)] = count;
    }
    return t;
}

PtzProtocolTable PtzProtocolTable::FromExtended(Device device, const std::uint8_t* etcInfoEx, std::size_t length)
{
    PtzProtocolTable t;
    // Set before the length check, so even a short payload yields an extended table; this changes
    // which keyboard lists ListItems refuses.
    t.m_bExtended = true;
    if (!etcInfoEx || length < kExtendedSize)
        return t;
    const std::uint8_t* names = etcInfoEx + kExtendedNames[DeviceIndex(device)];
    const std::uint8_t* counts = etcInfoEx + kExtendedCounts[DeviceIndex(device)];
    for (int k = 0; k < kProtocolSlots; ++k) {
        const char* name = reinterpret_cast<const char*>(names + kNameBytes * std::size_t(k));
        // A name fills its 16 bytes without a terminator when it is that long.
        const std::size_t n = strnlen(name, kNameBytes);
        t.m_names[std::size_t(k)] = QString::fromLatin1(name, qsizetype(n));
        // In the extended form an entry exists exactly when its name has at least one byte.
        t.m_present[std::size_t(k)] = n > 0;
        t.m_baudCounts[std::size_t(k)] = counts[k];
    }
    return t;
}

bool PtzProtocolTable::IsEmpty(int code) const
{
    // Negative codes and codes from 64 up count as empty, so lookups never index past the arrays.
    return code < 0 || code >= kProtocolSlots || !m_present[std::size_t(code)];
}

QString PtzProtocolTable::Name(int code) const
{
    return IsEmpty(code) ? QString() : m_names[std::size_t(code)];
}

int PtzProtocolTable::BaudCount(int code) const
{
    // Reads the count even for an empty entry; only the range is checked.
    return code >= 0 && code < kProtocolSlots ? m_baudCounts[std::size_t(code)] : 0;
}

std::vector<int> PtzProtocolTable::ListedCodes() const
{
    std::vector<int> codes;
    // Stops after 31 codes, so present entries beyond the 31st are never offered.
    for (int k = 0; k < kProtocolSlots && int(codes.size()) < kListRows; ++k)
        if (!IsEmpty(k))
            codes.push_back(k);
    return codes;
}

// ---------------------------------------------------------------------------
// Ids

QStringList IdListItems(const QString& offText)
{
    // List positions 0-7: 0 is Off, 1-5 the ids themselves, 6 and 7 step down and up;
    // ApplyListChoice relies on these positions.
    return {offText, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
            QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("+1")};
}

QString IdText(int id, const QString& offText)
{
    return id == 0 ? offText : QString::number(id);
}

// ---------------------------------------------------------------------------
// PtzDeviceModel

PtzDeviceModel::PtzDeviceModel(SetupDbRecord& db, Device device, const QString& offText)
    : m_db(db), m_device(device), m_offText(offText),
      m_id(device == Device::Camera ? setupdb::kPtzCameraId : setupdb::kPtzKeyboardId),
      m_protocol(device == Device::Camera ? setupdb::kPtzCameraProtocol : setupdb::kPtzKeyboardProtocol),
      m_baud(device == Device::Camera ? setupdb::kPtzCameraBaud : setupdb::kPtzKeyboardBaud)
{
}

int PtzDeviceModel::Id(int row) const
{
    // A row outside the device's rows reads as 0, which is Off for the id and code 0 for the
    // others.
    return IsRow(row) ? m_db.Get(m_id, row) : 0;
}

int PtzDeviceModel::Protocol(int row) const
{
    return IsRow(row) ? m_db.Get(m_protocol, row) : 0;
}

int PtzDeviceModel::Baud(int row) const
{
    return IsRow(row) ? m_db.Get(m_baud, row) : 0;
}

void PtzDeviceModel::SetId(int row, int id)
{
    if (IsRow(row))
        m_db.Set(m_id, row, std::uint8_t(std::clamp(id, 0, 255)));
}

QString PtzDeviceModel::ValueText(int tab, int row) const
{
    if (!IsRow(row))
        return QString();
    switch (tab) {
    case kTabId:
        return IdText(Id(row), m_offText);
    case kTabProtocol:
        // Name checks the code's range and presence, so a stale stored code shows empty text.
        return m_table.Name(Protocol(row));
    case kTabBaud:
        // The keyboard's line says so when its protocol offers no rate.
        if (m_device == Device::Keyboard && m_table.BaudCount(Protocol(row)) == 0)
            return QStringLiteral("None");
        return BaudText(Baud(row));
    default:
        return QString();
    }
}

std::optional<QStringList> PtzDeviceModel::ListItems(int tab, int row)
{
    if (!IsRow(row))
        return std::nullopt;
    // Only the keyboard with the extended table may refuse to open a list.
    const bool keyboardOwnTable = m_device == Device::Keyboard && m_table.IsExtended();
    QStringList items;
    switch (tab) {
    case kTabId:
        items = IdListItems(m_offText);
        break;
    case kTabProtocol:
        // Cleared before the early return, so a refused list leaves no earlier codes for a later
        // choice to apply.
        m_offeredCodes.clear();
        if (keyboardOwnTable && m_table.IsEmpty(0))
            return std::nullopt;
        m_offeredCodes = m_table.ListedCodes();
        for (int code : m_offeredCodes)
            items.push_back(m_table.Name(code));
        break;
    case kTabBaud:
        // Bounded by the protocol's count, the pop-up's rows and the baud list: a count of 40
        // offers 31 entries, and 0 offers none.
        m_nOfferedBauds = std::min({m_table.BaudCount(Protocol(row)), kListRows, kBaudEntries});
        if (keyboardOwnTable && m_nOfferedBauds == 0)
            return std::nullopt;
        for (int i = 0; i < m_nOfferedBauds; ++i)
            items.push_back(BaudText(i));
        break;
    default:
        return std::nullopt;
    }
    return items;
}

bool PtzDeviceModel::ApplyListChoice(int tab, const std::vector<int>& targets, int choice)
{
    // Only the first target is checked here; every later row is checked where it is written (SetId
    // checks its row itself).
    if (targets.empty() || !IsRow(targets.front()))
        return false;
    switch (tab) {
    case kTabId:
        // Positions 0-5 store the id directly; 6 lowers by one down to 0 (id 3 becomes 2, id 1
        // becomes Off); 7 raises by one up to 255.
        if (choice < 0 || choice > 7)
            return false;
        for (int r : targets) {
            const int id = Id(r);
            if (choice <= 5)
                SetId(r, choice);
            else if (choice == 6)
                SetId(r, id <= 1 ? 0 : id - 1);
            else
                SetId(r, id < 255 ? id + 1 : 255);
        }
        return true;
    case kTabProtocol: {
        // The choice is a position in the list offered, which skips empty
        // entries: the code behind that position is what is stored.
        if (choice < 0 || choice >= int(m_offeredCodes.size()))
            return false;
        // Position 2 of a list that skipped empty code 1 stores code 3, not 2.
        const int code = m_offeredCodes[std::size_t(choice)];
        const int count = m_table.BaudCount(code);
        for (int r : targets) {
            if (!IsRow(r))
                continue;
            // The rate is brought within the new protocol first: baud 4 under a count of 3 becomes
            // 2; a count of 0 stores 255.
            if (Baud(r) >= count)
                m_db.Set(m_baud, r, LastBaud(count));
            m_db.Set(m_protocol, r, std::uint8_t(code));
        }
        return true;
    }
    case kTabBaud:
        if (choice < 0 || choice >= m_nOfferedBauds)
            return false;
        // The first target takes the choice as is, since the list was built from a protocol's
        // count.
        m_db.Set(m_baud, targets.front(), std::uint8_t(choice));
        // Every other row keeps to the rates its own protocol offers.
        for (std::size_t i = 1; i < targets.size(); ++i) {
            const int r = targets[i];
            if (!IsRow(r))
                continue;
            const int count = m_table.BaudCount(Protocol(r));
            // Choice 4 on a row whose protocol offers 2 rates stores 1.
            m_db.Set(m_baud, r, choice < count ? std::uint8_t(choice) : LastBaud(count));
        }
        return true;
    default:
        return false;
    }
}

void PtzDeviceModel::ApplySlider(const std::vector<int>& targets, int pos)
{
    // SetId clamps each position into 0-255 and skips rows outside the device.
    for (int r : targets)
        SetId(r, pos);
}

// ---------------------------------------------------------------------------
// PtzSpeedModel

setupdb::Word16 PtzSpeedModel::Field(int tab)
{
    switch (tab) {
    // Tab 0 and any tab outside 1-3 fall to pan low.
    case 1: return setupdb::kPtzPanHigh;
    case 2: return setupdb::kPtzTiltLow;
    case 3: return setupdb::kPtzTiltHigh;
    default: return setupdb::kPtzPanLow;
    }
}

int PtzSpeedModel::SliderPos(int tab, int row) const
{
    if (tab < 0 || tab >= kTabs)
        return kMin;
    // A stored 4 shows 5; a stored 65535 becomes 65536 and is clamped to 10.
    return std::clamp(int(m_db.Get(Field(tab), row)) + 1, kMin, kMax);
}

int PtzSpeedModel::ApplySlider(int tab, const std::vector<int>& targets, int pos)
{
    // A speed below 1 cannot be set.
    const int p = std::clamp(pos, 1, kMax);
    // An unknown tab stores nothing but still reports the snapped position.
    if (tab < 0 || tab >= kTabs)
        return p;
    for (int r : targets)
        m_db.Set(Field(tab), r, std::uint16_t(p - 1));
    return p;
}

} // namespace ptzsetup
