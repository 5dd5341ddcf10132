#pragma once
// CIpAddressCtrl: an IPv4 address field of four number fields (0-255, digits
// only, three at most) separated by dots. Any change of a field tells the
// parent WM_COMMAND (the control's id, IPN_FIELDCHANGED). A blank field reads 0.
//
// UI thread only.
#include "platform/Window.h"
#include "ui/DigitEdit.h"

#include <array>
#include <cstdint>

constexpr int IPN_FIELDCHANGED = 0x0301;

class CIpAddressCtrl : public platform::Window {
    Q_OBJECT
public:
    explicit CIpAddressCtrl(QWidget* parent = nullptr);

    // The four fields, the first first; a number above 255 reads 255.
    std::array<std::uint8_t, 4> GetAddress() const;
    void SetAddress(const std::array<std::uint8_t, 4>& address);
    void SetTextColor(platform::COLORREF color);
    CDigitEdit& Field(int i) { return m_field[std::size_t(i)]; }

protected:
    void PreSubclassWindow() override;
    void OnCommand(int id, int code) override;
    void OnSize(int cx, int cy) override;
    bool OnEraseBkgnd(platform::Dc& dc) override;
    void OnPaint(platform::Dc& dc) override;

private:
    void PlaceFields();

    std::array<CDigitEdit, 4> m_field;
    bool m_bSetting = false;
};
