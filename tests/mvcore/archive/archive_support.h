// test support for archives and mounts: a scratch working folder and archive fixtures
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../message_capture.h"
#include "tests/mvcore/scratch_folder.h"
#include "tools/qvz/zip_writer.h"

namespace archive_test {

using morva::qvz::zip_record_t;

// The bytes of a stored archive holding the records; fails the test when they cannot be built.
std::string make_zip(const std::vector<zip_record_t>& records);
zip_record_t file_record(const std::string& name, const std::string& data);

// A fresh scratch folder that is the working folder and the home of the test (HOME,
// XDG_DOCUMENTS_DIR and TMPDIR point into it), with the file system roots started.
class archive_fixture_t : public ::testing::Test, public scratch_folder_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes an archive of the records under the name.
    void write_zip(const std::string& name, const std::vector<zip_record_t>& records) const;
    // The content of a union file, or "<missing>".
    std::string read_union(const std::string& path) const;

    std::string m_saved_cwd;
    message_capture_t m_log;
};

}  // namespace archive_test
