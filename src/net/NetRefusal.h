#pragma once
// Which notice a refusal of the recorder becomes. Every refusal message carries
// a reason (a big-endian word read with RecvReply); each message lists the
// reasons it reports, and each reason has its code within the notice's
// category. A reason a message does not list is only traced.
#include <cstdint>

// Reason the recorder gives when nothing was found (month answers open their
// page empty instead of a notice).
constexpr std::int32_t REASON_NO_DATA = 83;
// Reason of a refused transfer that carries the needed and available sizes.
constexpr std::int32_t REASON_NO_SPACE = 87;

// The notice (category * 65536 + code, as MakeNotify builds it) that the
// refusal message `msgId` with `reason` posts, or -1 for none.
std::intptr_t RefusalNotify(int msgId, std::int32_t reason);
