#pragma once
// The time server page's model: synchronisation on or off (record byte
// 4141), the server kind (4144: built-in name 4148, host name 4184, IP
// address 4180) and the recorder's city (4140), shown on a world map whose
// strip of the city lights up.
#include "setup/system/SetupPageHost.h"

#include <array>
#include <optional>

class NtpPageModel {
public:
    enum { CITY = 4140, SYNC = 4141, KIND = 4144, BUILT_IN = 4148, ADDRESS = 4180, HOST = 4184 };
    static constexpr int kNameRoom = 32;
    enum Row { ROW_CITY = 0, ROW_SYNC = 1, ROW_KIND = 2 };
    enum class ServerField { BuiltIn, HostName, Address, Empty };

    explicit NtpPageModel(SetupPageHost& host);

    // City 24 is offered above firmware 4.1.
    bool MoreCities() const { return m_bMoreCities; }
    int City() const;
    // Text 5243 for city 0, 5779 + n for city n; empty for a city the firmware has not.
    QString CityName(int city) const;
    // The city list in its order: above 4.1 cities 0-10, 24, 11-23; else 0-23.
    QStringList CityList() const;
    // The city of a list entry; -1 outside the list.
    int CityOfEntry(int entry) const;

    bool SyncOn() const { return m_host.Byte(SYNC) != 0; }
    int Kind() const { return m_host.Byte(KIND); }
    QString SyncText() const;  // off/on text of byte 4141 (0 or 1), else ""
    QString KindText() const;  // 5495-5497 for kinds 0-2, else ""
    ServerField Field() const;
    QString BuiltInName() const;
    QString HostName() const;
    std::array<std::uint8_t, 4> Address() const;

    std::optional<SetupPopupRequest> PopupFor(int row) const;
    // Stores a list choice; false when it was out of range.
    bool ApplyListChoice(int row, int index);
    // The host name edit changed: written only under kind 1, 32 bytes at most
    // (32 characters fill the field with no zero; nothing past it is touched).
    void SetHostName(const QString& text);
    void SetAddress(const std::array<std::uint8_t, 4>& address);

    // The map: its place, and the bitmap and place of the city's strip (none for city 0).
    static constexpr int kMapLeft = 13, kMapTop = 97, kMapRight = 393, kMapBottom = 297;
    struct Strip {
        unsigned bitmap;
        int left, right;
    };
    std::optional<Strip> StripOf(int city) const;

private:
    SetupPageHost& m_host;
    bool m_bMoreCities = false;
};
