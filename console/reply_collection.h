// How the poll cycle finds the reply to its command among the bytes that come
// in: the line that replies to it, decided once a line end has come with nothing
// after it. Other lines may come with it, late answers to earlier commands or
// lines nobody asked for, however many: they never end the wait for the reply.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The most that is kept of the beginning of a reply while lines before it are dropped.
inline constexpr std::size_t kMaxReplyStart = 40;

// Takes the reply to the command out of the bytes collected for it: the last of
// their whole lines that replies to the command (TakeAnswer); the whole lines
// that reply to nothing asked are added to `unasked` and dropped. While text
// follows the last line end, that text may be a later answer: the reply waits
// for its line end, the answer so far is kept before it, and at most
// kMaxReplyStart characters of the text are kept. Nothing while no reply is
// decided; once one is, the buffer is empty.
std::optional<std::string> TakeReply(std::string& buffer, const std::string& command,
                                     std::vector<std::string>& unasked);

}  // namespace qv
