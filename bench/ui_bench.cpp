// The main window with a million notes: time from start to the window shown against an empty
// start, the memory the notes cost against the file's size, and the time of moving the
// selection, a type-ahead that finds nothing, a repaint, a resize, each note command with sorting
// off and on, and undo and redo of each kind of note command. Each start runs in a fresh process of
// its own, so the figures hold what a user's start would.
//
// Usage: tarvik_ui_bench [notes] [sort]   (default 1000000; runs on the offscreen platform;
//        "sort" runs the sort figures only)

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ProcessStatus.h"
#include "core/NotesFile.h"
#include "tests/core/CraftedOrder.h"
#include "tests/core/WordNotes.h"
#include "ui/MainCursor.h"
#include "ui/TarvikAddNote.h"
#include "ui/TarvikMainForm.h"

namespace {

using tarvik::bench::StatusKb;

using namespace tarvik;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double NowMs() {
    return Ms(Clock::now().time_since_epoch());
}

// Printable Windows-1251 bytes, Cyrillic letters and blanks mostly, 10 to 80 of them.
std::string RandomText(std::mt19937& rng) {
    std::string s(10 + rng() % 71, ' ');
    for (char& c : s) {
        const unsigned pick = rng() % 8;
        c = pick == 0 ? ' ' : static_cast<char>(pick < 6 ? 0xC0 + rng() % 64 : 'a' + rng() % 26);
    }
    return s;
}

void WriteNotesFile(const std::string& path, int count) {
    std::mt19937 rng(2024);
    NoteList list;
    list.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool full = rng() % 2 == 0;
        list.AddNote(RandomText(rng), full ? RandomText(rng) : "",
                     full ? "www.example.com/" + std::to_string(i) : "",
                     static_cast<TNotePriority>(rng() % 3), false);
    }
    std::ofstream(path, std::ios::binary) << FormatNotes(list);
}

// Notes shaped like real ones: words, most notes sharing their first word with many others.
void WriteWordsFile(const std::string& path, int count) {
    test::WordNotes words(2024);
    NoteList list;
    list.Reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool full = words.Random()() % 2 == 0;
        std::string note = words.Next();
        list.AddNote(std::move(note), full ? words.Next() : "",
                     full ? "www.example.com/" + std::to_string(i) : "",
                     static_cast<TNotePriority>(words.Random()() % 3), false);
    }
    std::ofstream(path, std::ios::binary) << FormatNotes(list);
}

// Notes whose texts are in an order crafted against the sort's pivot rule.
void WriteCraftedFile(const std::string& path, int count) {
    NoteList list;
    list.Reserve(static_cast<std::size_t>(count));
    for (const int rank : test::CraftedAgainstMiddlePivot(count)) {
        char text[16];
        std::snprintf(text, sizeof text, "%08d", rank);
        list.AddNote(text, "", "", npNormal, false);
    }
    std::ofstream(path, std::ios::binary) << FormatNotes(list);
}

struct Timing {
    double mean = 0;
    double max = 0;
    int worst = 0;  // the step that took longest
};

Timing Repeat(int times, const std::function<void(int)>& step) {
    Timing t;
    for (int i = 0; i < times; ++i) {
        const auto start = Clock::now();
        step(i);
        const double ms = Ms(Clock::now() - start);
        t.mean += ms / times;
        if (ms > t.max) {
            t.max = ms;
            t.worst = i;
        }
    }
    return t;
}

// Lets the window system's events run until the list has painted at least once.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return false;
    }
};

void Print(const char* key, double value) {
    std::printf("%s %.3f\n", key, value);
}

void Print(const char* key, const Timing& t) {
    std::printf("%s_mean %.3f\n%s_max %.3f\n%s_worst %d\n", key, t.mean, key, t.max, key, t.worst);
}

// Accepts the dialog the next command opens, as a user's Enter would; with a text, the note
// editor gets it first.
void AcceptNextDialog(const QString& text = QString()) {
    QTimer::singleShot(0, [text] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* editor = qobject_cast<ui::TfrmAddNote*>(dialog); editor && !text.isNull()) {
                editor->edNote->setText(text);
            }
            dialog->accept();
        }
    });
}

// Each note command on the loaded list, timed from the command to the list's next paint: first
// with automatic sorting off on the file's random order, then Sort on that order and again on the
// sorted list, then with automatic sorting on. After each change, the first resize is timed too.
void Commands(ui::TfrmTarvikMain& window, const std::function<void()>& settle) {
    ui::TDropListBox* list = window.NotesBox;
    Document& doc = *window.Doc();
    const int middle = list->RowCount() / 2;
    const QSize base = window.size();
    int resizes = 0;
    const auto timed = [&](const char* name, const std::function<void()>& run) {
        auto start = Clock::now();
        run();
        settle();
        Print((std::string("cmd_") + name).c_str(), Ms(Clock::now() - start));
        start = Clock::now();
        window.resize(base + QSize(++resizes % 2 == 1 ? 40 : 0, 0));
        settle();
        Print((std::string("resize_after_") + name).c_str(), Ms(Clock::now() - start));
    };
    const auto atMiddle = [&](void (Document::*command)()) {
        return [&, command] {
            list->SelectRow(middle);
            settle();
            (doc.*command)();
        };
    };
    // Texts no other note has, as most added or edited notes are: where equal notes exist the
    // sort must run its steps.
    int made = 0;
    const auto unique = [&] { return QStringLiteral("zz bench note %1").arg(++made); };
    const auto add = [&] {
        AcceptNextDialog(unique());
        doc.btnAddClick();
    };
    const auto edit = [&] {
        list->SelectRow(middle);
        settle();
        AcceptNextDialog(unique());
        doc.btnEditClick();
    };
    window.CurrentSettings().AutoSort = false;
    timed("add", add);
    timed("edit", edit);
    timed("delete", atMiddle(&Document::btnDeleteClick));
    timed("up", atMiddle(&Document::btnUpClick));
    timed("down", atMiddle(&Document::btnDownClick));
    timed("to_top", atMiddle(&Document::btnUppClick));
    timed("to_bottom", atMiddle(&Document::btnDownnClick));
    timed("sort_random", [&] { doc.acSortExecute(); });
    timed("sort_sorted", [&] { doc.acSortExecute(); });
    window.CurrentSettings().AutoSort = true;
    timed("add_autosort", add);
    timed("edit_autosort", edit);
    window.CurrentSettings().AutoSort = false;
    window.resize(base);
    settle();
}

// Runs each kind of note command once on the loaded list, then undoes and redoes it twice by its
// keys, each timed from the key to the list's next paint.
void UndoRedo(ui::TfrmTarvikMain& window, const std::function<void()>& settle) {
    ui::TDropListBox* list = window.NotesBox;
    Document& doc = *window.Doc();
    const int middle = list->RowCount() / 2;
    const auto confirmEditor = [] { AcceptNextDialog(); };
    const auto atMiddle = [&](void (Document::*command)()) {
        return [&, command] {
            list->SelectRow(middle);
            (doc.*command)();
        };
    };
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"add",
         [&] {
             confirmEditor();
             doc.btnAddClick();
         }},
        {"edit",
         [&] {
             list->SelectRow(middle);
             confirmEditor();
             doc.btnEditClick();
         }},
        {"delete", atMiddle(&Document::btnDeleteClick)},
        {"up", atMiddle(&Document::btnUpClick)},
        {"to_top", atMiddle(&Document::btnUppClick)},
        {"to_bottom", atMiddle(&Document::btnDownnClick)},
        {"sort", [&] { doc.acSortExecute(); }},
        // Into the list the sort left: the step keeps the new note's way into its place.
        {"add_sorted",
         [&] {
             window.CurrentSettings().AutoSort = true;
             confirmEditor();
             doc.btnAddClick();
             window.CurrentSettings().AutoSort = false;
         }},
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(list, &press);
        settle();
        return Ms(Clock::now() - start);
    };
    for (const Command& c : commands) {
        c.run();
        settle();
        double undo = 0;
        double redo = 0;
        for (int round = 0; round < 2; ++round) {
            undo = std::max(undo, key(Qt::Key_Z, Qt::ControlModifier));
            redo = std::max(redo, key(Qt::Key_Y, Qt::ControlModifier));
        }
        Print((std::string("undo_") + c.name).c_str(), undo);
        Print((std::string("redo_") + c.name).c_str(), redo);
    }
}

// One start of the program, as main() does it, with the settings file in the current folder.
// Sort of the loaded file's order, from the command to the list's repaint, and the floor: the
// same priorities and texts as plain views, in the same order, sorted by std::sort.
void SortAgainstFloor(ui::TfrmTarvikMain& window, const std::function<void()>& settle) {
    const NoteList& notes = *window.Notes();
    std::vector<std::pair<TNotePriority, std::string_view>> plain;
    plain.reserve(static_cast<std::size_t>(notes.Count()));
    for (int i = 0; i < notes.Count(); ++i) {
        plain.emplace_back(notes.Item(i).Priority, notes.Item(i).Note);
    }
    const auto start = Clock::now();
    window.Doc()->acSortExecute();
    settle();
    Print("cmd_sort", Ms(Clock::now() - start));
    const double n = notes.Count();
    Print("sort_comparisons",
          static_cast<double>(notes.LastSort().comparisons) / (n * std::log2(n)));
    const auto floorStart = Clock::now();
    std::sort(plain.begin(), plain.end());
    Print("sort_floor", Ms(Clock::now() - floorStart));
}

int RunWindow(int argc, char** argv, double spawnedAt, const std::string& mode) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    ui::InstallHandPointCursor();
    ui::TfrmTarvikMain window((std::filesystem::current_path() / "tarvik.ini").string());
    PaintWatch watch;
    window.NotesBox->viewport()->installEventFilter(&watch);
    window.show();
    while (!watch.painted) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Print("shown_ms", NowMs() - spawnedAt);
    Print("rss_kb", static_cast<double>(StatusKb("VmRSS")));
    Print("hwm_kb", static_cast<double>(StatusKb("VmHWM")));
    Print("rows", window.NotesBox->RowCount());

    ui::TDropListBox* list = window.NotesBox;
    // Runs the posted events until the list has painted again, as the event loop would.
    const auto settle = [&] {
        watch.painted = false;
        for (int spins = 0; !watch.painted && spins < 100; ++spins) {
            QApplication::processEvents();
        }
    };
    if (mode == "crafted") {
        const auto start = Clock::now();
        window.Doc()->acSortExecute();
        settle();
        Print("cmd_sort_crafted", Ms(Clock::now() - start));
        const double n = list->RowCount();
        Print("sort_crafted_comparisons",
              static_cast<double>(window.Notes()->LastSort().comparisons) / (n * std::log2(n)));
        return 0;
    }
    if (mode == "sort") {
        SortAgainstFloor(window, settle);
        return 0;
    }
    if (mode != "full") {
        return 0;
    }
    const int rows = list->RowCount();
    list->setFocus();
    list->SelectRow(rows / 2);
    QApplication::processEvents();
    Print("move_key", Repeat(200, [&](int i) {
              QKeyEvent press(QEvent::KeyPress, i % 50 < 25 ? Qt::Key_Down : Qt::Key_Up,
                              Qt::NoModifier);
              QApplication::sendEvent(list, &press);
              settle();
          }));
    std::mt19937 rng(7);
    Print("move_jump", Repeat(200, [&](int) {
              list->SelectRow(static_cast<int>(rng() % static_cast<unsigned>(rows)));
              settle();
          }));
    // Type-ahead with a character that starts no note: the search goes round every note, and
    // nothing is repainted, so the step ends when the event loop has nothing left to do.
    list->SelectRow(rows / 2);
    settle();
    Print("type_ahead", Repeat(20, [&](int) {
              QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
              QApplication::sendEvent(list, &press);
              QAbstractEventDispatcher* loop = QThread::currentThread()->eventDispatcher();
              for (int spins = 0; spins < 100 && loop->processEvents(QEventLoop::AllEvents);) {
                  ++spins;
              }
          }));
    Print("repaint", Repeat(100, [&](int) { window.repaint(); }));
    Print("grab", Repeat(50, [&](int) { (void)window.grab(); }));
    const QSize base = window.size();
    Print("resize", Repeat(100, [&](int i) {
              window.resize(base + QSize(i % 2 == 0 ? 200 : 0, i % 2 == 0 ? 100 : 0));
              settle();
          }));
    window.resize(base);
    settle();
    Commands(window, settle);
    UndoRedo(window, settle);
    return 0;
}

// The notes alone, read as the core reads them with no window: the load the start is held to.
int RunLoad(const std::string& file) {
    struct Silent : IFileErrorReport {
        void ShowFileError(const std::string&, const std::string&) override {}
    } report;
    const long before = StatusKb("VmRSS");
    NoteList list;
    const auto start = Clock::now();
    ReadNotesFile(file, list, false, report);
    Print("load_ms", Ms(Clock::now() - start));
    Print("load_rss_kb", static_cast<double>(StatusKb("VmRSS") - before));
    const auto sortStart = Clock::now();
    list.Sort();
    Print("sort_ms", Ms(Clock::now() - sortStart));
    return 0;
}

std::map<std::string, double> RunChild(const std::string& self, const std::string& dir,
                                       const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const double spawnedAt = NowMs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (::chdir(dir.c_str()) != 0) {
            std::_Exit(1);
        }
        std::vector<std::string> all = {self, "--child", std::to_string(spawnedAt)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child %s failed\n", args.empty() ? "" : args[0].c_str());
        std::exit(1);
    }
    std::map<std::string, double> figures;
    std::istringstream lines(text);
    std::string key;
    double value = 0;
    while (lines >> key >> value) {
        figures[key] = value;
    }
    return figures;
}

void WriteIni(const std::string& dir, const std::string& startupFile, bool autoSort = false) {
    std::ofstream ini(dir + "/tarvik.ini", std::ios::binary);
    ini << "[Startup]\r\nLoadFileAtStartup=" << (startupFile.empty() ? 0 : 1)
        << "\r\nLoadFileName=" << startupFile << "\r\n[Sort]\r\nAuto=" << (autoSort ? 1 : 0)
        << "\r\n";
}

void Verdict(const char* what, double value, double goal) {
    std::printf("%-46s %10.1f  goal <= %8.1f  %s\n", what, value, goal,
                value <= goal ? "met" : "MISSED");
}

// Sort of the file's order on random and on word-shaped notes, each against its floor measured in
// the same process; the best of three starts each.
void SortFigures(const std::string& self, const std::filesystem::path& root,
                 const std::string& randomFile, int notes) {
    const std::string wordsFile = (root / "words.txt").string();
    WriteWordsFile(wordsFile, notes);
    std::printf(
        "\nSort of the file's order, command to repaint, against std::sort of the same "
        "priorities and texts as plain views (best of three):\n");
    for (const auto& [shape, file] : {std::pair<const char*, std::string>{"random", randomFile},
                                      std::pair<const char*, std::string>{"words", wordsFile}}) {
        const std::string dir = (root / (std::string("sort-") + shape)).string();
        std::filesystem::create_directories(dir);
        WriteIni(dir, file);
        std::map<std::string, double> best;
        for (int run = 0; run < 3; ++run) {
            const auto next = RunChild(self, dir, {"sort"});
            if (best.empty() || next.at("cmd_sort") < best.at("cmd_sort")) {
                best = next;
            }
        }
        std::printf(
            "  %-7s sort %8.1f ms, floor %8.1f ms, ratio %5.2f, %.2f n log2 n comparisons\n", shape,
            best.at("cmd_sort"), best.at("sort_floor"), best.at("cmd_sort") / best.at("sort_floor"),
            best.at("sort_comparisons"));
        Verdict((std::string("sort_") + shape + " (ms)").c_str(), best.at("cmd_sort"), 250);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const double spawnedAt = std::strtod(argv[2], nullptr);
        const std::string mode = argc >= 4 ? argv[3] : "";
        if (mode == "load") {
            return RunLoad(argv[4]);
        }
        return RunWindow(argc, argv, spawnedAt, mode);
    }

    const int notes = argc >= 2 ? std::atoi(argv[1]) : 1000000;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tarvik-ui-bench-" + std::to_string(::getpid()));
    const std::string emptyDir = (root / "empty").string();
    const std::string fullDir = (root / "full").string();
    const std::string sortingDir = (root / "sorting").string();
    const std::string craftedDir = (root / "crafted").string();
    std::filesystem::create_directories(craftedDir);
    std::filesystem::create_directories(emptyDir);
    std::filesystem::create_directories(fullDir);
    std::filesystem::create_directories(sortingDir);
    const std::string file = (root / "notes.txt").string();
    WriteNotesFile(file, notes);
    if (argc >= 3 && std::strcmp(argv[2], "sort") == 0) {
        SortFigures(self, root, file, notes);
        std::filesystem::remove_all(root);
        return 0;
    }
    const double fileKb = static_cast<double>(std::filesystem::file_size(file)) / 1024;
    WriteIni(emptyDir, "");
    WriteIni(fullDir, file);
    WriteIni(sortingDir, file, true);
    const std::string craftedFile = (root / "crafted.txt").string();
    WriteCraftedFile(craftedFile, notes);
    WriteIni(craftedDir, craftedFile);

    // Best of three starts each, so a cold disk cache or a busy moment does not decide; the
    // interaction figures come from the last loaded start.
    using Figures = std::map<std::string, double>;
    const auto keepBest = [](Figures& kept, const Figures& next, const char* key) {
        if (kept.empty() || next.at(key) < kept.at(key)) {
            kept = next;
        }
    };
    Figures empty;
    Figures full;
    Figures sorting;
    Figures load;
    Figures interaction;
    for (int run = 0; run < 3; ++run) {
        keepBest(empty, RunChild(self, emptyDir, {"window"}), "shown_ms");
        const Figures loaded = RunChild(self, fullDir, {run == 2 ? "full" : "window"});
        keepBest(full, loaded, "shown_ms");
        if (run == 2) {
            interaction = loaded;
        }
        keepBest(load, RunChild(self, fullDir, {"load", file}), "load_ms");
        keepBest(sorting, RunChild(self, sortingDir, {"window"}), "shown_ms");
    }
    const Figures crafted = RunChild(self, craftedDir, {"crafted"});

    std::printf("notes %d, file %.1f MiB, rows shown %.0f\n", notes, fileKb / 1024, full["rows"]);
    std::printf("empty start to window shown      %9.1f ms, VmRSS %8.1f MiB\n", empty["shown_ms"],
                empty["rss_kb"] / 1024);
    std::printf("loaded start to window shown     %9.1f ms, VmRSS %8.1f MiB (peak %.1f MiB)\n",
                full["shown_ms"], full["rss_kb"] / 1024, full["hwm_kb"] / 1024);
    std::printf("notes read alone (no window)     %9.1f ms, %8.1f MiB\n", load["load_ms"],
                load["load_rss_kb"] / 1024);
    std::printf("loaded start, sorting on         %9.1f ms; the notes sorted alone %.1f ms\n",
                sorting["shown_ms"], load["sort_ms"]);
    for (const char* key : {"move_key", "move_jump", "type_ahead", "repaint", "grab", "resize"}) {
        std::printf("%-16s mean %7.2f ms   max %7.2f ms (step %.0f)\n", key,
                    interaction[std::string(key) + "_mean"], interaction[std::string(key) + "_max"],
                    interaction[std::string(key) + "_worst"]);
    }
    std::printf("\n");
    Verdict("start: loaded - empty (ms) vs 1.5 x load", full["shown_ms"] - empty["shown_ms"],
            1.5 * load["load_ms"]);
    Verdict("start sorting: loaded - empty vs 1.5 x (load + sort)",
            sorting["shown_ms"] - empty["shown_ms"], 1.5 * (load["load_ms"] + load["sort_ms"]));
    Verdict("memory above an empty start (MiB) vs 2 x file",
            (full["rss_kb"] - empty["rss_kb"]) / 1024, 2 * fileKb / 1024);
    Verdict("peak memory above an empty start (MiB)", (full["hwm_kb"] - empty["hwm_kb"]) / 1024,
            2 * fileKb / 1024);
    for (const char* key : {"move_key", "move_jump", "type_ahead", "repaint", "resize"}) {
        Verdict((std::string(key) + " max (ms)").c_str(), interaction[std::string(key) + "_max"],
                16);
    }
    std::printf("\ncommands, command to repaint (ms), and the first resize after each:\n");
    const struct {
        const char* key;
        double goal;
    } goals[] = {
        {"add", 50},          {"edit", 50},          {"delete", 50},        {"up", 16},
        {"down", 16},         {"to_top", 50},        {"to_bottom", 50},     {"sort_random", 250},
        {"sort_sorted", 100}, {"add_autosort", 100}, {"edit_autosort", 100}};
    for (const auto& g : goals) {
        Verdict((std::string(g.key) + " (ms)").c_str(), interaction[std::string("cmd_") + g.key],
                g.goal);
        Verdict(("  first resize after it (ms)"), interaction[std::string("resize_after_") + g.key],
                16);
    }
    std::printf("\nundo / redo, key to repaint, worst of two (ms):\n");
    double worst = 0;
    for (const char* step :
         {"add", "edit", "delete", "up", "to_top", "to_bottom", "sort", "add_sorted"}) {
        const double undo = interaction[std::string("undo_") + step];
        const double redo = interaction[std::string("redo_") + step];
        std::printf("  %-12s %8.1f %8.1f\n", step, undo, redo);
        worst = std::max({worst, undo, redo});
    }
    Verdict("undo or redo of a step, max (ms)", worst, 100);
    std::printf(
        "\nSort of %d notes in an order crafted against the pivot rule: %.1f ms to the "
        "repaint, %.2f n log2 n comparisons\n",
        notes, crafted.at("cmd_sort_crafted"), crafted.at("sort_crafted_comparisons"));
    SortFigures(self, root, file, notes);
    std::filesystem::remove_all(root);
    return 0;
}
