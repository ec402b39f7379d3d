#pragma once
// What a CLIENT process's talk requests get while the link to the SERVER
// process is down: the talk server's own kinds of refusal, so actors and
// talk connections finish as they would with a local failure instead of
// waiting for ever. A transaction message gets one line per transaction
// with result 0xB2 (no answer); a control message ("OpenDevice",
// "CloseDevice") gets "ERROR" and "remote connection closed".
#include <string>

class TTalkClient;
struct TMxRemoteRequest;

// False for a message to neither of the talk server's queues (dropped).
bool AnswerForLostLink(const TTalkClient& client, const TMxRemoteRequest& request, std::string& replyBody);
