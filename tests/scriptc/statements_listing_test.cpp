// The listing of a program that uses every statement and built-in of the
// display, output, signal, input, send, host, edit-buffer, formatting and
// conversion groups: a golden text.
#include "KorvoTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace korvo_test;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StatementListing, GoldenTextOfEveryStatement) {
    const std::string dir = std::string(ORV_SOURCE_DIR) + "/tests/scriptc/golden/";
    const Compiled r = Compile(ReadFile(dir + "statements.ko"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.listing, ReadFile(dir + "statements.listing"));
}

}  // namespace
