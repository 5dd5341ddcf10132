#pragma once
// What the three PTZ pages of the remote setup's System menu do to the
// configuration record, without a window: the camera page (id, protocol and
// baud code of every channel), the controller page (the same for the one
// keyboard, element 0 of its arrays) and the speed page (four speed words per
// channel).
//
// The recorder decides which protocols exist and which baud rates each offers
// (SYS_ETC_INFO, or SYS_ETC_INFO_EX once it has arrived); PtzProtocolTable is
// that table as the pages use it. Every code read from the record or from the
// recorder is looked up with a bounds check: a code outside the tables shows
// an empty text and indexes nothing.
//
// The record is in host order (the remote setup window's rule while it is
// open). UI thread only.
#include "net/SetupDbRecord.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ptzsetup {

constexpr int kProtocolSlots = 64; // entries of a recorder's protocol table
constexpr int kBaudEntries = 64;   // entries of the baud list (0-5 named)
constexpr int kListRows = 31;      // what the list pop-up can show

enum class Device { Camera, Keyboard };
constexpr int kTabId = 0, kTabProtocol = 1, kTabBaud = 2; // the camera and controller tabs

// The client's own protocol names (slots 1-64; the basic table points into them).
QString ClientProtocolName(Device device, int slot);
// Baud list entry `code` ("2400 bps" ... "76800 bps" for 0-5), empty otherwise.
QString BaudText(int code);

// A recorder's protocol table for one device, in the form in use.
class PtzProtocolTable {
public:
    PtzProtocolTable() = default; // every entry empty: a recorder that sent nothing

    // From the SYS_ETC_INFO payload (320 bytes; a shorter one counts as zeroed).
    static PtzProtocolTable FromBasic(Device device, const std::uint8_t* etcInfo, std::size_t length);
    // From the SYS_ETC_INFO_EX payload (3200 bytes; a shorter one counts as zeroed).
    static PtzProtocolTable FromExtended(Device device, const std::uint8_t* etcInfoEx, std::size_t length);

    bool IsExtended() const { return m_bExtended; }
    // Entry `code` is empty (no such protocol); codes outside 0-63 are empty.
    bool IsEmpty(int code) const;
    // The protocol's name; empty for an empty entry or a code outside the table.
    QString Name(int code) const;
    // How many baud list entries the protocol offers (0 outside the table).
    int BaudCount(int code) const;
    // The codes the protocol list offers: the entries that are not empty, in
    // order, at most kListRows of them.
    std::vector<int> ListedCodes() const;

private:
    bool m_bExtended = false;
    std::array<bool, kProtocolSlots> m_present{};
    std::array<QString, kProtocolSlots> m_names;
    std::array<std::uint8_t, kProtocolSlots> m_baudCounts{};
};

// The id list: the Off text, "1" ... "5", "-1", "+1".
QStringList IdListItems(const QString& offText);
// "%d" of an id, the Off text for 0.
QString IdText(int id, const QString& offText);

// The camera page's three arrays (Device::Camera, a row per channel) or the
// controller page's element 0 (Device::Keyboard, row 0 only).
class PtzDeviceModel {
public:
    PtzDeviceModel(SetupDbRecord& db, Device device, const QString& offText);

    // The table in use; the pages refresh it whenever they show or offer a
    // protocol, since the recorder may send its tables at any time.
    void SetTable(const PtzProtocolTable& table) { m_table = table; }
    const PtzProtocolTable& Table() const { return m_table; }

    Device GetDevice() const { return m_device; }
    int Rows() const { return m_device == Device::Camera ? 16 : 1; }
    int Id(int row) const;
    int Protocol(int row) const;
    int Baud(int row) const;

    // What the value label of a row shows on a tab.
    QString ValueText(int tab, int row) const;
    // The items the list pop-up offers for a row's value on a tab. The list
    // opens even when it offers nothing, except the keyboard's with the
    // recorder's own tables: without a first protocol name it has no protocol
    // list, and without a rate for its protocol no baud list (nothing here).
    // The protocol codes behind the offered names are kept, so the choice
    // stores the code it names.
    std::optional<QStringList> ListItems(int tab, int row);
    static int ListWidth(int tab) { return tab == kTabId ? 100 : 140; }

    // A list choice made on targets.front(), for every target row (the
    // ticked-row rule has picked them). False when it changes nothing.
    bool ApplyListChoice(int tab, const std::vector<int>& targets, int choice);
    // The id slider of targets.front() moved to `pos`: every target's id.
    void ApplySlider(const std::vector<int>& targets, int pos);

private:
    bool IsRow(int row) const { return row >= 0 && row < Rows(); }
    void SetId(int row, int id);

    SetupDbRecord& m_db;
    Device m_device;
    QString m_offText;
    setupdb::Bytes m_id, m_protocol, m_baud;
    PtzProtocolTable m_table;
    std::vector<int> m_offeredCodes; // behind the last protocol list offered
    int m_nOfferedBauds = 0;         // entries of the last baud list offered
};

// The speed page: four tabs (pan low, pan high, tilt low, tilt high) of a
// 16-bit word per channel, stored as speed - 1 (0-9 for 1-10).
class PtzSpeedModel {
public:
    static constexpr int kTabs = 4;
    static constexpr int kMin = 0, kMax = 10; // the slider's range

    explicit PtzSpeedModel(SetupDbRecord& db) : m_db(db) {}

    static setupdb::Word16 Field(int tab);
    // The slider's position for the stored word: word + 1 clamped into 0-10
    // (a stored 12 shows 10 and is kept until that row is set).
    int SliderPos(int tab, int row) const;
    // The slider of targets.front() moved to `pos`: 0 snaps back to 1; every
    // target stores position - 1. Returns the position the sliders take.
    int ApplySlider(int tab, const std::vector<int>& targets, int pos);

private:
    SetupDbRecord& m_db;
};

} // namespace ptzsetup
