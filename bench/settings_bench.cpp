// The settings file's cost to what a user does: the main window's start, opening the options
// dialog and its OK (the seven keys written and read back), each timed and with the process's
// memory above a start without any settings file; and single reads and writes of a key. Runs
// with a large file of lines that are neither keys nor sections (25,000,000 lines "a", 50 MB,
// as a careless tool or an attacker could leave), with a normal file of about 1 KB, and with
// none. Each start runs in a fresh process of its own.
//
// Usage: tarvik_settings_bench [lines]   (default 25000000; runs on the offscreen platform)

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/ProcessStatus.h"
#include "settings/IniFile.h"
#include "ui/MainCursor.h"
#include "ui/TarvikMainForm.h"
#include "ui/TarvikOptionsForm.h"

namespace {

using tarvik::bench::StatusKb;

using namespace tarvik;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void Print(const char* key, double value) {
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

// What the options dialog writes, with a comment line of filler: some 1 KB.
const char* const kNormalFile =
    "[Startup]\nLoadFileAtStartup=0\nLoadFileName=Tarvik.txt\n\n"
    "[Colors]\nBk=-2147483643\nHi=255\nNorm=-2147483640\nLo=8421504\n\n[Sort]\nAuto=0\n";

void WriteLargeFile(const std::string& path, long lines) {
    const std::string chunk = [] {
        std::string s;
        for (int i = 0; i < 65536; ++i) s += "a\n";
        return s;
    }();
    std::ofstream out(path, std::ios::binary);
    for (long done = 0; done < lines; done += 65536) {
        const long now = std::min<long>(65536, lines - done);
        out.write(chunk.data(), now * 2);
    }
}

void WriteNormalFile(const std::string& path) {
    std::string text = kNormalFile;
    text.insert(0, "; " + std::string(1024 - text.size() - 3, '-') + "\n");
    std::ofstream(path, std::ios::binary) << text;
}

// In the child: the window started on `ini`, the options dialog opened and confirmed.
int RunWindow(int argc, char** argv, const Clock::time_point& spawned, const std::string& ini) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    ui::InstallHandPointCursor();
    const long baseKb = StatusKb("VmRSS");
    const auto start = Clock::now();
    ui::TfrmTarvikMain window(ini);
    window.show();
    QApplication::processEvents();
    Print("start_ms", Ms(Clock::now() - start));
    Print("process_to_window_ms", Ms(Clock::now() - spawned));
    Print("start_rss_kb", static_cast<double>(StatusKb("VmRSS") - baseKb));

    double openMs = 0;
    Clock::time_point okAt;
    const auto commandAt = Clock::now();
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<ui::TOptionsForm*>(QApplication::activeModalWidget());
        openMs = Ms(Clock::now() - commandAt);
        if (dialog != nullptr) {
            okAt = Clock::now();
            dialog->OKButton->click();
        }
    });
    window.acOptionsExecute();
    const double okMs = Ms(Clock::now() - okAt);
    Print("options_open_ms", openMs);
    Print("options_ok_ms", okMs);
    Print("rss_kb", static_cast<double>(StatusKb("VmRSS") - baseKb));
    Print("hwm_kb", static_cast<double>(StatusKb("VmHWM")));
    Print("base_kb", static_cast<double>(baseKb));
    return 0;
}

// The first read of a key (the file read and parsed), the next (the kept parse) and a write.
void LargeKeyCosts(const std::string& ini) {
    IniFile file(ini);
    auto start = Clock::now();
    (void)file.ReadInteger("Colors", "Lo", 0);
    Print("first_read_ms", Ms(Clock::now() - start));
    start = Clock::now();
    (void)file.ReadInteger("Colors", "Lo", 0);
    Print("next_read_ms", Ms(Clock::now() - start));
    start = Clock::now();
    file.WriteInteger("Colors", "Lo", 1);
    Print("write_ms", Ms(Clock::now() - start));
    start = Clock::now();
    (void)file.ReadInteger("Colors", "Lo", 0);
    Print("read_after_write_ms", Ms(Clock::now() - start));
}

// Reads and writes of one key, through one handle and through a new handle each time.
void KeyCosts(const std::string& ini) {
    constexpr int kReads = 2000;
    const auto time = [](int times, const std::function<void(int)>& step) {
        const auto start = Clock::now();
        for (int i = 0; i < times; ++i) step(i);
        return Ms(Clock::now() - start) * 1000 / times;
    };
    const IniFile kept(ini);
    Print("read_one_handle_us",
          time(kReads, [&](int) { (void)kept.ReadInteger("Colors", "Lo", 0); }));
    Print("read_new_handle_us",
          time(kReads, [&](int) { (void)IniFile(ini).ReadInteger("Colors", "Lo", 0); }));
    IniFile writer(ini);
    Print("write_one_handle_us",
          time(200, [&](int i) { writer.WriteInteger("Colors", "Lo", 8421504 + i % 2); }));
}

int Child(const std::string& ini, int argc, char** argv, const Clock::time_point& spawned) {
    return RunWindow(argc, argv, spawned, ini);
}

int RunChild(const std::string& self, const std::string& kind, const std::string& ini) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::string a0 = self, a1 = "--child", a2 = ini;
        char* args[] = {a0.data(), a1.data(), a2.data(), nullptr};
        ::execv(self.c_str(), args);
        _exit(127);
    }
    std::printf("# %s\n", kind.c_str());
    std::fflush(stdout);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto spawned = Clock::now();
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        return Child(argv[2], argc, argv, spawned);
    }
    const long lines = argc >= 2 ? std::atol(argv[1]) : 25000000L;
    char folderTemplate[] = "/tmp/tarvik-settings-bench-XXXXXX";
    if (mkdtemp(folderTemplate) == nullptr) {
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    // The start-up notes file is looked up in the current folder; there is none here.
    std::filesystem::current_path(folder);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int failed = 0;

    failed |= RunChild(self, "none", (folder / "none.ini").string());

    const std::string normal = (folder / "normal.ini").string();
    WriteNormalFile(normal);
    failed |= RunChild(self, "normal", normal);
    std::printf("# normal, key costs\n");
    KeyCosts(normal);

    const std::string large = (folder / "large.ini").string();
    WriteLargeFile(large, lines);
    Print("large_file_kb", static_cast<double>(std::filesystem::file_size(large)) / 1024);
    // As a user meets it: written long before the start (see the kept text's settling).
    sleep(3);
    failed |= RunChild(self, "large", large);
    WriteLargeFile(large, lines);
    failed |= RunChild(self, "large, just written", large);
    WriteLargeFile(large, lines);
    sleep(3);
    std::printf("# large, key costs\n");
    LargeKeyCosts(large);

    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    return failed;
}
