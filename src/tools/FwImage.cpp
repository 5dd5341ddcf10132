/*
 * Scans a folder for firmware images that match the components a device reported in its HelloInfo,
 * and builds one upgrade request per display row. Each file is read once into a head buffer. A
 * boot image, marked by "VBoot" at offset 3, is matched by name and versioned by its bracketed
 * build time through the supplied clock. Any other file is matched through a 64-byte header found
 * at its start or, after a tail mark, at its end. A slot is filled only by a version newer than
 * both the device's and any earlier file's.
 */
#include "tools/FwImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// Row r shows component kRowIndex[r]; component indices not listed have no row, and the scan skips
// them.
constexpr int kRowIndex[kFwRowCount] = {0, 3, 4, 5, 6};
constexpr std::size_t kNameField = 32;
constexpr std::size_t kBootNameOffset = 4;
constexpr std::size_t kBootNameLength = 11;
constexpr std::size_t kBootRequestName = 15;
constexpr std::size_t kRequestVersionAt = 4;
constexpr std::size_t kRequestIndexAt = 16;
constexpr std::size_t kRequestNameAt = 21;
constexpr std::size_t kHeaderVersionAt = 8;
constexpr std::size_t kHeaderNameAt = 32;

// A zero-padded text of at most n bytes (it may fill them all, unterminated).
std::string FieldText(const void* p, std::size_t n)
{
    const char* s = static_cast<const char*>(p);
    // strnlen stops at n, so a field that fills its width without a terminator is not overrun.
    return std::string(s, strnlen(s, n));
}

// A decimal field of a fixed width: leading blanks, then at least one digit.
bool ReadNumber(const std::uint8_t* p, std::size_t width, int* out)
{
    std::size_t i = 0;
    // Examples with width 3: "  7" gives 7, " 1x" gives 1 (the digits stop at x), and "   "
    // returns false with 0.
    while (i < width && (p[i] == ' ' || p[i] == '\t'))
        ++i;
    int value = 0, digits = 0;
    for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i, ++digits)
        value = value * 10 + (p[i] - '0');
    *out = value;
    return digits > 0;
}

struct ImageClaim {
    int index = -1;            // component index
    std::uint32_t version = 0;
    const std::uint8_t* name = nullptr;
    std::size_t nameLength = 0;
};

bool ClaimBootImage(const std::uint8_t* head, std::size_t n, const HelloInfo& hello, const FwClock& clock,
                    ImageClaim* claim)
{
    // The boot name field (11 bytes at offset 4) must equal the device's component-0 name. The
    // request name is the file's first 15 bytes.
    if (n < kBootRequestName)
        return false;
    if (FieldText(head + kBootNameOffset, kBootNameLength) != FieldText(hello.FirmName[0], kNameField))
        return false;
    const std::optional<FwBuildTime> built = ParseBootBuildTime(head, n);
    // Without a parsable build time or a clock, the boot image is not claimed.
    if (!built || !clock)
        return false;
    claim->index = 0;
    claim->version = clock(*built);
    claim->name = head;
    claim->nameLength = kBootRequestName;
    return true;
}

bool ClaimHeaderImage(QFile& file, const std::uint8_t* head, std::size_t n, const HelloInfo& hello,
                      std::uint8_t (&header)[kFwImageHeaderSize], ImageClaim* claim)
{
    const qint64 size = file.size();
    // A header needs 64 bytes: a shorter file has none (and no end to seek back from).
    if (size < qint64(kFwImageHeaderSize) || n < 4)
        return false;
    // A file that starts with the tail mark keeps its header in its last 64 bytes; otherwise the
    // header is the first 64 bytes, which must all have been read.
    if (ReadLe32(head) == kFwTailHeaderMark) {
        if (!file.seek(size - qint64(kFwImageHeaderSize))
            || file.read(reinterpret_cast<char*>(header), qint64(kFwImageHeaderSize)) != qint64(kFwImageHeaderSize))
            return false;
    } else {
        if (n < kFwImageHeaderSize)
            return false;
        std::memcpy(header, head, kFwImageHeaderSize);
    }
    const std::string name = FieldText(header + kHeaderNameAt, kNameField);
    // The first component whose reported name equals the header's name claims the image; its
    // version is big-endian at offset 8.
    for (int i = 0; i < kFwSlotCount; ++i) {
        if (FieldText(hello.FirmName[i], kNameField) != name)
            continue;
        claim->index = i;
        claim->version = ReadBe32(header + kHeaderVersionAt);
        claim->name = header + kHeaderNameAt;
        claim->nameLength = kNameField;
        return true;
    }
    return false;
}

} // namespace

int GetIdxToType(int row) { return row >= 0 && row < kFwRowCount ? kRowIndex[row] : -1; }

int GetTypeToIdx(int index)
{
    for (int row = 0; row < kFwRowCount; ++row)
        if (kRowIndex[row] == index)
            return row;
    return -1;
}

// Reads back the big-endian version that Fill stored at bytes 4..7.
std::uint32_t FwUpgradeSlot::Version() const { return ReadBe32(request.data() + kRequestVersionAt); }

void FwUpgradeSlot::Fill(std::uint32_t version, int index, const std::uint8_t* name, std::size_t nameLength,
                         const std::string& file)
{
    request.fill(0);
    // Most significant byte first: version 0x01020304 is stored as 01 02 03 04.
    request[kRequestVersionAt] = std::uint8_t(version >> 24);
    request[kRequestVersionAt + 1] = std::uint8_t(version >> 16);
    request[kRequestVersionAt + 2] = std::uint8_t(version >> 8);
    request[kRequestVersionAt + 3] = std::uint8_t(version);
    request[kRequestIndexAt] = std::uint8_t(index);
    // A name longer than 32 bytes is cut; a shorter one leaves the rest zero from the fill.
    std::memcpy(request.data() + kRequestNameAt, name, std::min(nameLength, kNameField));
    selected = 1;
    path = file;
}

std::optional<FwBuildTime> ParseBootBuildTime(const std::uint8_t* head, std::size_t n)
{
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!head)
        return std::nullopt;
    const void* open = std::memchr(head, '(', n);
    if (!open)
        return std::nullopt;
    const std::size_t at = std::size_t(static_cast<const std::uint8_t*>(open) - head);
    // "(Mmm dd yyyy - hh:mm:ss": the last field ends 23 bytes after the "(".
    if (n - at < 23)
        return std::nullopt;
    const std::uint8_t* p = head + at;
    FwBuildTime t;
    for (int m = 0; m < 12; ++m)
        if (std::memcmp(p + 1, kMonths[m], 3) == 0)
            t.month = m + 1;
    if (t.month == 0)
        return std::nullopt;
    // Offsets from the "(": month at 1, day at 5, year at 8, hour at 15, minute at 18, second at
    // 21.
    if (!ReadNumber(p + 5, 2, &t.day) || !ReadNumber(p + 8, 4, &t.year) || !ReadNumber(p + 15, 2, &t.hour)
        || !ReadNumber(p + 18, 2, &t.minute) || !ReadNumber(p + 21, 2, &t.second))
        return std::nullopt;
    return t;
}

int ScanUpgradeFolderAt(const QString& folder, const HelloInfo& hello, const FwClock& clock,
                        std::array<FwUpgradeSlot, kFwSlotCount>& out)
{
    // Every slot is reset first, so results from an earlier scan do not survive.
    for (FwUpgradeSlot& s : out)
        s = FwUpgradeSlot();
    int accepted = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::uint8_t head[kFwScanBytes] = {};
        const qint64 got = file.read(reinterpret_cast<char*>(head), qint64(sizeof head));
        if (got <= 0)
            continue; // unreadable or empty: nothing to send
        const std::size_t n = std::size_t(got);
        std::uint8_t header[kFwImageHeaderSize] = {};
        ImageClaim claim;
        // Eight bytes are needed to test for the boot marker at offsets 3..7.
        const bool boot = n >= 8 && std::memcmp(head + 3, "VBoot", 5) == 0;
        if (boot ? !ClaimBootImage(head, n, hello, clock, &claim) : !ClaimHeaderImage(file, head, n, hello, header, &claim))
            continue;
        const int row = GetTypeToIdx(claim.index);
        if (row < 0)
            continue;
        FwUpgradeSlot& slot = out[std::size_t(row)];
        // The claim must be strictly newer than the device's version and than any file already in
        // this slot; an equal version is dropped.
        if (claim.version <= hello.FirmVer[claim.index] || claim.version <= slot.Version())
            continue;
        slot.Fill(claim.version, claim.index, claim.name, claim.nameLength,
                  QFile::encodeName(entry.filePath()).toStdString());
        // Counts fills, not slots: a slot taken over by a newer file counts twice.
        ++accepted;
    }
    return accepted;
}
