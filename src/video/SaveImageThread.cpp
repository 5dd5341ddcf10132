/*
 * Saves one channel's picture as a snapshot file on its own thread. The constructor copies the
 * picture and caption and starts ThreadProc at once. ThreadProc builds the file name and the Saved
 * folder, has a CSnapshotWriter write the file, then posts WM_SNAPSHOT_DONE to the owner. GetPath,
 * GetFolder and GetSysError return their values only once the done flag is set, because ThreadProc
 * writes those fields before setting it. DestroyWindow, which the destructor also runs, joins the
 * thread and frees the copy.
 */
#include "video/SaveImageThread.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

CSaveImageThread::CSaveImageThread(platform::MessageTarget* owner, int channel, int width, int height,
                                   const std::string& caption, const std::uint8_t* picture,
                                   std::size_t pictureBytes, int saveFormat, const std::string& baseName,
                                   Source source)
    : m_pOwner(owner), m_nChannel(channel), m_nWidth(width), m_nHeight(height),
      m_caption(caption.substr(0, 259)), m_nSaveFormat(saveFormat), m_baseName(baseName),
      m_source(std::move(source))
{
    // A null picture leaves the copy empty, and SaveFrame then rejects it with EINVAL because it
    // holds too few bytes.
    if (picture != nullptr)
        m_picture.assign(picture, picture + std::min(pictureBytes, SNAPSHOT_PICTURE_BYTES));
    m_bRunning.store(true);
    // The thread starts last because ThreadProc reads every member set above.
    m_thread = std::thread(&CSaveImageThread::ThreadProc, this);
}

CSaveImageThread::~CSaveImageThread()
{
    DestroyWindow();
}

void CSaveImageThread::DestroyWindow()
{
    if (m_thread.joinable())
        m_thread.join();
    m_picture.clear();
    m_picture.shrink_to_fit();
}

std::string CSaveImageThread::GetPath() const
{
    // ThreadProc writes m_path before it stores m_bDone, so a caller that sees the flag also sees
    // the whole string.
    return m_bDone.load() ? m_path : std::string();
}

std::string CSaveImageThread::GetFolder() const
{
    return m_bDone.load() ? m_folder : std::string();
}

void CSaveImageThread::ThreadProc()
{
    CSnapshotWriter writer;
    writer.SetFont(m_source.modelFont ? &*m_source.modelFont : nullptr, 16, 400, "Tahoma");

    std::tm now{};
    if (m_source.localTime) {
        now = m_source.localTime();
    } else {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    const std::string name = SnapshotFileName(m_baseName, m_nChannel, now);

    std::string folder = m_source.location;
    // An empty Location gives the relative folder Saved/, which lies under the process's working
    // directory.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    folder += "Saved";
    m_folder = folder;
    folder += '/';
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec == std::errc::file_exists)
        ec = std::make_error_code(std::errc::not_a_directory); // a file stands where the folder goes
    // The path is set even when the folder could not be made, so GetPath still names the file that
    // was tried.
    m_path = folder + name + SnapshotExtension(m_nSaveFormat);

    // A folder that cannot be made says why better than the file that then
    // cannot be opened in it.
    const bool ok = !ec
                    && writer.SaveFrame(m_picture.data(), m_picture.size(), m_nWidth, m_nHeight,
                                        m_source.pictureIsYuv ? SnapshotPixels::YUV420 : SnapshotPixels::RGB24,
                                        m_nSaveFormat, folder, name, m_caption, platform::RGB(0, 255, 255));
    // The error is 0 on success; otherwise it is the folder error when the folder could not be
    // made, else the writer's error.
    m_nSysError = ok ? 0 : ec ? ec.value() : writer.GetLastError();
    m_bSucceeded.store(ok);
    m_bRunning.store(false);
    // Done before the notice: the owner may look at IsDone and GetPath the
    // moment it gets WM_SNAPSHOT_DONE. DestroyWindow still waits for this post.
    m_bDone.store(true);
    if (m_pOwner)
        m_pOwner->PostMessage(WM_SNAPSHOT_DONE, static_cast<platform::WPARAM>(m_nChannel), ok ? 1 : 0);
}
