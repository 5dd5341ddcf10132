#pragma once
// Saves the picture of one channel tile as a snapshot file on a thread of its
// own. The display window's Save command makes one per shown channel, each with
// its own copy of the picture; the main window's sweep destroys and deletes a
// saver once its done flag is set.
#include "platform/Message.h"
#include "video/Snapshot.h"

#include <QFont>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Posted to the owner when a saver has finished (w: channel index, l: 1 written, 0 failed).
constexpr unsigned WM_SNAPSHOT_DONE = platform::WM_APP + 0x213;

class CSaveImageThread {
public:
    // What the saver takes from the display window and the settings when it runs.
    struct Source {
        std::string location;           // the Location setting; files go into its Saved folder
        bool pictureIsYuv = false;      // the display's YUV drawing path: planar YUV 4:2:0, else RGB24 bottom-up
        std::optional<QFont> modelFont; // the display window's font, the caption font's model
        std::function<std::tm()> localTime; // the PC's local time (file names of an empty base name)
    };

    // picture: pictureBytes bytes of the display buffer (at most one display
    // buffer, 1,244,160 bytes, is copied). The thread starts at once.
    CSaveImageThread(platform::MessageTarget* owner, int channel, int width, int height, const std::string& caption,
                     const std::uint8_t* picture, std::size_t pictureBytes, int saveFormat,
                     const std::string& baseName, Source source);
    ~CSaveImageThread();
    CSaveImageThread(const CSaveImageThread&) = delete;
    CSaveImageThread& operator=(const CSaveImageThread&) = delete;

    bool IsDone() const { return m_bDone.load(); }
    // Waits for the thread and frees the picture copy.
    void DestroyWindow();

    // The file the saver wrote (or tried to), once done.
    std::string GetPath() const;
    bool Succeeded() const { return m_bSucceeded.load(); }
    // Once done and failed: the Saved folder (without its last '/') and the
    // system's error number of the call that failed.
    std::string GetFolder() const;
    int GetSysError() const { return m_bDone.load() ? m_nSysError : 0; }

private:
    void ThreadProc();

    std::atomic<bool> m_bDone{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bSucceeded{false};
    platform::MessageTarget* m_pOwner;
    std::thread m_thread;
    int m_nChannel;
    int m_nWidth;
    int m_nHeight;
    std::string m_caption;
    std::vector<std::uint8_t> m_picture;
    int m_nSaveFormat;
    std::string m_baseName;
    Source m_source;
    std::string m_path;
    std::string m_folder;
    int m_nSysError = 0;
};
