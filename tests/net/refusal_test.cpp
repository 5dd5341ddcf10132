// Which notice each refusal of the recorder becomes: every message with every
// reason it lists, and reasons it does not list.
#include "net/NetNotify.h"
#include "net/NetRefusal.h"
#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr int REQ = NOTIFY_REQUEST_REFUSED;
constexpr int LIVE = NOTIFY_LIVE_REFUSED;
constexpr int SETUP = NOTIFY_SETUP_UPDATE_REFUSED;
constexpr int AUDIO = NOTIFY_AUDIO_REFUSED;
constexpr int NODATA = NOTIFY_NO_DATA;

struct Expect {
    int category;
    int code;
};

struct Row {
    const char* name;
    int id;
    std::map<std::int32_t, Expect> reasons; // every other reason: no notice
};

} // namespace

TEST(RefusalNotify, EveryMessageAndReason)
{
    const Expect r1{REQ, 0}, r2{REQ, 1}, r86{REQ, 3}, r53{REQ, 4}, r87{REQ, 5}, r98{REQ, 6}, r97{REQ, 7};
    const Expect none{NODATA, 0};
    const std::vector<Row> rows = {
        {"LIVE_NACK", LIVE_NACK, {{1, {LIVE, 0}}}},
        {"LIVE_STOP_NACK", LIVE_STOP_NACK, {{1, {LIVE, 0}}}},
        {"REC_ON_NACK", REC_ON_NACK, {{1, {LIVE, 0}}, {65, {LIVE, 1}}, {66, {LIVE, 2}}}},
        {"REC_OFF_NACK", REC_OFF_NACK, {{1, {LIVE, 0}}, {65, {LIVE, 1}}, {66, {LIVE, 2}}}},
        {"PLAY_INFO_MONTH_NACK", PLAY_INFO_MONTH_NACK, {{1, r1}, {53, r53}, {86, r86}, {98, r98}}},
        {"PLAY_INFO_DAY_NACK", PLAY_INFO_DAY_NACK, {{1, r1}, {53, r53}, {98, r98}, {83, none}}},
        {"EVENT_INFO_NACK", EVENT_INFO_NACK, {{1, r1}, {53, r53}, {98, r98}, {83, none}}},
        {"PLAY_ON_NACK", PLAY_ON_NACK, {{1, r1}, {53, r53}, {98, r98}, {83, none}}},
        {"PLAY_ON_FAIL", PLAY_ON_FAIL, {{1, r1}, {53, r53}, {86, r86}, {98, r98}, {83, none}}},
        {"TRANS_INFO_MONTH_NACK", TRANS_INFO_MONTH_NACK, {{1, r1}, {53, r53}, {86, r86}, {98, r98}}},
        {"TRANS_INFO_DAY_NACK", TRANS_INFO_DAY_NACK, {{1, r1}, {53, r53}, {86, r86}, {98, r98}, {83, none}}},
        {"TRANS_ON_NACK", TRANS_ON_NACK, {{1, r1}, {53, r53}, {86, r86}, {87, r87}, {98, r98}, {83, none}}},
        {"TRANS_ON_FAIL", TRANS_ON_FAIL, {{1, r1}, {53, r53}, {86, r86}, {98, r98}, {83, none}}},
        {"TRANS_OFF_NACK", TRANS_OFF_NACK, {{1, r1}, {2, r2}}},
        {"PLAY_OFF_NACK", PLAY_OFF_NACK, {{1, r1}, {2, r2}}},
        {"REBOOT_NACK", REBOOT_NACK, {{1, r1}, {2, r2}}},
        {"POWEROFF_NACK", POWEROFF_NACK, {{1, r1}, {2, r2}}},
        {"DB48_INFO_NACK", DB48_INFO_NACK, {{1, r1}, {2, r2}, {86, r86}, {83, none}}},
        {"DB_UPDATE_NACK", DB_UPDATE_NACK, {{1, {SETUP, 0}}, {81, {SETUP, 1}}, {51, {SETUP, 2}}, {97, {SETUP, 3}}}},
        {"DB_INIT_NACK", DB_INIT_NACK, {{1, r1}, {2, r2}, {97, r97}, {98, r98}}},
        {"SEND_TEST_MAIL_NACK", SEND_TEST_MAIL_NACK, {{1, r1}}},
        {"LOG_INFO_NACK", LOG_INFO_NACK, {{1, r1}, {86, r86}, {83, none}}},
        {"SYSTEM_INFO_NACK", SYSTEM_INFO_NACK, {{1, r1}, {86, r86}, {83, none}}},
        {"STATUS_INFO_NACK", STATUS_INFO_NACK, {{1, r1}, {86, r86}, {83, none}}},
        {"A_LISTEN_NACK", A_LISTEN_NACK, {{1, r1}, {2, r2}, {53, r53}, {98, r98}, {54, {AUDIO, 0}}, {55, {AUDIO, 1}}}},
    };
    // Every reason any message knows, plus the empty body (-100), a failed read
    // (-99) and values no message lists.
    const std::int32_t all[] = {1, 2, 51, 53, 54, 55, 65, 66, 81, 83, 86, 87, 97, 98, 0, 3, 99, -2, -99, -100, 0x7FFFFFFF};
    for (const Row& row : rows)
        for (std::int32_t reason : all) {
            auto it = row.reasons.find(reason);
            const std::intptr_t want = it == row.reasons.end() ? -1 : MakeNotify(it->second.category, it->second.code);
            EXPECT_EQ(RefusalNotify(row.id, reason), want) << row.name << " reason " << reason;
        }
    // A message that is no refusal posts nothing.
    EXPECT_EQ(RefusalNotify(PLAY_INFO_MONTH_ACK, 1), -1);
}
