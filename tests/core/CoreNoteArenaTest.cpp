#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/NoteList.h"
#include "tests/support/FakeRowView.h"

// Where the notes live (core/NoteArena.h): blocks that stay put while the list grows and
// reorders, and the room of deleted and replaced notes reclaimed by compaction.

// The replacements below pair malloc with free throughout; GCC sees only the library's operator
// new inlined at a call site and calls the free a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts the allocations of this program, so that a test can see how often a step allocates.
namespace {
std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// Every form that can reach the deletes above must come from malloc too: the library's stable
// sort takes its buffer with the no-throw new and gives it back with the plain delete, and a
// sanitizer's own no-throw new would not match this free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace tarvik;

namespace {

// What malloc has handed out and not had back, large blocks included.
std::size_t BytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace

// Deleted notes leave their room to a compaction now and then, not to one free per note.
TEST(CoreNoteArena, DeletesAllocateOnlyNowAndThen) {
    constexpr int kNotes = 100000;
    NoteList list;
    for (int i = 0; i < kNotes; ++i) {
        list.AddNote("n", "", "", npNormal, false);
    }
    const std::size_t before = g_allocations;
    for (int i = kNotes - 1; i >= 0; --i) {
        list.Delete(i);
    }
    EXPECT_LT(g_allocations - before, 64u);
    EXPECT_EQ(list.Count(), 0);
}

// A note handed out stays readable where it is while the list grows past its storage, takes
// notes in the middle and is reordered.
TEST(CoreNoteArena, NotesKeepTheirPlaceWhileTheListGrows) {
    NoteList list;
    std::vector<std::string> texts;
    for (int i = 0; i < 100; ++i) {
        list.AppendNote(std::string(20, 'a') + std::to_string(i), "c", "", npNormal);
        texts.push_back(list.Item(i).ToNote().Note);
    }
    for (int i : {90, 50, 3, 0}) {
        list.Delete(i);
        texts.erase(texts.begin() + i);
    }
    std::vector<NoteView> where;
    for (int i = 0; i < list.Count(); ++i) {
        where.push_back(list.Item(i));
    }
    for (int i = 0; i < 60; ++i) {
        list.AddNote("new " + std::to_string(i), "", "u", npLow, false);
        texts.push_back("new " + std::to_string(i));
    }
    // A note in a chunk of its own, mapped apart, put between the others.
    const std::string big(3'000'000, 'x');
    list.Insert(10, TNote{big, "big", "", npNormal});
    texts.insert(texts.begin() + 10, big);
    list.Reserve(1000);
    list.AppendNote("after reserve", "", "", npHigh);
    texts.push_back("after reserve");
    list.Exchange(0, 1);
    list.Exchange(0, 1);
    for (std::size_t i = 0; i < where.size(); ++i) {
        const NoteView now = list.Item(static_cast<int>(i < 10 ? i : i + 1));
        EXPECT_EQ(now.Note.data(), where[i].Note.data()) << i;
        EXPECT_EQ(now, where[i]) << i;
        EXPECT_EQ(where[i].Note, texts[i < 10 ? i : i + 1]) << i;
    }
    EXPECT_EQ(test::NoteTexts(list), texts);
    EXPECT_EQ(list.Item(list.Count() - 1).Priority, npHigh);
    // Its room is the most of the list's: taking it out compacts the rest, which read the same.
    list.Delete(10);
    texts.erase(texts.begin() + 10);
    EXPECT_EQ(test::NoteTexts(list), texts);
}

// Notes of every size come and go and are rewritten many times over: each keeps its own four
// fields, and the room of what went is reclaimed, so the list holds a few times its notes' bytes,
// not the bytes of every note it ever held.
TEST(CoreNoteArena, ReplacedAndDeletedRoomIsReclaimed) {
    std::mt19937 rng(11);
    const auto text = [&rng](std::size_t size) {
        std::string t(size, '\0');
        for (char& c : t) {
            c = static_cast<char>(rng());
        }
        return t;
    };
    const auto size = [&rng]() -> std::size_t {
        switch (rng() % 8) {
            case 0:
                return 0;
            case 1:
                return 127 + rng() % 3;  // where a length takes a second byte
            case 2:
                return 70000 + rng() % 1000;  // a chunk of its own
            default:
                return rng() % 40;
        }
    };
    const std::size_t base = BytesInUse();
    NoteList list;
    std::vector<TNote> model;
    for (int step = 0; step < 6000; ++step) {
        const int op = static_cast<int>(rng() % 4);
        TNote note{text(size()), text(size()), text(size() % 50),
                   static_cast<TNotePriority>(rng())};
        const int at = model.empty() ? 0 : static_cast<int>(rng() % model.size());
        if (op == 0 || model.size() < 20) {
            list.Insert(at, note);
            model.insert(model.begin() + at, note);
        } else if (op == 1) {
            list.Delete(at);
            model.erase(model.begin() + at);
        } else {
            // Also a note rewritten from its own place in the list.
            list.Replace(at, op == 2 ? NoteView(note) : list.Item(at));
            if (op == 2) {
                model[static_cast<std::size_t>(at)] = note;
            }
        }
        if (step % 500 == 0 || step == 5999) {
            ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
            std::size_t texts = 0;
            for (int i = 0; i < list.Count(); ++i) {
                ASSERT_EQ(list.Item(i), model[static_cast<std::size_t>(i)]) << step << " " << i;
                const NoteView v = list.Item(i);
                texts += v.Note.size() + v.Comment.size() + v.URL.size();
            }
            // The model holds the texts once more; kept room would be tens of megabytes.
            EXPECT_LE(BytesInUse() - base, 4 * texts + (4 << 20)) << step;
            EXPECT_LE(list.BytesHeld(), 3 * texts + (4 << 20)) << step;
        }
    }
}

// A copy that shares the blocks costs the order alone (a pointer and a first byte a note), and
// reads its own notes whatever the other list does afterwards: appends into the tail of a shared
// chunk, replaces and deletes enough to compact, or going away; the copy's own changes leave the
// other list alone too.
TEST(CoreNoteArena, ASharingCopyCostsItsOrderAndStaysItself) {
    std::vector<TNote> notes;
    for (int i = 0; i < 5000; ++i) {
        notes.push_back({"note " + std::to_string(i), i % 2 == 0 ? "comment" : "", "",
                         static_cast<TNotePriority>(i % 3)});
    }
    // One in a chunk of its own, mapped apart.
    notes.insert(notes.begin() + 7, TNote{std::string(3'000'000, 'b'), "big", "", npLow});
    auto source = std::make_unique<NoteList>();
    for (const TNote& n : notes) {
        source->AppendNote(n.Note, n.Comment, n.URL, n.Priority);
    }
    const std::vector<std::string> texts = test::NoteTexts(*source);

    NoteList copy;
    const std::size_t allocationsBefore = g_allocations;
    const std::size_t bytesBefore = BytesInUse();
    copy.ShareNotes(*source);
    EXPECT_LE(g_allocations - allocationsBefore, 4u);
    EXPECT_LE(BytesInUse() - bytesBefore, notes.size() * (sizeof(void*) + 1) + 4096);
    EXPECT_EQ(copy.Item(7).Note.data(), source->Item(7).Note.data());
    // A view hears one rebuild, with every note.
    {
        test::FakeRowView view;
        NoteList shown(&view);
        shown.AppendNote("replaced by the rebuild", "", "", npNormal);
        shown.ShareNotes(*source);
        EXPECT_EQ(view.rows, texts);
        EXPECT_EQ(view.log.size(), 2u);
    }

    for (int i = 0; i < 200; ++i) {
        source->AppendNote("appended " + std::to_string(i), "", "", npHigh);
    }
    source->Replace(0, TNote{"replaced", "", "", npNormal});
    for (int i = source->Count() - 1; i >= 100; --i) {
        source->Delete(i);
    }
    source->Delete(7);
    for (int i = 0; i < copy.Count(); ++i) {
        ASSERT_EQ(copy.Item(i), notes[static_cast<std::size_t>(i)]) << i;
    }

    const std::vector<std::string> sourceTexts = test::NoteTexts(*source);
    copy.Insert(1, TNote{"inserted", "", "", npHigh});
    copy.Replace(3, TNote{"edited", "", "", npNormal});
    for (int i = copy.Count() - 1; i >= 3000; --i) {
        copy.Delete(i);
    }
    EXPECT_EQ(test::NoteTexts(*source), sourceTexts);

    source.reset();
    std::vector<std::string> expected(texts.begin(), texts.begin() + 2999);
    expected.insert(expected.begin() + 1, "inserted");
    expected[3] = "edited";
    EXPECT_EQ(test::NoteTexts(copy), expected);
    EXPECT_EQ(copy.Item(8).Comment, "big");
}
