/*
 * Turns the time server page's record bytes into the texts, list entries and map strips the page
 * shows, and writes the user's choices back. Single bytes go through SetupPageHost's
 * bounds-checked Byte and SetByte. The 32-byte name fields are read and written straight in the
 * record's data. Whether city 24 exists is fixed when the model is built, from the firmware
 * version the host read. That one flag drives CityName, the entry-to-city mapping and StripOf
 * together, so the list, its answers and the map always agree.
 */
#include "setup/system/SetupNtpModel.h"

#include <cstring>

namespace {

constexpr unsigned kNoCity = 5243, kCityBase = 5779;
constexpr unsigned kOff = 5340, kOn = 5344, kKinds = 5495;
constexpr unsigned kMap = 1782, kCity11More = 1807, kCity24 = 1806;
constexpr int kStripEdges[23][2] = {{23, 43},   {31, 70},   {50, 84},   {61, 97},   {73, 106},  {86, 118},
                                    {102, 135}, {117, 160}, {117, 179}, {150, 190}, {171, 203}, {188, 205},
                                    {201, 233}, {234, 244}, {245, 264}, {265, 281}, {272, 296}, {289, 309},
                                    {303, 326}, {320, 349}, {339, 362}, {342, 381}, {382, 391}};

// Reads at most `room` bytes and stops at the first zero, so a full field with no terminator still
// gives 32 characters and nothing past it.
QString FixedText(const std::uint8_t* p, std::size_t room)
{
    const char* c = reinterpret_cast<const char*>(p);
    return QString::fromLatin1(c, qsizetype(strnlen(c, room)));
}

} // namespace

// Taken once here; a record whose version bytes change later keeps the list it started with.
NtpPageModel::NtpPageModel(SetupPageHost& host) : m_host(host), m_bMoreCities(host.FirmwareAbove(4, 1)) {}

int NtpPageModel::City() const
{
    return m_host.Byte(CITY);
}

QString NtpPageModel::CityName(int city) const
{
    if (city == 0)
        return m_host.Text(kNoCity);
    // City 24 gets a name only when the firmware offers it; any other value falls through to an
    // empty name.
    if ((city >= 1 && city <= 23) || (city == 24 && m_bMoreCities))
        return m_host.Text(kCityBase + unsigned(city));
    return {};
}

int NtpPageModel::CityOfEntry(int entry) const
{
    if (m_bMoreCities) {
        if (entry < 0 || entry > 24)
            return -1;
        // Above 4.1 city 24 sits at entry 11 and cities 11-23 move down one. For example, entry 10
        // gives 10, entry 11 gives 24, entry 12 gives 11 and entry 24 gives 23. That makes 25
        // entries, against 24 otherwise.
        return entry == 11 ? 24 : entry > 11 ? entry - 1 : entry;
    }
    return entry >= 0 && entry <= 23 ? entry : -1;
}

QStringList NtpPageModel::CityList() const
{
    QStringList items;
    // Stops at the first entry CityOfEntry rejects, so the list length follows the firmware and an
    // entry's index is exactly what ApplyListChoice maps back.
    for (int entry = 0; CityOfEntry(entry) >= 0; ++entry)
        items << CityName(CityOfEntry(entry)); // an empty name keeps its place
    return items;
}

QString NtpPageModel::SyncText() const
{
    const int v = m_host.Byte(SYNC);
    return v == 0 ? m_host.Text(kOff) : v == 1 ? m_host.Text(kOn) : QString();
}

QString NtpPageModel::KindText() const
{
    const int k = Kind();
    // Kind() is a byte and never negative, so only the upper bound needs checking.
    return k <= 2 ? m_host.Text(kKinds + unsigned(k)) : QString();
}

NtpPageModel::ServerField NtpPageModel::Field() const
{
    switch (Kind()) {
    case 0: return ServerField::BuiltIn;
    case 1: return ServerField::HostName;
    case 2: return ServerField::Address;
    default: return ServerField::Empty;
    }
}

QString NtpPageModel::BuiltInName() const
{
    return FixedText(m_host.Db().Data() + BUILT_IN, kNameRoom);
}

QString NtpPageModel::HostName() const
{
    return FixedText(m_host.Db().Data() + HOST, kNameRoom);
}

std::array<std::uint8_t, 4> NtpPageModel::Address() const
{
    return {m_host.Byte(ADDRESS), m_host.Byte(ADDRESS + 1), m_host.Byte(ADDRESS + 2), m_host.Byte(ADDRESS + 3)};
}

std::optional<SetupPopupRequest> NtpPageModel::PopupFor(int row) const
{
    switch (row) {
    case ROW_CITY:
        // A stored value with no text (for example city 24 on older firmware) gets no pop-up
        // rather than a list with nothing marked.
        if (CityName(City()).isEmpty())
            return std::nullopt;
        return SetupPopupRequest::List(row, CityList(), 350);
    case ROW_SYNC:
        if (SyncText().isEmpty())
            return std::nullopt;
        return SetupPopupRequest::List(row, {m_host.Text(kOff), m_host.Text(kOn)}, 100);
    case ROW_KIND:
        if (KindText().isEmpty())
            return std::nullopt;
        return SetupPopupRequest::List(row, {m_host.Text(kKinds), m_host.Text(kKinds + 1), m_host.Text(kKinds + 2)},
                                       130);
    default:
        return std::nullopt;
    }
}

bool NtpPageModel::ApplyListChoice(int row, int index)
{
    switch (row) {
    case ROW_CITY: {
        const int city = CityOfEntry(index);
        // A bad index gives -1 and stops before SetByte; a write is reported only when SetByte
        // accepted the offset.
        return city >= 0 && m_host.SetByte(CITY, std::uint8_t(city));
    }
    case ROW_SYNC:
        return (index == 0 || index == 1) && m_host.SetByte(SYNC, std::uint8_t(index));
    case ROW_KIND:
        return index >= 0 && index <= 2 && m_host.SetByte(KIND, std::uint8_t(index));
    default:
        return false;
    }
}

void NtpPageModel::SetHostName(const QString& text)
{
    if (Kind() != 1)
        return;
    // Truncating to 32 bytes before the memset and memcpy keeps the write inside the field. A
    // shorter name has its old tail cleared to zeros.
    const QByteArray bytes = text.toLatin1().left(kNameRoom);
    std::uint8_t* p = m_host.Db().Data() + HOST;
    std::memset(p, 0, kNameRoom);
    std::memcpy(p, bytes.constData(), std::size_t(bytes.size()));
}

void NtpPageModel::SetAddress(const std::array<std::uint8_t, 4>& address)
{
    // SetByte's results are not checked; each of the four offsets lies inside the record.
    for (int i = 0; i < 4; ++i)
        m_host.SetByte(ADDRESS + i, address[std::size_t(i)]);
}

std::optional<NtpPageModel::Strip> NtpPageModel::StripOf(int city) const
{
    if (city >= 1 && city <= 23) {
        // City 11 uses a separate bitmap once city 24 exists; other cities use the map id plus the
        // city number.
        const unsigned bitmap = city == 11 && m_bMoreCities ? kCity11More : kMap + unsigned(city);
        return Strip{bitmap, kStripEdges[city - 1][0], kStripEdges[city - 1][1]};
    }
    if (city == 24 && m_bMoreCities)
        return Strip{kCity24, kStripEdges[10][0], kStripEdges[10][1]};
    return std::nullopt;
}
