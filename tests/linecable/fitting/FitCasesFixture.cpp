/*
 * Builds the path of a named fitting case and cuts a CR LF text into lines without their ends.
 */
#include "tests/linecable/fitting/FitCasesFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace fitcases {

std::filesystem::path CasePath(const std::string& name) {
    return testsupport::sourceDir() / "tests/linecable/fitting/cases" / (name + ".case");
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // Text after the last CR LF is not returned: "a\r\nb" gives only "a", and the check below then
    // fails.
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "text not ended by CR LF";
    return lines;
}

} // namespace fitcases
