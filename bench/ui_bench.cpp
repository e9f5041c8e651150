// The main window with a million notes: time from start to the window painted with its notes
// against the floor of an empty painted window plus reading and splitting the file, the memory the
// notes cost against the file's size, and the time of moving the selection, a type-ahead that
// finds nothing, a repaint, a resize, each note command with sorting off and on, undo and redo of
// each kind of note command, and Ctrl+S after one edit against a safe save of the same bytes.
// Each start runs in a fresh process of its own, so the figures hold what a user's start would.
// The notes are random bytes, whose first bytes almost never repeat, or word-shaped ones, most of
// them sharing their first words with many others, as real to-do notes do.
//
// Usage: tarvik_ui_bench [notes] [random|words|both] [sort]
//        (default 1000000 and both; runs on the offscreen platform; "sort" runs the sort figures
//        only)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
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
#include <iterator>
#include <map>
#include <memory>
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

// Runs every event the loop has at hand, without waiting for timers.
void Drain() {
    QAbstractEventDispatcher* loop = QThread::currentThread()->eventDispatcher();
    for (int spins = 0; spins < 100 && loop->processEvents(QEventLoop::AllEvents);) {
        ++spins;
    }
}

double CpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            std::perror("write");
            std::exit(1);
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The least a safe save of these bytes costs: a temporary written and flushed, renamed over a
// file of the same size (so that freeing the old file counts as it does for a save), and the
// folder flushed.
double SafeSaveFloor(const std::filesystem::path& dir, const std::string& bytes) {
    const std::string target = (dir / "floor.txt").string();
    const std::string temporary = (dir / "floor.tmp").string();
    {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        WriteAll(fd, bytes);
        ::fsync(fd);
        ::close(fd);
    }
    const auto start = Clock::now();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    WriteAll(fd, bytes);
    if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        std::perror("floor");
        std::exit(1);
    }
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(folder);
    ::close(folder);
    return Ms(Clock::now() - start);
}

// Ctrl+S after one edit, three times, from the command until the window has nothing left to do,
// each against the safe-save floor of the same bytes in a folder beside the list's (so the
// program's watch on its folder sees nothing of it). The CPU the program spends in the second
// after a save (the watch on its file seeing its own save) is given too.
void SaveAgainstFloor(ui::TfrmTarvikMain& window, const std::function<void()>& settle) {
    ui::TDropListBox* list = window.NotesBox;
    Document& doc = *window.Doc();
    // The list's file lies in the current folder, the floor's folder beside it.
    const std::string file = (std::filesystem::current_path() / "notes.txt").string();
    const std::filesystem::path floorDir = std::filesystem::current_path().parent_path() / "floor";
    std::filesystem::create_directories(floorDir);
    double save = 1e30;
    double floor = 1e30;
    double after = 0;
    for (int round = 0; round < 3; ++round) {
        list->SelectRow(list->RowCount() / 2);
        settle();
        AcceptNextDialog(QStringLiteral("zz saved note %1").arg(round));
        doc.btnEditClick();
        settle();
        const auto start = Clock::now();
        doc.btnSaveClick();
        Drain();
        save = std::min(save, Ms(Clock::now() - start));
        // The event loop sleeps until something comes, as the program's own does.
        const double cpu = CpuMs();
        QEventLoop rest;
        QTimer::singleShot(1000, &rest, &QEventLoop::quit);
        rest.exec();
        after = std::max(after, CpuMs() - cpu);
        floor = std::min(floor, SafeSaveFloor(floorDir, ReadAll(file)));
    }
    Print("save_ms", save);
    Print("save_floor_ms", floor);
    Print("save_after_cpu_ms", after);
    std::filesystem::remove_all(floorDir);
}

int RunWindow(int argc, char** argv, double spawnedAt, const std::string& mode, int expectRows) {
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
    // A paint counts once the list holds its notes: the window may be painted before the load ends.
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (window.NotesBox->RowCount() < expectRows) {
            watch.painted = false;
        } else if (watch.painted) {
            break;
        }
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
    if (mode == "save") {
        SaveAgainstFloor(window, settle);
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
              Drain();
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

// The file read in blocks of 1 MiB and split at every line end and field separator, in a fresh
// process: the least a load does with the bytes.
int RunSplitFloor(const std::string& file) {
    constexpr std::size_t kBlock = 1 << 20;
    auto block = std::make_unique_for_overwrite<char[]>(kBlock);
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t lines = 0;
    std::size_t fields = 0;
    for (ssize_t got; (got = ::read(fd, block.get(), kBlock)) > 0;) {
        const char* const end = block.get() + got;
        for (const char* p = block.get();; ++p) {
            p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
            if (p == nullptr) {
                break;
            }
            ++lines;
        }
        for (const char* p = block.get();; ++p) {
            p = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)));
            if (p == nullptr) {
                break;
            }
            fields += end - p >= 4 && std::memcmp(p, "[||]", 4) == 0;
        }
    }
    ::close(fd);
    Print("split_ms", Ms(Clock::now() - start));
    Print("split_lines", static_cast<double>(lines + fields));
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

// The goals the figures are held to: those of a million notes, and at ten million every command
// within 100 ms and a sort within 3 s.
struct Goals {
    explicit Goals(int notes) : large(notes > 1000000) {}
    bool large;
    double Sort() const { return large ? 3000 : 250; }
    double Command(double atAMillion) const { return large ? 100 : atAMillion; }
    double Frame() const { return large ? 100 : 16; }
};

// Sort of the file's order, command to repaint, against its floor measured in the same process;
// the best of three starts.
void SortFigures(const std::string& self, const std::filesystem::path& root, const char* shape,
                 const std::string& file, int notes) {
    const std::string dir = (root / (std::string("sort-") + shape)).string();
    std::filesystem::create_directories(dir);
    WriteIni(dir, file);
    std::map<std::string, double> best;
    for (int run = 0; run < (notes > 1000000 ? 1 : 3); ++run) {
        const auto next = RunChild(self, dir, {"sort", std::to_string(notes)});
        if (best.empty() || next.at("cmd_sort") < best.at("cmd_sort")) {
            best = next;
        }
    }
    std::printf(
        "sort of the file's order, command to repaint, best of three (one at ten million): %.1f ms; std::sort of the "
        "same priorities and texts as plain views %.1f ms (ratio %.2f); %.2f n log2 n "
        "comparisons\n",
        best.at("cmd_sort"), best.at("sort_floor"), best.at("cmd_sort") / best.at("sort_floor"),
        best.at("sort_comparisons"));
    Verdict("sort of the file's order (ms)", best.at("cmd_sort"), Goals(notes).Sort());
}

using Figures = std::map<std::string, double>;

// Every figure of one data shape but the sort's, each start the best of three.
void WindowFigures(const std::string& self, const std::filesystem::path& root, const char* shape,
                   const std::string& file, int notes) {
    const Goals goals(notes);
    const std::string emptyDir = (root / (std::string("empty-") + shape)).string();
    const std::string fullDir = (root / (std::string("full-") + shape)).string();
    const std::string sortingDir = (root / (std::string("sorting-") + shape)).string();
    const std::string saveDir = (root / (std::string("save-") + shape)).string();
    for (const std::string& dir : {emptyDir, fullDir, sortingDir, saveDir}) {
        std::filesystem::create_directories(dir);
    }
    WriteIni(emptyDir, "");
    WriteIni(fullDir, file);
    WriteIni(sortingDir, file, true);
    // The save writes over its file: a copy of its own, in a folder of its own.
    const std::string saveFile = (std::filesystem::path(saveDir) / "notes.txt").string();
    std::filesystem::copy_file(file, saveFile);
    WriteIni(saveDir, saveFile);
    const double fileKb = static_cast<double>(std::filesystem::file_size(file)) / 1024;
    const std::string rows = std::to_string(notes);

    // Best of three starts each, so a cold disk cache or a busy moment does not decide; the
    // interaction figures come from the last loaded start.
    const auto keepBest = [](Figures& kept, const Figures& next, const char* key) {
        if (kept.empty() || next.at(key) < kept.at(key)) {
            kept = next;
        }
    };
    Figures empty;
    Figures full;
    Figures split;
    Figures sorting;
    Figures load;
    Figures interaction;
    // Ten million notes take long to start: one start each there.
    const int runs = notes > 1000000 ? 1 : 3;
    for (int run = 0; run < runs; ++run) {
        keepBest(empty, RunChild(self, emptyDir, {"window", "0"}), "shown_ms");
        keepBest(split, RunChild(self, emptyDir, {"split", "0", file}), "split_ms");
        const bool last = run == runs - 1;
        const Figures loaded = RunChild(self, fullDir, {last ? "full" : "window", rows});
        keepBest(full, loaded, "shown_ms");
        if (last) {
            interaction = loaded;
        }
        keepBest(load, RunChild(self, fullDir, {"load", rows, file}), "load_ms");
        keepBest(sorting, RunChild(self, sortingDir, {"window", rows}), "shown_ms");
    }
    Figures save = RunChild(self, saveDir, {"save", rows});

    std::printf("\n== %s notes: %d, file %.1f MiB, rows shown %.0f ==\n", shape, notes,
                fileKb / 1024, full["rows"]);
    std::printf("empty start to window painted    %9.1f ms, VmRSS %8.1f MiB\n", empty["shown_ms"],
                empty["rss_kb"] / 1024);
    std::printf("file read and split alone        %9.1f ms\n", split["split_ms"]);
    std::printf("loaded start to notes painted    %9.1f ms, VmRSS %8.1f MiB (peak %.1f MiB)\n",
                full["shown_ms"], full["rss_kb"] / 1024, full["hwm_kb"] / 1024);
    std::printf("notes read alone (no window)     %9.1f ms, %8.1f MiB\n", load["load_ms"],
                load["load_rss_kb"] / 1024);
    std::printf("loaded start, sorting on         %9.1f ms; the notes sorted alone %.1f ms\n",
                sorting["shown_ms"], load["sort_ms"]);
    std::printf("Ctrl+S after one edit, best of three %.1f ms; safe-save floor %.1f ms; CPU in the "
                "second after it %.1f ms\n",
                save["save_ms"], save["save_floor_ms"], save["save_after_cpu_ms"]);
    for (const char* key : {"move_key", "move_jump", "type_ahead", "repaint", "grab", "resize"}) {
        std::printf("%-16s mean %7.2f ms   max %7.2f ms (step %.0f)\n", key,
                    interaction[std::string(key) + "_mean"], interaction[std::string(key) + "_max"],
                    interaction[std::string(key) + "_worst"]);
    }
    std::printf("\n");
    const double floor = empty["shown_ms"] + split["split_ms"];
    Verdict("start: loaded (ms) vs 2 x (empty + read and split)", full["shown_ms"], 2 * floor);
    Verdict("start: loaded - empty (ms) vs 1.5 x load", full["shown_ms"] - empty["shown_ms"],
            1.5 * load["load_ms"]);
    Verdict("start sorting: loaded - empty vs 1.5 x (load + sort)",
            sorting["shown_ms"] - empty["shown_ms"], 1.5 * (load["load_ms"] + load["sort_ms"]));
    Verdict("memory above an empty start (MiB) vs 1.1 x file",
            (full["rss_kb"] - empty["rss_kb"]) / 1024, 1.1 * fileKb / 1024);
    Verdict("peak memory above an empty start (MiB) vs 2 x file",
            (full["hwm_kb"] - empty["hwm_kb"]) / 1024, 2 * fileKb / 1024);
    Verdict("Ctrl+S after one edit (ms) vs 1.3 x floor", save["save_ms"],
            1.3 * save["save_floor_ms"]);
    for (const char* key : {"move_key", "move_jump", "type_ahead", "repaint", "resize"}) {
        Verdict((std::string(key) + " max (ms)").c_str(), interaction[std::string(key) + "_max"],
                goals.Frame());
    }
    std::printf("\ncommands, command to repaint (ms), and the first resize after each:\n");
    const struct {
        const char* key;
        double goal;
    } commands[] = {{"add", goals.Command(50)},
                    {"edit", goals.Command(50)},
                    {"delete", goals.Command(50)},
                    {"up", goals.Command(16)},
                    {"down", goals.Command(16)},
                    {"to_top", goals.Command(50)},
                    {"to_bottom", goals.Command(50)},
                    {"sort_random", goals.Sort()},
                    {"sort_sorted", goals.Command(100)},
                    {"add_autosort", goals.Command(100)},
                    {"edit_autosort", goals.Command(100)}};
    for (const auto& c : commands) {
        Verdict((std::string(c.key) + " (ms)").c_str(), interaction[std::string("cmd_") + c.key],
                c.goal);
        Verdict(("  first resize after it (ms)"), interaction[std::string("resize_after_") + c.key],
                goals.Frame());
    }
    std::printf("\nundo / redo, key to repaint, worst of two (ms):\n");
    double worst = 0;
    for (const char* step : {"add", "edit", "delete", "up", "to_top", "to_bottom", "add_sorted"}) {
        const double undo = interaction[std::string("undo_") + step];
        const double redo = interaction[std::string("redo_") + step];
        std::printf("  %-12s %8.1f %8.1f\n", step, undo, redo);
        worst = std::max({worst, undo, redo});
    }
    Verdict("undo or redo of a step, max (ms)", worst, 100);
    const double sortStep = std::max(interaction["undo_sort"], interaction["redo_sort"]);
    std::printf("  %-12s %8.1f %8.1f\n", "sort", interaction["undo_sort"],
                interaction["redo_sort"]);
    Verdict("undo or redo of a sort (ms)", sortStep, goals.Sort());
}

void CraftedFigures(const std::string& self, const std::filesystem::path& root, int notes) {
    const std::string dir = (root / "crafted").string();
    std::filesystem::create_directories(dir);
    const std::string file = (root / "crafted.txt").string();
    WriteCraftedFile(file, notes);
    WriteIni(dir, file);
    const Figures crafted = RunChild(self, dir, {"crafted", std::to_string(notes)});
    std::printf(
        "\nSort of %d notes in an order crafted against the pivot rule: %.1f ms to the "
        "repaint, %.2f n log2 n comparisons\n",
        notes, crafted.at("cmd_sort_crafted"), crafted.at("sort_crafted_comparisons"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) {
        const double spawnedAt = std::strtod(argv[2], nullptr);
        const std::string mode = argv[3];
        if (mode == "load" && argc >= 6) {
            return RunLoad(argv[5]);
        }
        if (mode == "split" && argc >= 6) {
            return RunSplitFloor(argv[5]);
        }
        return RunWindow(argc, argv, spawnedAt, mode, std::atoi(argv[4]));
    }

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int notes = 1000000;
    bool sortOnly = false;
    std::vector<std::string> shapes = {"random", "words"};
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "sort") {
            sortOnly = true;
        } else if (arg == "random" || arg == "words") {
            shapes = {arg};
        } else if (arg != "both") {
            notes = std::atoi(arg.c_str());
        }
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tarvik-ui-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    for (const std::string& shape : shapes) {
        const std::string file = (root / (shape + ".txt")).string();
        if (shape == "words") {
            WriteWordsFile(file, notes);
        } else {
            WriteNotesFile(file, notes);
        }
        if (!sortOnly) {
            WindowFigures(self, root, shape.c_str(), file, notes);
        } else {
            std::printf("\n== %s notes: %d ==\n", shape.c_str(), notes);
        }
        SortFigures(self, root, shape.c_str(), file, notes);
        std::filesystem::remove(file);
    }
    // The crafted order is held to "no hang", which a million notes show.
    if (!sortOnly && notes <= 1000000) {
        CraftedFigures(self, root, notes);
    }
    std::filesystem::remove_all(root);
    return 0;
}
