// What the main window hands on of the records the connection keeps (camera
// presence for the display window; the decoders' titles and covert channels
// come with their snapshot, ViewerHosts.cpp), its own copy of the
// configuration record, and the PTZ command a lost right calls for.
#include "core/ViewerDlg.h"

#include "net/NetClient.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace {

// Guards m_setupDb between the receive thread that stores a fetched record
// and the UI thread that reads it back for the update.
std::mutex g_setupDbLock;

} // namespace

int CViewerDlg::GetCameraPresence(int channel)
{
    CNetClient* client = m_pNetClient;
    return client ? client->GetCameraPresence(channel) : 0;
}

void CViewerDlg::StoreSetupDb(const std::uint8_t* data, std::size_t n)
{
    std::lock_guard<std::mutex> lock(g_setupDbLock);
    m_setupDb.Assign(data, n);
}

void CViewerDlg::ReadSetupDb(std::uint8_t* out, std::size_t n)
{
    // Network order whatever order the copy is in: a copy the setup window
    // left in host order (Cancel) never goes out as it stands.
    std::lock_guard<std::mutex> lock(g_setupDbLock);
    std::array<std::uint8_t, SetupDbRecord::kSize> wire = m_setupDb.NetworkBytes();
    const std::size_t take = std::min(n, wire.size());
    std::memcpy(out, wire.data(), take);
    if (n > take)
        std::memset(out + take, 0, n - take);
    explicit_bzero(wire.data(), wire.size());
}

void CViewerDlg::WipeSetupDb()
{
    std::lock_guard<std::mutex> lock(g_setupDbLock);
    m_setupDb.Wipe();
}

void CViewerDlg::ReissuePtzCommand(int mode)
{
    RunOnUiThread([this, mode] { OnCommand(mode == 0 ? IDC_PAN : IDC_ZOOM, platform::BN_CLICKED); });
}
