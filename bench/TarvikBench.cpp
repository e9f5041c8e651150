// Load, save and sort of a million notes, random ones (argument 0) and word-shaped ones (1), each
// held against the floor of what the machine does with the same bytes or notes at the least.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/NoteMerge.h"
#include "core/NotesFile.h"
#include "tests/core/CraftedOrder.h"
#include "tests/core/WordNotes.h"

namespace {

using namespace tarvik;

constexpr int kNotes = 1000000;

struct NoReport : IFileErrorReport {
    void ShowFileError(const std::string&, const std::string&) override { std::abort(); }
};

std::string RandomText(std::mt19937& rng) {
    std::string s(10 + rng() % 71, ' ');
    for (char& c : s) {
        // Printable bytes of Windows-1251, Cyrillic included; never CR, byte 26 or '['.
        unsigned b = 32 + rng() % 224;
        c = static_cast<char>(b == '[' || b == 127 ? 'x' : b);
    }
    return s;
}

// The notes of a data set: random bytes, whose first bytes almost never repeat, or words as
// real notes have them, most notes sharing their first word with many others.
enum class Shape { Random, Words };

// A data set: texts of 10 to 80 bytes (random) or 20 to 80 (words), half the notes with a comment
// and a link.
struct DataSet {
    std::vector<TNote> notes;
    std::string bytes;
    std::filesystem::path dir;
    std::string loadPath;
    std::string savePath;
    std::string floorPath;
    std::size_t ownBytes = 0;

    // The notes are made first and the list that formats them afterwards, so that freeing the
    // list leaves one free stretch of heap rather than a million holes between kept notes: the
    // loads are then measured on a heap like a fresh program's, not on this setup's debris.
    explicit DataSet(Shape shape) {
        tarvik::test::WordNotes words(2024);
        std::mt19937& rng = words.Random();
        const auto text = [&] { return shape == Shape::Words ? words.Next() : RandomText(rng); };
        notes.reserve(kNotes);
        for (int i = 0; i < kNotes; ++i) {
            const bool full = rng() % 2 == 0;
            TNote n{text(), full ? text() : "", full ? text() : "",
                    static_cast<TNotePriority>(rng() % 3)};
            ownBytes += n.Note.size() + n.Comment.size() + n.URL.size() + 1;
            notes.push_back(std::move(n));
        }
        {
            NoteList list;
            Fill(list);
            bytes = FormatNotes(list);
        }
        dir = std::filesystem::temp_directory_path() /
              ("tarvik-bench-" + std::to_string(::getpid()) + "-" +
               std::to_string(static_cast<int>(shape)));
        std::filesystem::create_directories(dir);
        loadPath = (dir / "load.txt").string();
        savePath = (dir / "save.txt").string();
        floorPath = (dir / "floor.txt").string();
        WriteFlushed(loadPath);
    }
    ~DataSet() { std::filesystem::remove_all(dir); }

    // The bytes written to `path` and flushed to disk.
    void WriteFlushed(const std::string& path) const {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 ||
            ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0) {
            std::abort();
        }
        ::close(fd);
    }

    // The least a safe save of the bytes over `path` costs: a temporary beside it written and
    // flushed, renamed over `path`, which holds a file of the same size (so that freeing the old
    // file counts as it does for a save), and the folder flushed.
    void WriteFloor(const std::string& path) const {
        const std::string temp = path + ".floor-temp";
        WriteFlushed(temp);
        const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (::rename(temp.c_str(), path.c_str()) != 0 || folder < 0 || ::fsync(folder) != 0) {
            std::abort();
        }
        ::close(folder);
    }

    void Fill(NoteList& list) const {
        list.Reserve(notes.size());
        for (const auto& n : notes) {
            list.AddNote(n.Note, n.Comment, n.URL, n.Priority, false);
        }
    }
};

// Merges the free blocks glibc keeps apart for quick reuse, without giving memory back to the
// system; mallinfo2 does exactly this.
void SettleHeap() {
    (void)::mallinfo2();
}

const DataSet& Data(Shape shape) {
    if (shape == Shape::Words) {
        static const DataSet words(Shape::Words);
        return words;
    }
    static const DataSet random(Shape::Random);
    return random;
}

// The benchmarks that take an argument run on the random notes with 0 and on the words with 1.
const DataSet& Data(const benchmark::State& state) {
    return Data(state.range(0) != 0 ? Shape::Words : Shape::Random);
}

// What a loaded note costs beyond its own bytes: the list's chunks, the unused room at their ends
// and its order, as the list counts them (its large chunks are mapped apart from the heap).
double LoadOverheadPerNote(const DataSet& data) {
    NoReport report;
    auto list = std::make_unique<NoteList>();
    ReadNotesFile(data.loadPath, *list, false, report);
    return (static_cast<double>(list->BytesHeld()) - static_cast<double>(data.ownBytes)) /
           list->Count();
}

long MinorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The timed region is the read alone: the list it fills is destroyed with the timer paused, and
// so is the heap's deferred merging of the blocks that destruction freed (glibc does it on the
// next large request, which would otherwise land in the next load). Memory the heap keeps is
// reused by the next load; the page faults a load still takes are counted per iteration.
void BM_LoadNotes(benchmark::State& state) {
    const DataSet& data = Data(state);
    const double overhead = LoadOverheadPerNote(data);
    NoReport report;
    long faults = 0;
    for (auto _ : state) {
        const long before = MinorFaults();
        auto list = std::make_unique<NoteList>();
        ReadNotesFile(data.loadPath, *list, false, report);
        state.PauseTiming();
        faults += MinorFaults() - before;
        list.reset();
        SettleHeap();
        state.ResumeTiming();
    }
    state.counters["overhead_bytes_per_note"] = overhead;
    state.counters["page_faults_per_load"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

void BM_LineSplitFloor(benchmark::State& state) {
    const DataSet& data = Data(state);
    constexpr std::size_t kBlock = 1 << 20;
    auto block = std::make_unique_for_overwrite<char[]>(kBlock);
    for (auto _ : state) {
        const int fd = ::open(data.loadPath.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t lines = 0;
        ssize_t got = 0;
        while ((got = ::read(fd, block.get(), kBlock)) > 0) {
            const char* p = block.get();
            const char* end = p + got;
            while (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p))) {
                ++lines;
                p = static_cast<const char*>(cr) + 1;
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Each save goes over a file of the same size, as a Ctrl+S after one edit does. The floor
// (BM_WriteFloor's) runs between the saves, outside the timing, so that both meet the same
// moments of a busy machine: `floor_ms` is its mean and `ratio` the saves' over it. With the
// second argument 1 the list is sorted first, so that its order leads all over memory.
void BM_SaveNotes(benchmark::State& state) {
    const DataSet& data = Data(state);
    NoteList list;
    data.Fill(list);
    if (state.range(1) != 0) {
        list.Sort();
    }
    SettleHeap();
    NoReport report;
    data.WriteFlushed(data.savePath);
    data.WriteFlushed(data.floorPath);
    double saveMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(WriteNotesFile(data.savePath, list, report));
        saveMs += MsSince(start);
        state.PauseTiming();
        const auto floorStart = std::chrono::steady_clock::now();
        data.WriteFloor(data.floorPath);
        floorMs += MsSince(floorStart);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs / n;
    state.counters["ratio"] = saveMs / floorMs;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

void BM_WriteFloor(benchmark::State& state) {
    const DataSet& data = Data(state);
    data.WriteFlushed(data.floorPath);
    for (auto _ : state) {
        data.WriteFloor(data.floorPath);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.bytes.size()));
}

void BM_SortNotes(benchmark::State& state) {
    const DataSet& data = Data(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<NoteList>();
        data.Fill(*list);
        state.ResumeTiming();
        list->Sort();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

// The data set's notes in sorted order. With argument 1 the list knows it is sorted, as after a
// load of a sorted file or a sort; with 0 an exchange and its undoing have cost it that
// knowledge, so the sort runs its steps over the sorted notes. Either way the list stays sorted,
// so one list serves every iteration.
void BM_SortSorted(benchmark::State& state) {
    const DataSet& data = Data(Shape::Random);
    std::vector<const TNote*> order;
    for (const auto& n : data.notes) {
        order.push_back(&n);
    }
    std::sort(order.begin(), order.end(),
              [](const TNote* a, const TNote* b) { return CompareNotes(*a, *b) < 0; });
    NoteList list;
    list.Reserve(order.size());
    for (const TNote* n : order) {
        list.AddNote(n->Note, n->Comment, n->URL, n->Priority, false);
    }
    const bool known = state.range(0) != 0;
    for (auto _ : state) {
        if (!known) {
            state.PauseTiming();
            list.Exchange(0, 1);
            list.Exchange(0, 1);
            state.ResumeTiming();
        }
        list.Sort();
    }
}

// A million notes in an order crafted against the pivot rule, on which the steps alone would
// take hours; the stable sort that takes over past their budget bounds it.
void BM_SortCrafted(benchmark::State& state) {
    const std::vector<int> rank = tarvik::test::CraftedAgainstMiddlePivot(kNotes);
    std::vector<std::string> texts;
    texts.reserve(rank.size());
    for (const int r : rank) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08d", r);
        texts.emplace_back(buf);
    }
    std::uint64_t comparisons = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<NoteList>();
        list->Reserve(texts.size());
        for (const auto& t : texts) {
            list->AddNote(t, "", "", npNormal, false);
        }
        state.ResumeTiming();
        list->Sort();
        state.PauseTiming();
        comparisons = list->LastSort().comparisons;
        list.reset();
        state.ResumeTiming();
    }
    state.counters["comparisons_per_n_log2_n"] =
        static_cast<double>(comparisons) / (kNotes * std::log2(static_cast<double>(kNotes)));
}

// n word-shaped notes, a comment and a link on half, in the order they were made.
void FillWords(NoteList& list, std::size_t n) {
    tarvik::test::WordNotes words(2024);
    std::mt19937& rng = words.Random();
    list.Reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const bool full = rng() % 2 == 0;
        const std::string text = words.Next();
        list.AppendNote(text, full ? words.Next() : "", full ? words.Next() : "",
                        static_cast<TNotePriority>(rng() % 3));
    }
}

// How the sort of word-shaped notes grows with the list: n notes in the order they were made,
// sorted as the window does, telling where each note came from; the order before is put back
// outside the timing.
void BM_SortWordsScaling(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    NoteList list;
    FillWords(list, n);
    std::vector<int> from;
    std::uint64_t comparisons = 0;
    for (auto _ : state) {
        list.Sort(from);
        state.PauseTiming();
        comparisons = list.LastSort().comparisons;
        list.Reorder(from, true);
        state.ResumeTiming();
    }
    state.counters["comparisons_per_n_log2_n"] =
        static_cast<double>(comparisons) /
        (static_cast<double>(n) * std::log2(static_cast<double>(n)));
}

using PlainViews = std::vector<std::pair<TNotePriority, std::string_view>>;

// A sort's floor: each iteration sorts a fresh copy of `plain` with std::sort.
void SortPlainViews(benchmark::State& state, const PlainViews& plain) {
    for (auto _ : state) {
        state.PauseTiming();
        PlainViews work = plain;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}

// The floor of BM_SortWordsScaling: the same priorities and texts, in the same order, as plain
// views sorted by std::sort.
void BM_StdSortFloorWords(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    NoteList list;
    FillWords(list, n);
    PlainViews plain;
    plain.reserve(n);
    for (int k = 0; k < list.Count(); ++k) {
        const NoteView note = list.Item(k);
        plain.emplace_back(note.Priority, note.Note);
    }
    SortPlainViews(state, plain);
}

// The undo and the redo of a Sort of n word-shaped notes, as the list does them: the order the
// sort told is put back, then done again.
void BM_SortUndoRedoWords(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    NoteList list;
    FillWords(list, n);
    std::vector<int> from;
    list.Sort(from);
    for (auto _ : state) {
        list.Reorder(from, true);
        list.Reorder(from, false);
    }
}

// The floor of a sort: the same priorities and texts, in the same order, as plain views sorted
// by std::sort.
void BM_StdSortFloor(benchmark::State& state) {
    const DataSet& data = Data(state);
    PlainViews plain;
    for (const auto& n : data.notes) {
        plain.emplace_back(n.Priority, n.Note);
    }
    SortPlainViews(state, plain);
}

}  // namespace

// Two sides grown apart from the data set's 1,000,000 notes, as two computers' copies of one list
// are: each side edited one note in 500, deleted one in 1,000 and added 1,000 notes of its own,
// and the file's side moved 50 notes to the top, so that its order is the frame. The merge names
// each note of the result; with the second argument 1 taking them into a fresh list is timed with
// it, as the window does (a list's worth of fresh memory, whose page faults are a good part).
void BM_MergeNotes(benchmark::State& state) {
    const DataSet& data = Data(state);
    const bool intoList = state.range(1) != 0;
    NoteList base;
    NoteList mine;
    NoteList theirs;
    data.Fill(base);
    const auto grow = [&](NoteList& side, int seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        side.Reserve(data.notes.size() + 1000);
        for (std::size_t i = 0; i < data.notes.size(); ++i) {
            const TNote& n = data.notes[i];
            const unsigned roll = rng() % 1000;
            if (roll == 0) {
                continue;
            }
            side.AppendNote(roll <= 2 ? n.Note + " (edited)" : n.Note, n.Comment, n.URL,
                            n.Priority);
        }
        for (int k = 0; k < 1000; ++k) {
            side.AppendNote("added " + std::to_string(seed) + " " + std::to_string(k), "", "",
                            npNormal);
        }
    };
    grow(mine, 1);
    grow(theirs, 2);
    for (int i = 1; i <= 50; ++i) {
        theirs.Move(i * 19997, 0);
    }
    for (auto _ : state) {
        auto merged = std::make_unique<NoteList>();
        const MergeResult merge = MergeNotes(base, mine, theirs);
        if (intoList) {
            ApplyMerge(merge, mine, theirs, *merged);
        }
        benchmark::DoNotOptimize(merge.notes.data());
        state.PauseTiming();
        merged.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_LoadNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineSplitFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNotes)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSorted)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCrafted)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortWordsScaling)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortFloorWords)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortUndoRedoWords)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeNotes)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
