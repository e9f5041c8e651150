// Any bytes as a settings file: reading the program's keys, and keys named by the input itself,
// never crashes and never gives more than the 2047 bytes a read may give.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/IniFile.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = "/tmp/tarvik-fuzz-" + std::to_string(::getpid()) + ".ini";
    return path;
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
