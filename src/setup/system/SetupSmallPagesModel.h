#pragma once
// The logic of two small System pages: auto delete (record byte 3104, days
// 0-99, 0 meaning never) and the miscellaneous options (up to four one-byte
// options whose rows depend on the recorder).
#include "setup/system/SetupPageHost.h"

#include <optional>

class AutoDeleteModel {
public:
    static constexpr int kField = 3104, kMax = 99;
    explicit AutoDeleteModel(SetupPageHost& host) : m_host(host) {}
    // The slider position of the stored value (a value above 99 shows at 99
    // and stays stored until the slider moves).
    int Position() const;
    // Text 5243 for 0, else the days and text 5342.
    QString Text(int position) const;
    void Store(int position);

private:
    SetupPageHost& m_host;
};

class EtcOptionsModel {
public:
    static constexpr int kRows = 4;
    explicit EtcOptionsModel(SetupPageHost& host);

    // Row 2 (the RS485 role): a connection, sub-product 5 without 5.2, firmware
    // 5 or more. Row 3: a connection, firmware above 4.6 and feature flag B1.
    bool RowShown(int row) const;
    // The place (0-3) a shown row takes: row 3 moves up when row 2 is hidden.
    int Place(int row) const;
    // Row backgrounds drawn: two, and one more for each of rows 2 and 3 shown.
    int BarCount() const;
    // The record byte of a row and the texts of its values.
    static int Field(int row);
    QStringList Values(int row) const;
    // The text of the stored value; empty for a value outside the list.
    QString Text(int row) const;
    std::optional<SetupPopupRequest> PopupFor(int row) const;
    // Stores a choice that differs from the stored value; true when it did.
    bool Choose(int row, int index);

private:
    SetupPageHost& m_host;
    bool m_bRs485 = false;
    bool m_bRow3 = false;
};
