/*
 * Turns one 200-byte Operation log record into the rows of the detail view. BuildLogDetail makes a
 * local Builder over the record, the connection context and a text lookup. It adds the head row
 * and a blank row, then calls the one member that reads the byte layout of the given sub-kind.
 * Each member appends rows to m_out, and the finished rows and region flag are moved out. Texts
 * come from resource ids through the lookup; Row puts a label in column 1 and a value in column 2.
 */
#include "search/LogDetailRows.h"

#include "media/ByteOrder.h"

#include <cstdarg>
#include <cstdio>
#include <initializer_list>

namespace {

// Record offsets of the earlier and later values.
constexpr int kEarlier = 88;
constexpr int kLater = 120;

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...)
{
    // Output longer than 255 characters is cut to fit the buffer and its terminating zero.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Holds references to the record, context and text lookup, so it must not outlive the call that
// made it; BuildLogDetail keeps it local.
class Builder {
public:
    Builder(const LogRecord& r, const LogDetailContext& c, const LogTextSource& text) : m_r(r), m_c(c), m_text(text) {}

    std::uint8_t Byte(int offset) const { return m_r.Bytes()[offset]; }
    std::string Text(unsigned id) const { return m_text(id); }
    std::string Spaced(unsigned id) const { return " " + m_text(id); }
    // A name of `n` bytes at `offset` up to its zero, never past its end.
    std::string Name(int offset, std::size_t n) const
    {
        return BoundedText(reinterpret_cast<const char*>(m_r.Bytes() + offset), n);
    }

    // Columns 0, 3 and 4 stay empty, so a detail row shows only its label and its value.
    void Row(std::string label = {}, std::string value = {})
    {
        m_out.rows.push_back({std::string(), std::move(label), std::move(value), std::string(), std::string()});
    }
    // Example: Pair("5", "10") gives " 5 --> 10".
    static std::string Pair(const std::string& earlier, const std::string& later)
    {
        return " " + earlier + " --> " + later;
    }
    // A text id from a table by a record byte; 0 when the byte lies outside it.
    template <std::size_t N>
    static unsigned Pick(const unsigned (&table)[N], unsigned index)
    {
        return index < N ? table[index] : 0;
    }
    std::string TextOr(unsigned id, bool spaced) const
    {
        // A missing id gives the neutral text without a leading space, even when spaced is asked
        // for.
        if (id == 0)
            return kLogNeutralText;
        return spaced ? Spaced(id) : Text(id);
    }
    // Continuous is named otherwise on sub-products 3 and 4.
    unsigned ContinuousId() const { return m_c.subProductMajor == 3 || m_c.subProductMajor == 4 ? 6050 : 5208; }

    void Head();
    void SetupGroups();
    void ArchiveJob();
    void CameraName();
    void RecordSetting();
    void RecordKinds();
    void CameraRecord();
    void AlarmPresets();

    LogDetail m_out;

private:
    void CameraRecordItems(int mode, int items);
    std::string PresetEntry(int offset) const;

    const LogRecord& m_r;
    const LogDetailContext& m_c;
    const LogTextSource& m_text;
};

void Builder::Head()
{
    LogDetailRow head;
    // The record number is zero-padded to five digits: 42 becomes "00042".
    head[0] = Format("%05d", int(m_r.number));
    head[1] = FormatLogTime(m_r.time, m_c.dateFormat);
    head[2] = LogSubKindText(LOG_KIND_OPERATION, m_r, m_text);
    head[3] = LogUser(m_r);
    head[4] = LogText(m_r);
    m_out.rows.push_back(head);
    m_out.rows.push_back({});
}

void Builder::SetupGroups()
{
    struct Group {
        unsigned label;
        int bits;
        unsigned items[8];
    };
    const unsigned continuous = ContinuousId();
    const unsigned lastOfNetwork = m_c.subProductMajor == 5 || m_c.subProductMajor == 6 ? 6093 : 5834;
    // Each group has one byte, at 184 through 188. bits is how many of its items can be named, so
    // a trailing 0 is never read. Group 1's second item and group 2's last item depend on the
    // sub-product.
    const Group groups[5] = {
        {5893, 7, {5660, 5661, 5452, 5662, 5663, 5895, 6123, 0}},
        {5026, 8, {5680, continuous, 5130, 5131, 5209, 5132, 5210, 5681}},
        {5894, 8, {5700, 5880, 5861, 5890, 5489, 5703, 5704, lastOfNetwork}},
        {5857, 4, {5896, 5897, 5713, 5013, 0, 0, 0, 0}},
        {5451, 5, {5730, 5898, 5731, 5732, 5733, 0, 0, 0}},
    };
    // Example: byte 185 = 0x05 sets bits 0 and 2 of group 1, which gives one row for each of its
    // items 0 and 2. Bits at or above the group's count are ignored.
    for (int g = 0; g < 5; ++g) {
        const std::uint8_t bits = Byte(184 + g);
        for (int b = 0; b < groups[g].bits; ++b)
            if (bits & (1u << b))
                Row(Spaced(groups[g].label), Spaced(groups[g].items[b]));
    }
}

void Builder::ArchiveJob()
{
    static const char* const kMedia[] = {" CD-R", " CD-RW", " DVD-R", " DVD+R", " DVD-RW", " DVD+RW", " DVD+RW DL"};
    const std::uint8_t medium = Byte(184);
    std::string mediumText;
    // Media 0 to 6 are named from the table, and 7 and 9 have their own texts. 8 and any value
    // above 9 share text 6091.
    if (medium < std::size(kMedia))
        mediumText = kMedia[medium];
    else if (medium == 7)
        mediumText = Text(6090);
    else if (medium == 9)
        mediumText = " PC";
    else
        mediumText = Text(6091);
    Row(Spaced(5899), mediumText);
    Row(Spaced(5492), Byte(185) == 1 ? std::string(" AVI") : Text(5693));
    // Start and end are big-endian 32-bit times at bytes 192 and 196.
    Row(Spaced(5420), FormatLogTime(ReadBe32(m_r.Bytes() + 192), m_c.dateFormat, true));
    Row(Spaced(5421), FormatLogTime(ReadBe32(m_r.Bytes() + 196), m_c.dateFormat, true));
    // Byte 186 holds channels 1 to 8 and byte 187 channels 9 to 16. Bit b of byte k is channel b +
    // 1 + 8k, so 187 = 0x03 gives " 09 10". A zero byte adds no row.
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t bits = Byte(186 + k);
        if (bits == 0)
            continue;
        std::string channels;
        for (int b = 0; b < 8; ++b)
            if (bits & (1u << b))
                channels += Format(" %02d", b + 1 + 8 * k);
        Row(Spaced(5152), channels);
    }
}

void Builder::CameraName()
{
    Row(Spaced(5937), " " + Name(kEarlier, 32));
    Row(Spaced(5936), " " + Name(kLater, 32));
}

void Builder::RecordSetting()
{
    // plainNames picks the motion wording of the FPS label and a literal Event Mode label in place
    // of text 5920.
    const bool plainNames = !m_c.hasClient || m_c.subProduct6;
    const std::string fpsLabel = plainNames ? " Non-Motion FPS" : " Non-Event FPS";
    const std::string channelLabel = Spaced(5030);
    for (int k = 0; k <= 12; ++k) {
        const std::uint8_t a = Byte(kEarlier + k);
        const std::uint8_t b = Byte(kLater + k);
        // Only changed settings get a row; equal bytes at 88 + k and 120 + k are skipped.
        if (a == b)
            continue;
        switch (k) {
        case 0:
            // The side holding a nonzero byte shows text 5344, and the zero side shows text 5340.
            Row(Spaced(5462), a != 0 ? Pair(Text(5344), Text(5340)) : Pair(Text(5340), Text(5344)));
            break;
        case 1:
        case 12: {
            std::string label;
            // With featureB0 both duration labels become literal English texts: k 1 is the
            // post-event duration and k 12 the pre-event duration.
            if (m_c.featureB0)
                label = k == 1 ? "Post Event Duration" : "Pre Event Duration";
            else
                label = Spaced(k == 1 ? 5465 : 5464);
            Row(label, Pair(Format("%d", a), Format("%d", b)));
            break;
        }
        case 2: {
            auto quality = [this](std::uint8_t v) { return Text(v == 0 ? 5204 : v == 1 ? 5205 : 5206); };
            Row(Spaced(5466), Pair(quality(a), quality(b)));
            break;
        }
        case 3:
            // Channel indexes show one-based: a = 0 and b = 4 give text 5152 + "01" --> text 5152
            // + "05".
            Row(Spaced(5030), Pair(Format("%s%02d", Text(5152).c_str(), a + 1), Format("%s%02d", Text(5152).c_str(), b + 1)));
            break;
        case 4:
            Row(plainNames ? std::string(" Event Mode") : Spaced(5920),
                b != 0 ? Pair(Text(5692), Text(5693)) : Pair(Text(5693), Text(5692)));
            break;
        case 5:
        case 6:
        case 7: {
            static const char* const kSizes[] = {"(4CIF) %d", "(2CIF) %d", "(CIF) %d"};
            Row(fpsLabel, Pair(Format(kSizes[k - 5], a), Format("%d", b)));
            break;
        }
        default: // 8 to 11: the four linked channels
            // k 8 is labelled number 1 and k 11 number 4, and values show one-based as "CH n".
            Row(Format("%s %d", channelLabel.c_str(), k - 7), Pair(Format("CH %d", a + 1), Format("CH %d", b + 1)));
            break;
        }
    }
}

void Builder::RecordKinds()
{
    const unsigned names[] = {ContinuousId(), 5130, 5131, 5209, 5132, 5210, 5243};
    // The five kinds sit at 88 to 92 (earlier) and 120 to 124 (later). Each byte indexes names, so
    // 6 gives text 5243, and 7 or more gives the neutral text.
    for (int k = 0; k < 5; ++k) {
        const std::string earlier = " " + TextOr(Pick(names, Byte(kEarlier + k)), true);
        const std::string later = " " + TextOr(Pick(names, Byte(kLater + k)), true);
        // Labels are consecutive text ids starting at 5467.
        Row(Spaced(5467 + unsigned(k)), earlier + "  -> " + later);
    }
}

void Builder::CameraRecordItems(int mode, int items)
{
    // Earlier value k lies at 89 + k, later value k at 120 + k.
    for (int item = 0; item < items; ++item) {
        // Earlier items start one byte after kEarlier because byte 88 holds the mode that
        // CameraRecord reads.
        const std::uint8_t a = Byte(kEarlier + 1 + item);
        const std::uint8_t b = Byte(kLater + item);
        if (a == b)
            continue;
        std::string label;
        std::function<std::string(std::uint8_t)> value;
        // Values 0 and 1 name themselves; any higher value shows the neutral text.
        auto onOff = [this](std::uint8_t v) { return TextOr(v == 0 ? 5340 : v == 1 ? 5344 : 0, false); };
        auto number = [](std::uint8_t v) { return Format("%d", v); };
        switch (item) {
        case 0:
            label = Spaced(5682);
            value = [](std::uint8_t v) -> std::string {
                static const char* const kSizes[] = {"4CIF", "2CIF", "CIF"};
                return v < 3 ? kSizes[v] : kLogNeutralText;
            };
            break;
        case 1:
            label = Spaced(5643);
            value = number;
            break;
        case 2:
            label = Spaced(5030);
            value = onOff;
            break;
        case 3:
            // Mode 5 shows item 3 as a plain number, where the other modes show it as a quality.
            if (mode == 5) {
                label = Spaced(5342);
                value = number;
            } else {
                label = Spaced(5684);
                value = [this](std::uint8_t v) {
                    static const unsigned kQuality[] = {5204, 5934, 5206};
                    return TextOr(Pick(kQuality, v), false);
                };
            }
            break;
        default:
            label = Spaced(5687);
            value = onOff;
            break;
        }
        Row(label, Pair(value(a), value(b)));
    }
}

void Builder::CameraRecord()
{
    const std::uint8_t mode = Byte(kEarlier);
    const unsigned modeNames[] = {ContinuousId(), 5130, 5131, 5209, 5132, 5210};
    // Mode 0x80 has its own name. Other modes index modeNames, so modes 6 through 0x7F get 0.
    unsigned modeName = mode == 0x80 ? 5833 : Pick(modeNames, mode);
    if (modeName == 0) {
        Row(); // a mode without a name: nothing more to say
        return;
    }
    Row(Spaced(modeName), mode == 0x80 ? Spaced(5937) : std::string());
    // Item counts by mode: 0 and 3 show three items, 2 and 4 show four, and 5 shows five. Mode 1
    // shows a profile and two flags before its three items.
    switch (mode) {
    case 0:
    case 3:
        CameraRecordItems(mode, 3);
        break;
    case 2:
    case 4:
        CameraRecordItems(mode, 4);
        if (mode == 2) {
            // A single differing byte out of 13 is enough to show Region. Earlier cells lie at 93
            // to 105 and later ones at 124 to 136, the same one-byte shift the items use.
            bool differ = false;
            for (int i = 0; i < 13; ++i)
                differ = differ || Byte(93 + i) != Byte(124 + i);
            m_out.showRegion = differ;
        }
        break;
    case 5:
        CameraRecordItems(mode, 5);
        break;
    case 1: {
        const std::uint8_t profile = Byte(151);
        // Only profiles 1 to 4 get a row.
        if (profile >= 1 && profile <= 4)
            Row(Spaced(5489), Format(" %d profile", profile));
        // Two on/off settings of this mode: earlier and later values 23 and 19.
        for (int offset : {112, 108}) {
            const std::uint8_t a = Byte(offset);
            const std::uint8_t b = Byte(offset + 31);
            const std::string label = offset == 112 ? Spaced(5686) : std::string();
            // Only a change between 0 and 1 shows; equal bytes, or any other values, add no row.
            if (a == 1 && b == 0)
                Row(label, Pair(Text(5344), Text(5340)));
            else if (a == 0 && b == 1)
                Row(label, Pair(Text(5340), Text(5344)));
        }
        CameraRecordItems(mode, 3);
        break;
    }
    // Only mode 0x80 reaches here, because any other unnamed mode returned above. Earlier edges
    // lie at bytes 89 to 92 and later edges at 120 to 123.
    default: { // 0x80: a rectangle
        static const char* const kEdges[] = {"Left", "Right", "Top", "Bottom"};
        for (int i = 0; i < 4; ++i)
            Row({}, Format(" %s : %d", kEdges[i], Byte(kEarlier + 1 + i)));
        Row();
        Row({}, Spaced(5936));
        for (int i = 0; i < 4; ++i)
            Row({}, Format(" %s : %d", kEdges[i], Byte(kLater + i)));
        break;
    }
    }
}

std::string Builder::PresetEntry(int offset) const
{
    const std::uint8_t camera = Byte(offset);
    const std::uint8_t action = Byte(offset + 1);
    // The preset number has 12 bits: the low byte, plus the low nibble of the next byte as bits 8
    // to 11. Bytes 02 01 2C 01 give camera 2, action 1 and preset 300: " Cam02 - " + text 5767 + "
    // - 300".
    const int preset = Byte(offset + 2) | ((Byte(offset + 3) & 0x0F) << 8);
    static const unsigned kActions[] = {5760, 5767, 5340};
    const std::string actionText = TextOr(Pick(kActions, action), false);
    // Camera 0 shows text 5340 in place of a camera number.
    if (camera == 0)
        return Format(" %s - %s - %03d", Text(5340).c_str(), actionText.c_str(), preset);
    return Format(" Cam%02d - %s - %03d", camera, actionText.c_str(), preset);
}

void Builder::AlarmPresets()
{
    Row(Spaced(5130));
    // The byte at 88 is shown one-based after text 5489.
    Row(Spaced(5935), Format(" %s %d", Text(5489).c_str(), Byte(kEarlier) + 1));
    Row({}, Spaced(5937));
    // Four four-byte entries each: earlier at 92, 96, 100 and 104, later at 123, 127, 131 and 135.
    for (int e = 0; e < 4; ++e)
        Row({}, PresetEntry(92 + 4 * e));
    Row({}, Spaced(5936));
    for (int e = 0; e < 4; ++e)
        Row({}, PresetEntry(123 + 4 * e));
}

} // namespace

LogDetail BuildLogDetail(const LogRecord& r, int subKind, const LogDetailContext& c, const LogTextSource& text)
{
    Builder b(r, c, text);
    b.Head();
    // Sub-kinds not listed here leave only the head row and the blank row.
    switch (subKind) {
    case LOG_OP_SETUP_GROUPS: b.SetupGroups(); break;
    case LOG_OP_ARCHIVE: b.ArchiveJob(); break;
    case LOG_OP_CAMERA_NAME: b.CameraName(); break;
    case LOG_OP_RECORD_SETTING: b.RecordSetting(); break;
    case LOG_OP_RECORD_KINDS: b.RecordKinds(); break;
    case LOG_OP_CAMERA_RECORD: b.CameraRecord(); break;
    case LOG_OP_ALARM_PRESET: b.AlarmPresets(); break;
    default: break; // the rest add nothing; sub-kind 15 has the schedule view
    }
    return std::move(b.m_out);
}
