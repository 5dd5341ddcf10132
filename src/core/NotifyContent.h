#pragma once
// What a notice shows: for a category and code of WM_VIEWER_NOTIFY, the lines
// of the message dialog, its buttons and what OK does, from the state the
// notice depends on. Pure logic: the main window's dispatcher
// (ViewerNotify.cpp) measures the lines, runs the dialog and acts.
#include "net/LogRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the dispatcher does with the operator's answer.
enum class NotifyAction {
    None,
    ReopenSearch,      // OK: the remote search command; Cancel: forget the search resume
    ResendSetup,       // OK: send the configuration record again
    RebootWithRight,   // OK: reboot when the account holds the reboot right
    RunFirmware,       // OK: run the firmware dialog; either way it is released
    ReleaseFirmware,   // the firmware dialog is released
    InitDb,            // OK: re-initialise the recorder's configuration
    RebootWithPassword // the password prompt first, then this confirmation
};

struct NotifyLine {
    std::string text;
    bool fixedFactor = false; // measured with the factor 1.2 whatever the language
};

struct NotifyContent {
    bool shown = false;
    int buttonMode = 1; // 1 OK alone, 2 Cancel alone, 0 both
    std::vector<NotifyLine> lines;
    NotifyAction action = NotifyAction::None;
    bool clearSizes = false; // the refused transfer's sizes were shown: clear them
};

// The state some notices depend on.
struct NotifyContext {
    bool connected = false;
    bool loggedIn = false;
    bool resumePending = false;     // the connection holds a valid search resume
    std::uint32_t neededSize = 0;   // the refused transfer's sizes kept by the connection
    std::uint32_t availableSize = 0;
    int diskFreeMB = -1;            // the download drive's free megabytes at a backup's shortage (-1: none)
    bool searchWindow = false;      // a remote search window exists
    int spareMB = 0;                // its spare megabytes
    std::string recorderAddress;    // ADDRESS:PORT the last connect went to
    std::array<std::uint16_t, 4> version{};
    int quietSeconds = 10;      // the quiet limit of live pictures
    int readLimitSeconds = 180; // the silence that ends the connection
    LogAnswerSummary logAnswer; // what the last log answer held
    // The firmware dialog has handed the recorder an image whose write has
    // not been answered: a connection lost now leaves the upgrade's outcome open.
    bool firmwareWriting = false;
    // The edited setup record went to the recorder and no answer came: a
    // connection lost now leaves open whether the settings were stored.
    bool setupUnconfirmed = false;
};

// Texts of a session that goes quiet or that the recorder ends for lack of a
// right ("%1": seconds). The tiles' own texts are the display window's.
enum : unsigned {
    IDS_RECORDER_QUIET = 40102,
    IDS_RECORDER_QUIET_WAIT = 40103,
    IDS_BYE_NO_PERMISSION = 40104,
    IDS_BYE_LOGIN_RIGHT = 40105,
};
// Texts of a remote search answer that is not shown as it came ("%1": a
// number), and of a connection lost while the recorder writes firmware.
enum : unsigned {
    IDS_LOG_HOLDS = 40300,
    IDS_LOG_NEWEST_LISTED = 40301,
    IDS_LOG_UNREADABLE = 40302,
    IDS_LOG_RECORD_SIZE = 40303,
    IDS_LOG_SHORT = 40304,
    IDS_ANSWER_TOO_LONG = 40305,
    IDS_ANSWER_NOT_SHOWN = 40306,
    IDS_FIRMWARE_MAY_NOT_BE_DONE = 40310,
    IDS_FIRMWARE_CHECK_VERSION = 40311,
    IDS_QUIT_REFUSED_UPGRADING = 40312,
    IDS_QUIT_AFTER_UPGRADE = 40313,
};
// Texts of a connection lost before the recorder answered the setup record sent.
enum : unsigned {
    IDS_SETUP_MAY_NOT_BE_STORED = 40360,
    IDS_SETUP_CHECK_AFTER_RECONNECT = 40361,
};
// The text with "%1" replaced by the number (a text of the resource library is
// never used as a printf format).
std::string WithCount(std::string text, int count);

// Loads a text of the resource library ("" when missing).
using TextLoader = std::function<std::string(unsigned id)>;

// The text with each "%n" (n = 1 to 9) replaced by the n-th value. Texts of
// the resource library are never used as a printf format.
std::string FillText(const std::string& text, const std::vector<std::string>& values);

NotifyContent BuildNotifyContent(int category, int code, const NotifyContext& context, const TextLoader& load);

// The factor a measured line width is scaled by: 0.9 for Japanese (1041),
// 1.0 for Korean (1042), 1.2 for any other language.
double NotifyWidthFactor(unsigned languageId);
