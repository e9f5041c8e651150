#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace tarvik::test {

// A fresh folder per test that nobody owns, so children dropped to nobody can work in it.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.GiveToNobody()); }

    std::string Path(const std::string& name) const { return folder_.Path(name); }

    test::TempFolder folder_;
    const std::string dir_ = folder_.Folder().string();
};

}  // namespace tarvik::test
