// Any bytes as a settings file: reading the program's keys, and keys named by the input itself,
// never crashes and never gives more than the 2047 bytes a read may give.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/IniFile.h"

namespace {

// The file lives in a folder of this process's own, removed at exit.
class Scratch {
public:
    Scratch() {
        char name[] = "/tmp/tarvik-fuzz-ini-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            std::abort();
        }
        folder_ = name;
        path_ = (folder_ / "t.ini").string();
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::string path_;
};

const std::string& ScratchPath() {
    static const Scratch scratch;
    return scratch.Path();
}

void Check(const tarvik::IniFile& ini, const std::string& section, const std::string& key) {
    if (ini.ReadString(section, key, "default").size() > 2047) {
        std::abort();
    }
    (void)ini.ReadInteger(section, key, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);

    const tarvik::IniFile ini(ScratchPath());
    Check(ini, "Startup", "LoadFileAtStartup");
    Check(ini, "startup", "loadfilename");
    Check(ini, "Colors", "Bk");
    Check(ini, "Sort", "Auto");
    // A section and a key named by the input's first bytes reach lines the fixed names miss.
    const std::size_t cut = data.find('\n');
    const std::string first = data.substr(0, std::min<std::size_t>(cut, 64));
    const std::size_t eq = first.find('=');
    Check(ini, first, eq == std::string::npos ? first : first.substr(0, eq));
    return 0;
}
