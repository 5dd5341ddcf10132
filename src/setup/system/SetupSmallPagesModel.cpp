/*
 * Implements the two small page models over the host's record bytes and texts. AutoDeleteModel
 * maps one byte to a slider position, its text and back. EtcOptionsModel decides once, in its
 * constructor, from the connection facts, which option rows exist. It then reads, lists and writes
 * each row's byte by index.
 */
#include "setup/system/SetupSmallPagesModel.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Auto delete

int AutoDeleteModel::Position() const
{
    // A stored 120, for example, shows as 99; the byte itself is untouched until Store runs.
    return std::min<int>(m_host.Byte(kField), kMax);
}

QString AutoDeleteModel::Text(int position) const
{
    if (position <= 0)
        return m_host.Text(5243);
    // For example, position 7 gives "7 " followed by text 5342.
    return QString::asprintf("%d ", position) + m_host.Text(5342);
}

void AutoDeleteModel::Store(int position)
{
    // Clamping keeps the byte in 0-99: 150 is stored as 99 and -3 as 0.
    m_host.SetByte(kField, std::uint8_t(std::clamp(position, 0, kMax)));
}

// ---------------------------------------------------------------------------
// Miscellaneous options

namespace {

constexpr int kFields[EtcOptionsModel::kRows] = {4518, 4519, 6613, 4516};
// The list pop-up width for each row, in the same row order as kFields.
constexpr int kWidths[EtcOptionsModel::kRows] = {140, 140, 180, 140};

} // namespace

EtcOptionsModel::EtcOptionsModel(SetupPageHost& host) : m_host(host)
{
    const SetupConnectionFacts& f = host.Facts();
    // The facts are read once, so rows stay as they were when the page opened even if the
    // connection later changes.
    m_bRs485 = f.connected && f.subMajor == 5 && host.Major() >= 5 && !f.sub52;
    m_bRow3 = f.connected && host.FirmwareAbove(4, 6) && f.featureB1;
}

bool EtcOptionsModel::RowShown(int row) const
{
    switch (row) {
    case 0:
    case 1: return true;
    case 2: return m_bRs485;
    case 3: return m_bRow3;
    default: return false;
    }
}

int EtcOptionsModel::Place(int row) const
{
    // Only row 3 moves: with RS485 hidden it takes place 2, and otherwise every row keeps its own
    // index.
    return row == 3 && !m_bRs485 ? 2 : row;
}

int EtcOptionsModel::BarCount() const
{
    return 2 + int(m_bRs485) + int(m_bRow3);
}

int EtcOptionsModel::Field(int row)
{
    return row >= 0 && row < kRows ? kFields[row] : -1;
}

QStringList EtcOptionsModel::Values(int row) const
{
    switch (row) {
    case 0:
    case 3: return {m_host.Text(5340), m_host.Text(5344)};
    case 1: return {m_host.Text(5204), m_host.Text(5205), m_host.Text(5206)};
    case 2: return {m_host.Text(5704), m_host.Text(5860) + QLatin1Char(' ') + m_host.Text(5009)};
    default: return {};
    }
}

QString EtcOptionsModel::Text(int row) const
{
    const QStringList values = Values(row);
    // A row outside 0-3 has field -1 and gives an empty text without reading the host.
    const int v = Field(row) >= 0 ? m_host.Byte(Field(row)) : -1;
    return v >= 0 && v < values.size() ? values[v] : QString();
}

std::optional<SetupPopupRequest> EtcOptionsModel::PopupFor(int row) const
{
    if (!RowShown(row) || Text(row).isEmpty())
        return std::nullopt;
    return SetupPopupRequest::List(row, Values(row), kWidths[row]);
}

bool EtcOptionsModel::Choose(int row, int index)
{
    // Choosing the stored value returns false and writes nothing; otherwise the result of SetByte
    // is passed through.
    if (!RowShown(row) || index < 0 || index >= Values(row).size() || m_host.Byte(Field(row)) == index)
        return false;
    return m_host.SetByte(Field(row), std::uint8_t(index));
}
