/*
 * Reads and writes the basic settings bytes of the host's record: language, date format, video
 * standard and identifier. A language name comes either from the recorder's own table, matched
 * case-insensitively to known English names to get a translated text, or from the client's own
 * list through the recorder's position map. PopupFor fills m_shownSlots for the language list so
 * that ApplyListChoice can turn an entry index back into a slot. A standard change resets the
 * per-channel resolutions to 0 and writes preset rates, chosen by channel class and standard.
 */
#include "setup/system/SetupBasicModel.h"

#include <QByteArray>

#include <array>

namespace {

constexpr int kStandard = 2, kDvrId = 3, kLanguage = 2660, kDateFormat = 2661;
constexpr int kRecResolution = 644, kRecFrameRate = 647;
// Rate base of each record mode 0-4; a channel's byte is at the base plus the channel.
constexpr int kModeRate[5] = {656, 688, 720, 2352, 2552};
constexpr int kModeResolution = 4044;  // + 16 m + channel, m 0-5
// Profile tables used instead of mode 1 when the recorder reports sub-product 6.
constexpr int kProfileResolution = 6796, kProfileRate = 6860; // + 16 p + channel, p 0-3

constexpr const char* kOwnLanguages[13] = {"English", "Chinese", "French",  "German",    "Italian", "Dutch",   "Russian",
                                            "Polish",  "Spanish", "Hungarian", "Slovak", "Portuguese", "Japanese"};
constexpr const char* kRecorderLanguages[19] = {
    "english", "french", "german", "italian", "dutch", "russian", "polish", "spanish", "hungarian", "slovak",
    "portuguese", "korean", "japanese", "s.chinese", "chinese(big5)", "turkish", "danish", "czech", "persian"};
constexpr unsigned kRecorderLanguageTexts = 5211;
constexpr unsigned kDateFormatTexts = 5381;

// Rates of the channels (channel 1 first) of a 4, 8 and 16 channel recorder.
constexpr std::array<int, 16> kRates[3][2] = {
    {{8, 8, 7, 7}, {7, 6, 6, 6}},
    {{4, 4, 4, 4, 4, 4, 3, 3}, {4, 3, 3, 3, 3, 3, 3, 3}},
    {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1}},
};
// The record rate (byte 647) by channel class, standard and resolution (4CIF, 2CIF, CIF).
constexpr int kRecordRate[3][2][3] = {
    {{7, 15, 30}, {6, 12, 25}},
    {{3, 7, 15}, {3, 6, 12}},
    {{1, 3, 7}, {1, 3, 6}},
};

// Up to 4 channels gives class 0, 5-8 gives class 1 and more gives class 2, so 6 channels gives
// class 1.
int ChannelClass(int channels)
{
    return channels <= 4 ? 0 : channels <= 8 ? 1 : 2;
}

} // namespace

BasicPageModel::BasicPageModel(SetupPageHost& host) : m_host(host) {}

QString BasicPageModel::LanguageName(int slot) const
{
    const SetupConnectionFacts& f = m_host.Facts();
    if (slot < 0 || slot >= SetupConnectionFacts::kLanguageSlots)
        return {};
    if (f.hasEtcInfoEx) {
        const std::string name = f.LanguageName(slot);
        const QByteArray lower = QByteArray::fromStdString(name).toLower();
        for (int i = 0; i < 19; ++i)
            if (lower == kRecorderLanguages[i])
                return m_host.Text(kRecorderLanguageTexts + unsigned(i)).left(15);
        // A name not in the known list is shown as it stands, read as Latin-1.
        return QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    const int position = f.LanguageMap(slot);
    // Positions 1-13 index the client's list, so position 3 gives "French"; 0 or anything above 13
    // gives empty.
    return position >= 1 && position <= 13 ? QString::fromLatin1(kOwnLanguages[position - 1]) : QString();
}

std::vector<int> BasicPageModel::LanguageSlots() const
{
    std::vector<int> found;
    // The scan stops at 31 entries, the most rows the list pop-up holds, even if later slots have
    // names.
    for (int slot = 0; slot < SetupConnectionFacts::kLanguageSlots && int(found.size()) < kListLimit; ++slot)
        if (!LanguageName(slot).isEmpty())
            found.push_back(slot);
    return found;
}

QString BasicPageModel::LanguageText() const
{
    return LanguageName(m_host.Byte(kLanguage));
}

QString BasicPageModel::DateFormatText() const
{
    const int f = m_host.Byte(kDateFormat);
    // Values 0-2 pick one of three consecutive texts; any other value shows empty and blocks the
    // pop-up.
    return f <= 2 ? m_host.Text(kDateFormatTexts + unsigned(f)) : QString();
}

QString BasicPageModel::StandardText() const
{
    const int s = m_host.Byte(kStandard);
    return s == 0 ? QStringLiteral("NTSC") : s == 1 ? QStringLiteral("PAL") : QString();
}

QString BasicPageModel::IdText() const
{
    // The identifier is shown with two digits, so 7 gives "07".
    return QString::asprintf("%02d", m_host.Byte(kDvrId));
}

unsigned BasicPageModel::IdCaption() const
{
    const int sub = m_host.Facts().subMajor;
    return m_host.Facts().connected && (sub == 5 || sub == 6) ? 6130 : 5482;
}

std::optional<SetupPopupRequest> BasicPageModel::PopupFor(int row) const
{
    switch (row) {
    case ROW_LANGUAGE: {
        if (LanguageText().isEmpty())
            return std::nullopt;
        // The slots listed here are kept so that the chosen index can be turned back into a slot.
        m_shownSlots = LanguageSlots();
        QStringList items;
        for (int slot : m_shownSlots)
            items << LanguageName(slot);
        return SetupPopupRequest::List(ROW_LANGUAGE, items, 160);
    }
    case ROW_DATE_FORMAT:
        if (DateFormatText().isEmpty())
            return std::nullopt;
        return SetupPopupRequest::List(ROW_DATE_FORMAT,
                                       {m_host.Text(kDateFormatTexts), m_host.Text(kDateFormatTexts + 1),
                                        m_host.Text(kDateFormatTexts + 2)},
                                       166);
    case ROW_STANDARD:
        if (StandardText().isEmpty())
            return std::nullopt;
        return SetupPopupRequest::List(ROW_STANDARD, {QStringLiteral("NTSC"), QStringLiteral("PAL")}, 100);
    case ROW_ID_LIST:
    case ROW_ID_SLIDER: {
        if (!m_host.Facts().connected)
            return std::nullopt;
        // Sub-product 2 gets a slider from 0 to 99, starting at the stored value capped at 99;
        // other recorders get a list of 00-15.
        if (m_host.Facts().subMajor == 2)
            return SetupPopupRequest::Slider(ROW_ID_SLIDER, std::min<int>(m_host.Byte(kDvrId), 99), 0, 99, 268);
        QStringList ids;
        for (int i = 0; i < 16; ++i)
            ids << QString::asprintf("%02d", i);
        return SetupPopupRequest::List(ROW_ID_LIST, ids, 60);
    }
    default:
        return std::nullopt;
    }
}

void BasicPageModel::ApplyListChoice(int row, int index)
{
    switch (row) {
    case ROW_LANGUAGE:
        // The slot behind the entry: the recorder's table may have gaps.
        if (index >= 0 && index < int(m_shownSlots.size()))
            m_host.SetByte(kLanguage, std::uint8_t(m_shownSlots[std::size_t(index)]));
        break;
    case ROW_DATE_FORMAT:
        if (index >= 0 && index <= 2)
            m_host.SetByte(kDateFormat, std::uint8_t(index));
        break;
    case ROW_STANDARD:
        if (index == 0 || index == 1) {
            // The rates and resolutions are reset only on a real change; choosing the current
            // standard just rewrites the byte.
            if (index != m_host.Byte(kStandard))
                ChangeStandard(index);
            m_host.SetByte(kStandard, std::uint8_t(index));
        }
        break;
    case ROW_ID_LIST:
        if (index >= 0 && index <= 15)
            m_host.SetByte(kDvrId, std::uint8_t(index));
        break;
    default:
        break;
    }
}

void BasicPageModel::ApplySliderValue(int row, int value)
{
    if (row == ROW_ID_SLIDER && value >= 0 && value <= 99)
        m_host.SetByte(kDvrId, std::uint8_t(value));
}

void BasicPageModel::ChangeStandard(int standard)
{
    if (standard != 0 && standard != 1)
        return;
    m_host.SetByte(kStandard, std::uint8_t(standard));
    // Channel count is clamped to 1-16 so that the per-channel loops stay inside the 16-entry rate
    // rows.
    const int n = std::clamp(m_host.Facts().channels, 1, 16);
    const int cls = ChannelClass(n);
    const int res = m_host.Byte(kRecResolution);
    // Resolution byte 0 selects the first column, 1 the second and anything else the third; for 8
    // channels, PAL and byte 1, the rate becomes kRecordRate[1][1][1] = 6.
    m_host.SetByte(kRecFrameRate, std::uint8_t(kRecordRate[cls][standard][res == 0 ? 0 : res == 1 ? 1 : 2]));
    const bool profiles = m_host.Facts().subProduct6;
    const std::array<int, 16>& rates = kRates[cls][standard];
    for (int ch = 0; ch < n; ++ch) {
        // Modes 0 and 2-5 have their resolution reset here; mode 1 is handled by the branch below.
        for (int m : {0, 2, 3, 4, 5})
            m_host.SetByte(kModeResolution + 16 * m + ch, 0);
        for (int m : {0, 2, 3, 4})
            m_host.SetByte(kModeRate[m] + ch, std::uint8_t(rates[std::size_t(ch)]));
        // With profiles, the four profile tables get the reset and the rates, and mode 1 is left
        // untouched.
        if (profiles) {
            for (int p = 0; p < 4; ++p) {
                m_host.SetByte(kProfileResolution + 16 * p + ch, 0);
                m_host.SetByte(kProfileRate + 16 * p + ch, std::uint8_t(rates[std::size_t(ch)]));
            }
        } else {
            m_host.SetByte(kModeResolution + 16 * 1 + ch, 0);
            m_host.SetByte(kModeRate[1] + ch, std::uint8_t(rates[std::size_t(ch)]));
        }
    }
}
