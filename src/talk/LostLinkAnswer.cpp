/*
 * Builds the reply a request gets when its link is lost, choosing the form by the queue it was
 * sent to.
 */
#include "talk/LostLinkAnswer.h"

#include <string_view>

#include "runtime/MxRemoteNode.h"
#include "talk/HexField.h"
#include "talk/ServerActor.h"
#include "talk/TalkClient.h"

namespace {

// The first field of a text line: up to a tab or the line's end.
std::string_view FirstField(std::string_view line) { return line.substr(0, line.find('\t')); }

}  // namespace

bool AnswerForLostLink(const TTalkClient& client, const TMxRemoteRequest& request, std::string& replyBody) {
  replyBody.clear();
  if (request.DestNode == client.ControlNode()) {
    // Only the first field of the first line is kept: "OpenDevice\tX" gives
    // "OpenDevice\tERROR\tremote connection closed".
    const std::string_view command = FirstField(std::string_view(request.Body).substr(0, request.Body.find('\r')));
    replyBody.append(command.empty() ? "ERROR" : command).append("\tERROR\tremote connection closed");
    return true;
  }
  if (request.DestNode != client.TransactionNode()) return false;
  std::string_view rest = request.Body;
  // Each CR-separated line yields its id (or "0") and kNoAnswer in hex. A trailing CR adds no
  // extra line.
  while (!rest.empty()) {
    const size_t end = rest.find('\r');
    const std::string_view id = FirstField(rest.substr(0, end));
    if (!replyBody.empty()) replyBody.push_back('\r');
    replyBody.append(id.empty() ? "0" : id).append("\t").append(Hex(TServerActor::kNoAnswer));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return true;
}
