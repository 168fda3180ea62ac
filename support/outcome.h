// The small whole numbers the launcher's operations answer with where a bool would not say
// enough. Each operation's comment says which it gives; the words of a failure travel in an output
// string. An HTTP exchange answers with the server's status (never negative) or one of the two
// negative values.
#pragma once
#include <cstdint>

// The work is done (a file installed, a document read).
inline constexpr int32_t kOutcomeDone = 1;
// The work failed; the output string says why.
inline constexpr int32_t kOutcomeFailed = 0;
// The exchange with the server failed before a whole answer arrived; the output string says why.
inline constexpr int32_t kOutcomeNoAnswer = -1;
// A body sink refused more data (the session's cancel request, or a cap) and the transfer stopped.
inline constexpr int32_t kOutcomeStopped = -2;
