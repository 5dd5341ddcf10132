#include "search/BackupStarter.h"

#include "net/Protocol.h"
#include "search/EventList.h"

#include <algorithm>
#include <cstdio>

std::string BackupSize::Text() const
{
    char text[32];
    std::snprintf(text, sizeof text, unitFlag ? "%d MByte" : "%d KByte", shownNumber);
    return text;
}

BackupSize MakeBackupSize(std::uint32_t sizeKB)
{
    BackupSize s;
    s.sizeKB = sizeKB;
    if (sizeKB < 1024) {
        s.shownNumber = int(sizeKB);
        s.unitFlag = 0;
    } else {
        s.shownNumber = int(sizeKB / 1024);
        s.unitFlag = 1;
    }
    return s;
}

BackupSizeVerdict JudgeBackupSize(std::uint32_t sizeKB, bool diskKnown, int freeMB, bool transferRunning)
{
    BackupSizeVerdict v;
    v.size = MakeBackupSize(sizeKB);
    const std::int64_t free = diskKnown ? freeMB : 0;
    const std::int64_t needed = sizeKB / 1024;
    if (free - needed >= kBackupReserveMB) {
        v.fits = true;
        v.enableCalculate = sizeKB == 0;
        v.enableBackup = sizeKB > 0 && !transferRunning;
        return v;
    }
    v.enableCalculate = true;
    v.neededMB = std::uint32_t(needed);
    // The notice shows these unsigned: less than the reserve free is none available.
    v.availableMB = std::uint32_t(std::max<std::int64_t>(free - kBackupReserveMB, 0));
    v.spareMB = int(std::clamp<std::int64_t>(free - needed, INT32_MIN, INT32_MAX));
    v.freeMB = int(free);
    return v;
}

TimeRangeRequest BackupEventRequest(const EventListItem& item, std::uint32_t channelMask, bool dataRequest)
{
    TimeRangeRequest r;
    r.channelMask = channelMask;
    r.kindBits = dataRequest ? 0 : KindBitsForEvent(std::uint8_t(item.kind));
    r.start = item.start;
    r.end = item.end;
    return r;
}

std::string CutBackupName(const std::string& typed, int limit)
{
    int chars = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // A character begins at every byte that does not continue one.
        if ((static_cast<unsigned char>(typed[i]) & 0xC0) != 0x80) {
            if (chars == limit)
                return typed.substr(0, i);
            ++chars;
        }
    }
    return typed;
}

bool BackupStarter::Calculate(const TimeRangeRequest& request)
{
    m_host.ClosePickers();
    if (!m_host.SendRequest(TRANS_ON_REQ, request))
        return false; // no answer will come: the window must not wait for one
    m_host.SetBusy(true);
    return true;
}

BackupSizeVerdict BackupStarter::ShowBackupSize(std::uint32_t sizeKB)
{
    int freeMB = 0, totalMB = 0;
    const bool known = m_host.GetDiskSpaceMB(&freeMB, &totalMB);
    BackupSizeVerdict v = JudgeBackupSize(sizeKB, known, freeMB, m_host.IsTransferRunning());
    m_size = v.size;
    if (!v.fits)
        m_host.ReportDiskShortage(v.neededMB, v.availableMB, v.spareMB, v.freeMB);
    return v;
}

bool BackupStarter::StartBackup(const TimeRangeRequest& request)
{
    m_host.ClosePickers();
    m_bCalledOff = false;
    if (!m_host.IsConnected())
        return false;
    std::string name;
    for (bool declined = false;; declined = true) {
        name = CutBackupName(m_host.AskFileName(name));
        // The prompt is modal: the connection may have gone meanwhile.
        if (!m_host.IsConnected())
            return false;
        // No name where the earlier backup was kept: the operator wants
        // nothing written (the first prompt's empty name is a time name).
        if (declined && name.empty()) {
            m_bCalledOff = true;
            return false;
        }
        if (!m_host.BackupNameInUse(name))
            break;
        const bool replace = m_host.AskReplace(name);
        // A lost connection closes the question unanswered.
        if (!m_host.IsConnected())
            return false;
        if (replace) {
            // Nothing of the earlier backup stays beside the new one.
            if (!m_host.RemoveBackup(name)) {
                m_bCalledOff = true;
                return false;
            }
            break;
        }
    }
    m_host.StartWriter(m_size, name);
    m_host.BeginTransfer();
    return m_host.SendRequest(TRANS_DATA_REQ, request);
}
