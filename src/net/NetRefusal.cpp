/*
 * Turns a refusal message from the recorder and its reason into a notice value, or -1 when that
 * message does not report that reason. RefusalNotify picks the reasons each message lists and the
 * category it reports in. The code functions give a reason's place within a category, and Notice
 * joins category and code through MakeNotify. Request adds the no-data notice for the messages
 * that report reason 83 that way.
 */
#include "net/NetRefusal.h"

#include "net/NetNotify.h"
#include "net/Protocol.h"

#include <initializer_list>

namespace {

// The code of each reason within its category.
int RequestCode(std::int32_t reason)
{
    // A reason missing here gives -1, which Notice turns into no notice. For example,
    // REASON_NO_SPACE (87) gives code 5.
    switch (reason) {
    case 1: return 0;
    case 2: return 1;
    case 86: return 3;
    case 53: return 4;
    case REASON_NO_SPACE: return 5;
    case 98: return 6;
    case 97: return 7;
    default: return -1;
    }
}

int LiveCode(std::int32_t reason)
{
    switch (reason) {
    case 1: return 0;
    case 65: return 1;
    case 66: return 2;
    default: return -1;
    }
}

int SetupUpdateCode(std::int32_t reason)
{
    switch (reason) {
    case 1: return 0;
    case 81: return 1;
    case 51: return 2;
    case 97: return 3;
    default: return -1;
    }
}

int AudioCode(std::int32_t reason)
{
    switch (reason) {
    case 54: return 0;
    case 55: return 1;
    default: return -1;
    }
}

// A linear scan; an empty list matches nothing.
bool Listed(std::int32_t reason, std::initializer_list<std::int32_t> reasons)
{
    for (std::int32_t r : reasons)
        if (r == reason)
            return true;
    return false;
}

std::intptr_t Notice(int category, int code)
{
    // A -1 from a code function passes through, so no notice is built with a negative code.
    return code < 0 ? -1 : MakeNotify(category, code);
}

// Reasons listed for a message: in the list -> the category's code; 83 -> no data
// when the message reports it that way.
std::intptr_t Request(std::int32_t reason, std::initializer_list<std::int32_t> reasons, bool noData)
{
    // This is checked before the list, because 83 is in none of the lists. PLAY_ON_NACK with 83
    // gives the no-data notice, while TRANS_INFO_MONTH_NACK with 83 gives -1.
    if (noData && reason == REASON_NO_DATA)
        return MakeNotify(NOTIFY_NO_DATA, 0);
    // The list check comes first, so REBOOT_NACK with reason 53 gives -1 even though
    // RequestCode(53) is 4.
    return Listed(reason, reasons) ? Notice(NOTIFY_REQUEST_REFUSED, RequestCode(reason)) : -1;
}

} // namespace

std::intptr_t RefusalNotify(int msgId, std::int32_t reason)
{
    switch (msgId) {
    case LIVE_NACK:
    case LIVE_STOP_NACK:
        return reason == 1 ? Notice(NOTIFY_LIVE_REFUSED, 0) : -1;
    case REC_ON_NACK:
    case REC_OFF_NACK:
        // Reason 65 gives LiveCode 1, so the notice is NOTIFY_LIVE_REFUSED with code 1.
        return Listed(reason, {1, 65, 66}) ? Notice(NOTIFY_LIVE_REFUSED, LiveCode(reason)) : -1;
    case PLAY_INFO_MONTH_NACK:
    case TRANS_INFO_MONTH_NACK:
        // Nothing found opens the calendar empty: no notice.
        return Request(reason, {1, 53, 86, 98}, false);
    case PLAY_INFO_DAY_NACK:
    case EVENT_INFO_NACK:
    case PLAY_ON_NACK:
        return Request(reason, {1, 53, 98}, true);
    case PLAY_ON_FAIL:
        return Request(reason, {1, 53, 86, 98}, true);
    case TRANS_INFO_DAY_NACK:
    case TRANS_ON_FAIL:
        return Request(reason, {1, 53, 86, 98}, true);
    case TRANS_ON_NACK:
        return Request(reason, {1, 53, 86, REASON_NO_SPACE, 98}, true);
    case TRANS_OFF_NACK:
    case PLAY_OFF_NACK:
    case REBOOT_NACK:
    case POWEROFF_NACK:
        return Request(reason, {1, 2}, false);
    case DB48_INFO_NACK:
        return Request(reason, {1, 2, 86}, true);
    case DB_UPDATE_NACK:
        // Reason 97 gives code 3 in this category, although the request category codes it 7.
        return Listed(reason, {1, 81, 51, 97}) ? Notice(NOTIFY_SETUP_UPDATE_REFUSED, SetupUpdateCode(reason)) : -1;
    case DB_INIT_NACK:
        return Request(reason, {1, 2, 97, 98}, false);
    case SEND_TEST_MAIL_NACK:
        return Request(reason, {1}, false);
    case LOG_INFO_NACK:
    case SYSTEM_INFO_NACK:
    case STATUS_INFO_NACK:
        return Request(reason, {1, 86}, true);
    case A_LISTEN_NACK:
        // The audio reasons are checked first; any other reason is judged as a request refusal.
        if (Listed(reason, {54, 55}))
            return Notice(NOTIFY_AUDIO_REFUSED, AudioCode(reason));
        return Request(reason, {1, 2, 53, 98}, false);
    default:
        // An unknown message id posts nothing.
        return -1;
    }
}
