// The three kinds of error the program raises, with the runtime's message texts.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// A reply field or an entry that is not a valid number.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "'<text>' is not a valid integer value"
EConvertError InvalidInteger(const std::string& text);

// A file that cannot be opened or written.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The system refused an operation; the message is the system's text.
class EOSError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qv
