#pragma once
// Window messages, notification categories, timer and button ids that the
// connection uses to report to the main window. Include this header instead of
// repeating the numbers elsewhere.
#include <cstdint>

constexpr unsigned WM_VIEWER_NOTIFY = 0x5226;  // w: sender, l: category * 65536 + code
constexpr unsigned WM_SETUP_DB_READY = 0x5227;
constexpr unsigned WM_PTZ_KEYPAD = 0x523F;
constexpr unsigned WM_DVR_TIME = 0x5254;     // to the daylight-saving page; w: the recorder's time
constexpr unsigned WM_AUDIO_LISTEN_ACK = 0x523D;
constexpr unsigned WM_AUDIO_LISTEN_NACK = 0x523E;
constexpr unsigned WM_ALARM_NOTICE = 0x5258;
constexpr unsigned WM_STOP_PLAYBACK = 0x525A;
constexpr unsigned WM_PLAYBACK_STARTED = 0x5252; // a remote playback has begun
// Firmware replies, to the firmware window (slot 18); w: the reason of a refusal.
constexpr unsigned WM_FW_UPDATE_ACK = 21034;
constexpr unsigned WM_FW_UPDATE_NACK = 21035;
constexpr unsigned WM_FW_DATA_RX_DONE = 21036;
constexpr unsigned WM_FW_DATA_RX_FAIL = 21037;
constexpr unsigned WM_FW_UPDATE_DONE = 21038;
constexpr unsigned WM_FW_UPDATE_FAIL = 21039;
constexpr unsigned TIMER_LOGIN_TIMEOUT = 0x5242;
constexpr unsigned LOGIN_TIMEOUT_MS = 60000;

constexpr int NOTIFY_SOCKET_ERROR = 0;
constexpr int NOTIFY_CONNECT_FAILED = 1;
constexpr int NOTIFY_DISCONNECTED = 2;
constexpr int NOTIFY_BYE = 3;
constexpr int NOTIFY_NO_DATA = 4;
constexpr int NOTIFY_LIVE_REFUSED = 5;
constexpr int NOTIFY_REQUEST_REFUSED = 6;
constexpr int NOTIFY_SETUP_UPDATE_REFUSED = 7;
constexpr int NOTIFY_FIRMWARE_DONE = 8;
constexpr int NOTIFY_SETUP_CRC_ERROR = 9;
constexpr int NOTIFY_SETUP_SAVED = 10;
constexpr int NOTIFY_FIRMWARE_FILES = 11;
constexpr int NOTIFY_AUDIO_REFUSED = 12;
constexpr int NOTIFY_DISK_SPACE = 13;
constexpr int NOTIFY_NO_PERMISSION = 15;
constexpr int NOTIFY_FACTORY_DEFAULT = 16;
constexpr int NOTIFY_NO_LOCAL_DATA = 17;
constexpr int NOTIFY_VERSION = 19;
constexpr int NOTIFY_REBOOT = 20;
// Live view runs on an open connection, yet no channel has sent a picture for
// the quiet limit (posted once a quiet spell by the main window itself).
constexpr int NOTIFY_RECORDER_QUIET = 30;

// Codes of NOTIFY_BYE past the recorder's farewell reasons 0..7: sessions the
// recorder ended for lack of a right.
constexpr int NOTIFY_BYE_NO_PERMISSION = 8; // BYE48 reason 37
constexpr int NOTIFY_BYE_LOGIN_RIGHT = 9;   // the account may no longer stay logged in, or is disabled
// The recorder ended a remote playback that was running. Code: the reason's
// code within NOTIFY_REQUEST_REFUSED, or NOTIFY_NO_REASON for a reason it does
// not list.
constexpr int NOTIFY_PLAYBACK_ENDED = 40;
// A remote search answer that is not shown as it came, and why (the code).
// The log's codes are posted by the All log page; its numbers are those the
// connection keeps of the last log answer (CNetClient::m_lastLogAnswer).
constexpr int NOTIFY_SEARCH_ANSWER = 41;
constexpr int SEARCH_ANSWER_TOO_LONG = 0;        // longer than the answer buffer: dropped
constexpr int SEARCH_ANSWER_LOG_SHORTENED = 1;   // more log records than are kept: the newest are listed
constexpr int SEARCH_ANSWER_LOG_RECORD_SIZE = 2; // the log's records give a size that cannot be read
constexpr int SEARCH_ANSWER_LOG_SHORT = 3;       // the log ends inside its first record
// Quit pressed while the recorder is given or writes a firmware image: the
// program stays (the main window's own notice).
constexpr int NOTIFY_QUIT_REFUSED = 42;
constexpr int NOTIFY_NO_REASON = 0xFF;

constexpr std::intptr_t MakeNotify(int category, int code)
{
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(category) << 16) + static_cast<std::uint32_t>(code));
}

// Main-window buttons the connection sets.
constexpr int IDC_BTN_CHANNEL_FIRST = 300; // 300..315
constexpr int IDC_BTN_LAYOUT_FIRST = 320;  // 320..328
constexpr int IDC_BTN_STEP_BACK = 340;
constexpr int IDC_BTN_REVERSE = 341;
constexpr int IDC_BTN_FORWARD = 342;
constexpr int IDC_BTN_PAUSE = 343;
constexpr int IDC_BTN_RECORD = 344;
constexpr int IDC_BTN_STOP_PLAY = 345;
constexpr int IDC_BTN_STEP_FORWARD = 346;
constexpr int IDC_BTN_PAN = 355;
constexpr int IDC_BTN_ZOOM = 356;
constexpr int IDC_BTN_CONNECT = 360;
constexpr int IDC_BTN_LIVE = 369;
constexpr int IDC_BTN_AUDIO = 378;

// Event log categories and codes written by the connection.
constexpr int EVENTLOG_CAT_CONNECTION = 2;
constexpr int EVENTLOG_LOGIN = 1;
constexpr int EVENTLOG_LOGOUT = 2;
constexpr int EVENTLOG_CONNECT_FAILED = 4;
