// What the record file append tests share: a scratch folder, the file read back
// whole, and the message of a failed append.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "recording/record_line.h"
#include "platform/errors.h"
#include "support/temp_dir.h"

namespace qv::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AppendRecordLineTest : public ::testing::Test {
protected:
    std::string Path() const { return (dir.path / kRecordFileName).string(); }
    // The message of the failure, which must name the system's reason.
    std::string FailureOf(const std::string& path, const std::string& line) {
        try {
            AppendRecordLine(path, line);
        } catch (const EInOutError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no error for " << path;
        return {};
    }
    TempDir dir;
};

}  // namespace qv::test
