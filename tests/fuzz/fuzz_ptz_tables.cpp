// The PTZ pages: the recorder's protocol table (SYS_ETC_INFO, or
// SYS_ETC_INFO_EX) read for the cameras or the keyboard, and the rows of the
// configuration record edited through the lists and sliders the pages offer.
// Whatever the recorder sent and the record holds, the lists offer no more
// than they can show, a protocol chosen is one the table has, a rate chosen
// is one that protocol offers, and speeds stay within the slider's range.
//
// Input: one byte (bit 0: the keyboard instead of the cameras; bit 1: the
// extended table), the table (its size, zeros past the input's end), the ids,
// protocols and rates of the 16 rows, then steps of [what][row][choice]:
// what % 4 is 0-2 a list tab (id, protocol, rate) or 3 a speed slider.
// At most kMaxSteps steps are taken: a row reaches any state the pages allow
// in a few, and longer inputs would only repeat them more slowly.
#include "FuzzTarget.h"

#include "net/Protocol.h"
#include "setup/system/PtzSetupModel.h"

using namespace ptzsetup;

namespace {
constexpr int kMaxSteps = 64;
}

KELM_FUZZ_TARGET(ptz_tables)
{
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const Device device = (setup & 1) ? Device::Keyboard : Device::Camera;
    const bool extended = setup & 2;
    std::vector<std::uint8_t> info = in.Bytes(extended ? SYS_ETC_INFO_EX_SIZE : SYS_ETC_INFO_SIZE);
    const std::size_t sent = info.size();
    info.resize(extended ? SYS_ETC_INFO_EX_SIZE : SYS_ETC_INFO_SIZE, 0);
    // A table cut short counts as zeroed, never as read past its end.
    const PtzProtocolTable table = extended ? PtzProtocolTable::FromExtended(device, info.data(), sent)
                                            : PtzProtocolTable::FromBasic(device, info.data(), sent);
    FUZZ_CHECK(table.IsExtended() == extended);
    const std::vector<int> listed = table.ListedCodes();
    FUZZ_CHECK(int(listed.size()) <= kListRows);
    for (int code : listed)
        FUZZ_CHECK(code >= 0 && code < kProtocolSlots && !table.IsEmpty(code));
    FUZZ_CHECK(table.IsEmpty(-1) && table.IsEmpty(kProtocolSlots) && table.Name(kProtocolSlots).isEmpty());

    SetupDbRecord db;
    const setupdb::Bytes fields[3] = {
        device == Device::Camera ? setupdb::kPtzCameraId : setupdb::kPtzKeyboardId,
        device == Device::Camera ? setupdb::kPtzCameraProtocol : setupdb::kPtzKeyboardProtocol,
        device == Device::Camera ? setupdb::kPtzCameraBaud : setupdb::kPtzKeyboardBaud};
    for (const setupdb::Bytes& f : fields)
        for (int row = 0; row < 16; ++row)
            db.Set(f, row, in.Byte());

    PtzDeviceModel model(db, device, QStringLiteral("Off"));
    model.SetTable(table);
    PtzSpeedModel speed(db);
    std::vector<int> targets;
    for (int step = 0; step < kMaxSteps && in.Left() > 0; ++step) {
        const int what = in.Byte() % 4;
        const int row = in.Byte() % 20; // a few rows past the last
        const int choice = std::int8_t(in.Byte());
        targets.assign({row, (row + 1) % 16, (row + 7) % 20});
        if (what == 3) {
            const int tab = choice & 3;
            const int pos = speed.ApplySlider(tab, targets, choice >> 2);
            FUZZ_CHECK(pos >= 1 && pos <= PtzSpeedModel::kMax);
            for (int r = 0; r < 16; ++r)
                FUZZ_CHECK(speed.SliderPos(tab, r) >= PtzSpeedModel::kMin && speed.SliderPos(tab, r) <= PtzSpeedModel::kMax);
            continue;
        }
        const std::optional<QStringList> offered = model.ListItems(what, row);
        const QStringList items = offered.value_or(QStringList());
        FUZZ_CHECK(items.size() <= std::max(kListRows, 8));
        const int protocolBefore = model.Protocol(row);
        const bool changed = model.ApplyListChoice(what, targets, choice);
        FUZZ_CHECK(!changed || (row < model.Rows() && choice >= 0 && choice < std::max<int>(items.size(), what == kTabId ? 8 : 0)));
        if (changed && what == kTabProtocol) {
            FUZZ_CHECK(model.Protocol(row) == listed[std::size_t(choice)]);
            const int bauds = table.BaudCount(model.Protocol(row));
            FUZZ_CHECK(bauds == 0 || model.Baud(row) < bauds);
        }
        if (!changed && what == kTabProtocol)
            FUZZ_CHECK(model.Protocol(row) == protocolBefore);
        if (changed && what == kTabBaud)
            FUZZ_CHECK(model.Baud(row) == choice && choice < table.BaudCount(model.Protocol(row)));
        for (int tab = kTabId; tab <= kTabBaud; ++tab)
            (void)model.ValueText(tab, row);
    }
}
