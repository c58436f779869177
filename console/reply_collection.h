// How the poll cycle finds the reply to its command among the bytes that come
// in: a reply is complete once a line end has come with nothing after it. Other
// lines may come with it, late answers to earlier commands or lines nobody asked
// for, however many: they never hold the cycle up.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qv {

// The most that is kept of the beginning of a reply while lines before it are dropped.
inline constexpr std::size_t kMaxReplyStart = 40;

// Takes the reply to the command out of the bytes collected for it. While text
// follows the last line end, that text is the beginning of the reply still
// awaited: the lines before it are dropped and at most kMaxReplyStart characters
// of it are kept. Once the bytes end with a line end, the reply is the last of
// their lines that answers the command, or failing that their last line,
// whatever it holds; the buffer is then empty. Nothing while no reply is complete.
std::optional<std::string> TakeReply(std::string& buffer, const std::string& command);

}  // namespace qv
