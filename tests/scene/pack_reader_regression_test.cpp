// pack.json texts found by fuzzing the pack reader that once took it down, kept as they were found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scene/pack.h"

namespace {

using testing::HasSubstr;

// A number too large for a double is not a syntax error to the JSON library but an out-of-range
// one, which escaped the reader and ended the process at start-up.
TEST(PackReaderRegression, NumberBeyondADoubleIsAProblemWithItsPlace) {
    const std::string json = "{\"ads\": {\n  \"popupDelay\": 30602e436}}";
    scene::PackResult result;
    ASSERT_NO_THROW(result = scene::ParsePackJson(json));
    ASSERT_EQ(result.problems.size(), 1u) << result.Report();
    EXPECT_THAT(result.Report(),
                HasSubstr("pack.json:2:17: not valid JSON: number overflow parsing '30602e436'"));
    EXPECT_THAT(result.Report(), HasSubstr("numbers must fit a double"));
}

TEST(PackReaderRegression, InputAsTheFuzzerFoundIt) {
    const std::string json =
        "{\"applicationntionnetIdifier\":\"com.x\",\"mods\":[{\"etIdifier\":\"com.x\",\"mods\":30602e436\":\"a\"\001"
        "\"fileName\":\"../a\334\222\234\217ack\"}]}";
    scene::PackResult result;
    ASSERT_NO_THROW(result = scene::ParsePackJson(json));
    EXPECT_FALSE(result.Ok());
    EXPECT_THAT(result.Report(), HasSubstr("not valid JSON"));
}

}  // namespace
