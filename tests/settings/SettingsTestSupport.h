/*
 * Reads and writes whole files in binary mode and gives each test a folder of its own, which SetUp
 * makes and opens to other users and TearDown deletes with its contents.
 */
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/ChildProcess.h"

namespace tarvik::testing_support {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// A fresh folder per test that nobody owns, so children dropped to nobody can work in it.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = ::testing::TempDir() + "settingsXXXXXX";
        // mkdtemp overwrites the six X's in tmpl itself, so dir_ can be taken from it only
        // afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        chmod(dir_.c_str(), 0755);
        // Changing the owner takes root; an ordinary user keeps the folder as its own.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), kNobody, kNobody), 0);
        }
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

}  // namespace tarvik::testing_support
