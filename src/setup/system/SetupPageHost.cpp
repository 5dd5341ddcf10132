/*
 * Implements the page host and the two plain types beside it. SetupConnectionFacts::Read copies a
 * connection's hello values, atomic flags and tables into a value the page keeps. Its accessors
 * range-check every slot, offset and rule index before touching those copies. SetupPopupRequest's
 * factories fill only the fields their kind uses. The host reads the firmware version once, guards
 * every record byte access, and routes texts and main-window notices to whatever the constructor
 * was given.
 */
#include "setup/system/SetupPageHost.h"

#include "net/NetNotify.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// SetupConnectionFacts

SetupConnectionFacts SetupConnectionFacts::Read(const CNetClient* client)
{
    SetupConnectionFacts f;
    // No client means the defaults: not connected, 16 channels, account 0, zeroed tables.
    if (!client)
        return f;
    f.connected = true;
    const int n = client->m_hello.channel_num;
    // Any count outside 1-16 is treated as 16.
    f.channels = n >= 1 && n <= 16 ? n : 16;
    f.subMajor = client->m_hello.sub_product_num_major;
    f.subMinor = client->m_hello.sub_product_num_minor;
    f.sub52 = client->m_bSub52.load();
    f.subProduct6 = client->m_bSubProduct6.load();
    f.featureA0 = client->m_bFeatureA0.load();
    f.featureA1 = client->m_bFeatureA1.load();
    f.featureA6 = client->m_nFeatureA6.load() != 0;
    f.featureB1 = client->m_bFeatureB1.load();
    f.account = client->m_nAccount.load();
    f.hasEtcInfoEx = client->m_bEtcInfoEx.load();
    f.etcInfo = client->GetSysEtcInfo();
    f.etcInfoEx = client->GetSysEtcInfoEx();
    f.dstInfo = client->GetDstInfo();
    return f;
}

int SetupConnectionFacts::LanguageMap(int slot) const
{
    return slot >= 0 && slot < kLanguageSlots ? etcInfo[std::size_t(slot)] : 0;
}

std::string SetupConnectionFacts::EtcExName(int offset, int index) const
{
    if (offset < 0 || index < 0)
        return {};
    // Each name is 16 bytes wide; offset 0 and index 3 give bytes 48-63. Negative inputs were
    // rejected above, so this arithmetic cannot go below zero.
    const std::size_t start = std::size_t(offset) + 16u * std::size_t(index);
    // The whole 16 bytes must fit; a name that would run past the table's end is empty rather than
    // cut short.
    if (start + 16 > etcInfoEx.size())
        return {};
    const char* p = reinterpret_cast<const char*>(etcInfoEx.data() + start);
    return std::string(p, strnlen(p, 16));
}

std::string SetupConnectionFacts::LanguageName(int slot) const
{
    if (slot < 0 || slot >= kLanguageSlots)
        return {};
    // 16 bytes of which a full one has no room for its zero: 15 characters at most.
    std::string name = EtcExName(0, slot);
    // EtcExName can return 16 characters when no zero is found; this cuts that case to 15.
    if (name.size() > 15)
        name.resize(15);
    return name;
}

std::optional<std::array<std::uint8_t, 10>> SetupConnectionFacts::DstRule(int k) const
{
    if (k < 0 || k >= kDstRules)
        return std::nullopt;
    std::array<std::uint8_t, 10> rule{};
    // Only the first 10 bytes of rule k are copied.
    std::memcpy(rule.data(), dstInfo.rules[k], rule.size());
    return rule;
}

// ---------------------------------------------------------------------------
// SetupPopupRequest

SetupPopupRequest SetupPopupRequest::List(int row, QStringList items, int width, bool fourColumns)
{
    SetupPopupRequest r;
    r.kind = Kind::List;
    r.row = row;
    r.items = std::move(items);
    r.width = width;
    r.fourColumns = fourColumns;
    return r;
}

SetupPopupRequest SetupPopupRequest::Slider(int row, int value, int minimum, int maximum, int width)
{
    SetupPopupRequest r;
    r.kind = Kind::Slider;
    r.row = row;
    // Items, layout and count keep their defaults; only the three values are filled for a slider.
    r.values = {value, minimum, maximum};
    r.width = width;
    return r;
}

SetupPopupRequest SetupPopupRequest::Time(int row, int count, int hour, int minute, int second, int width)
{
    SetupPopupRequest r;
    r.kind = Kind::Time;
    r.row = row;
    r.count = count;
    // `count` tells the frame how many of the three values to show, so a count of 2 leaves the
    // zero seconds unused.
    r.values = {hour, minute, second};
    r.width = width;
    return r;
}

// ---------------------------------------------------------------------------
// SetupPageHost

SetupPageHost::SetupPageHost(SetupDbRecord& db, SetupConnectionFacts facts, TextSource texts,
                             SetupPageProgram program)
    : m_db(&db), m_facts(std::move(facts)), m_texts(std::move(texts)), m_program(program),
      m_nMajor(db.Get(setupdb::kVersionMajor)), m_nMinor(db.Get(setupdb::kVersionMinor))
{
}

// Category and code are packed by MakeNotify. A host built without a main window, as in tests,
// drops the notice silently.
void SetupPageHost::PostMainWindowNotice(platform::WPARAM sender, int category, int code) const
{
    if (m_program.mainWindow)
        m_program.mainWindow->PostMessage(WM_VIEWER_NOTIFY, sender, MakeNotify(category, code));
}

std::uint8_t SetupPageHost::Byte(int offset) const
{
    // A negative offset or one at or past kSize reads as 0 instead of indexing outside the record.
    if (offset < 0 || std::size_t(offset) >= SetupDbRecord::kSize)
        return 0;
    return m_db->Data()[offset];
}

bool SetupPageHost::SetByte(int offset, std::uint8_t value)
{
    if (offset < 0 || std::size_t(offset) >= SetupDbRecord::kSize)
        return false;
    // Writes into the record the host points at; the record must outlive the host.
    m_db->Data()[offset] = value;
    return true;
}

bool SetupPageHost::FirmwareAbove(int major, int minor) const
{
    // For example, with firmware 4.1 FirmwareAbove(4, 1) is false, while 4.2 and 5.0 give true.
    return m_nMajor > major || (m_nMajor == major && m_nMinor > minor);
}

QString SetupPageHost::Text(unsigned id) const
{
    // A text source given at construction replaces the resource library entirely, even for ids it
    // has no text for.
    if (m_texts)
        return m_texts(id);
    return platform::Resources::Instance().LoadString(id);
}
