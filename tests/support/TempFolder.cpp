/*
 * Makes a uniquely named folder, hands out paths inside it and deletes it on destruction; a failed
 * creation throws from the constructor.
 */
#include "tests/support/TempFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "tests/support/ChildProcess.h"

namespace tarvik::test {

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "tarvik-test-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed under " + base.string());
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, a failed delete does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::Path(const std::string& name) const {
    return (path_ / name).string();
}

bool TempFolder::GiveToNobody() const {
    if (chmod(path_.c_str(), 0755) != 0) {
        return false;
    }
    // Without root the chown is skipped and counts as success.
    return geteuid() != 0 || chown(path_.c_str(), test::kNobody, test::kNobody) == 0;
}

}  // namespace tarvik::test
