#pragma once
// SetupPageHost: what the model of a System page of the remote setup window
// needs of the world around it, with no widget in it:
//
// - the record being edited (host order while the setup window is open),
//   with bounds-checked byte access;
// - the firmware version the record carries (bytes 0 and 1);
// - the facts the connection holds (SetupConnectionFacts): channel count,
//   sub-product, feature flags, the logged-in account, the recorder's
//   language and PTZ protocol tables and its daylight-saving presets;
// - texts of the resource library;
// - the pop-up a model wants opened (SetupPopupRequest), which its view
//   hands to the frame (CSystemSetupPage::Ask);
// - for the few pages that use them, the program's local settings and the
//   main window's notices: the pages reach the main window only here.
//
// A page view makes one from its frame when it opens (CSystemSetupPage::Host);
// a test makes one from a record and facts of its own:
//
//   SetupDbRecord db;                      // host order, as the window keeps it
//   SetupConnectionFacts facts;            // no connection: 16 channels, account 0
//   facts.connected = true; facts.channels = 8;
//   SetupPageHost host(db, facts);
//   BasicPageModel model(host);
//
// The facts are a copy taken when the page opens: the receive thread may
// replace the connection's tables at any time, the page reads its copy.
//
// UI thread only (one host per open page).
#include "net/NetClient.h"
#include "net/Protocol.h"
#include "net/SetupDbRecord.h"
#include "platform/Message.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {
class SettingsStore;
}

struct SetupConnectionFacts {
    static constexpr int kLanguageSlots = 64;
    static constexpr int kDstRules = 100;

    bool connected = false;       // a connection object exists
    int channels = 16;            // 4, 8 or 16; 16 without a connection or for another count
    int subMajor = 0;             // sub_product_num_major
    int subMinor = 0;             // sub_product_num_minor
    bool sub52 = false;           // sub-product 5.2
    bool subProduct6 = false;     // sub-product 6
    bool featureA0 = false;       // feature flags A bit 0
    bool featureA1 = false;       // feature flags A bit 1
    bool featureA6 = false;       // feature flags A bit 6
    bool featureB1 = false;       // feature flags B bit 1
    int account = 0;              // the logged-in account (L), 0-7; 0 without a connection
    bool hasEtcInfoEx = false;    // the extended tables have arrived
    std::array<std::uint8_t, SYS_ETC_INFO_SIZE> etcInfo{};
    std::array<std::uint8_t, SYS_ETC_INFO_EX_SIZE> etcInfoEx{};
    DstInfoRecord dstInfo{};

    // A copy of what `client` holds now; the defaults above without one.
    static SetupConnectionFacts Read(const CNetClient* client);

    // language_map byte of a slot (0 empty, 1-13 the client's own list); 0 outside 0-63.
    int LanguageMap(int slot) const;
    // The recorder's English name of a slot (at most 15 characters, up to its
    // first zero); empty outside 0-63.
    std::string LanguageName(int slot) const;
    // A 16-byte name of the extended tables at byte `offset` + 16 * index,
    // up to its first zero; empty when it lies outside the table.
    std::string EtcExName(int offset, int index) const;
    // Daylight-saving preset rule k (0-99): start month, week, weekday, hour,
    // minute, end month, week, weekday, hour, minute. Empty outside 0-99.
    std::optional<std::array<std::uint8_t, 10>> DstRule(int k) const;
};

// A pop-up a page model asks for; `row` comes back with the answer through the
// page's ApplyListChoice / ApplySliderValue.
struct SetupPopupRequest {
    enum class Kind { List, Slider, Time };
    Kind kind = Kind::List;
    int row = 0;
    int width = 100;
    // List: the items (the frame's list shows at most 31) and its layout.
    QStringList items;
    bool fourColumns = false;
    // Slider: value, minimum, maximum. Time: hour, minute, second, with
    // `count` sliders (2: hour and minute, 3: with seconds).
    std::array<int, 3> values{};
    int count = 1;

    static SetupPopupRequest List(int row, QStringList items, int width, bool fourColumns = false);
    static SetupPopupRequest Slider(int row, int value, int minimum, int maximum, int width);
    static SetupPopupRequest Time(int row, int count, int hour, int minute, int second, int width);
};

// The program beyond the record and the connection: its local settings and
// the main window (none in a test's host).
struct SetupPageProgram {
    const platform::SettingsStore* settings = nullptr;
    platform::MessageTarget* mainWindow = nullptr;
};

class SetupPageHost {
public:
    using TextSource = std::function<QString(unsigned id)>;

    // `texts` unset: the resource library's.
    SetupPageHost(SetupDbRecord& db, SetupConnectionFacts facts, TextSource texts = TextSource(),
                  SetupPageProgram program = SetupPageProgram());

    SetupDbRecord& Db() const { return *m_db; }
    // One record byte; reads 0 and writes nothing outside the record.
    std::uint8_t Byte(int offset) const;
    bool SetByte(int offset, std::uint8_t value);

    // The firmware version of the record (bytes 0 and 1, as the frame reads them).
    int Major() const { return m_nMajor; }
    int Minor() const { return m_nMinor; }
    // Firmware strictly above major.minor (4.7: major above 4, or 4 with minor above 7).
    bool FirmwareAbove(int major, int minor) const;

    const SetupConnectionFacts& Facts() const { return m_facts; }

    // A text of the resource library ("" when missing).
    QString Text(unsigned id) const;

    // The program's local settings, or null.
    const platform::SettingsStore* Settings() const { return m_program.settings; }
    // Posts WM_VIEWER_NOTIFY (category x 65536 + code, first parameter
    // `sender`) to the main window; nothing without one.
    void PostMainWindowNotice(platform::WPARAM sender, int category, int code) const;

private:
    SetupDbRecord* m_db;
    SetupConnectionFacts m_facts;
    TextSource m_texts;
    SetupPageProgram m_program;
    int m_nMajor = 0;
    int m_nMinor = 0;
};
