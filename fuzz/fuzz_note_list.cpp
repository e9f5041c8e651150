// Any bytes as a run of list operations (add, insert, replace, delete, move, exchange, reorder,
// sort, clear), each done to the note list and to a plain vector of notes: after every one both
// hold the same notes in the same order, a refused index changes nothing, a sort leaves the
// notes in order as the permutation it reports, and a view that follows the list's
// announcements alone holds the same texts, before and after every change. Large notes make
// deletes and replacements leave enough unused room for the list to compact its storage.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "core/NoteList.h"

namespace {

using tarvik::NoteList;
using tarvik::TNote;

// Takes bytes from the input front to back; zeros once it runs out.
class Input {
public:
    Input(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? bytes_[at_++] : 0; }
    int Index(int count) {
        // Now and then one past either end, which the list must refuse.
        const std::uint8_t b = Byte();
        if (b == 255)
            return -1;
        if (b == 254)
            return count;
        return count == 0 ? 0 : b % count;
    }
    TNote Note() {
        const std::uint8_t shape = Byte();
        TNote note;
        // A few letters, so that equal notes are common; sometimes up to 64 KiB.
        const std::size_t length = (shape & 0x80) ? (shape & 0x7F) * 512 + 1 : shape % 4;
        note.Note.assign(length, static_cast<char>('a' + Byte() % 3));
        if (!note.Note.empty())
            note.Note.back() = static_cast<char>(Byte());
        if (shape & 0x40)
            note.Comment.assign(static_cast<std::size_t>(Byte()), 'c');
        if (shape & 0x20)
            note.URL = "u" + std::to_string(Byte());
        note.Priority = static_cast<tarvik::TNotePriority>(Byte() % 5);
        return note;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::vector<std::string> Texts(const NoteList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.emplace_back(list.Item(i).Note);
    return out;
}

// Keeps a copy of every row's text from the list's announcements alone, as a view does: before a
// change the copy still matches the list, after it the copy, changed as announced, matches again.
class MirrorView : public tarvik::IRowView {
public:
    std::vector<std::string> rows;

    void RowsAboutToBeInserted(const NoteList& l, int first, int last) override {
        Before(l);
        Check(first >= 0 && first <= Count() && last == first);
    }
    void RowsInserted(const NoteList& l, int first, int) override {
        rows.insert(rows.begin() + first, std::string(l.Item(first).Note));
        After(l);
    }
    void RowsAboutToBeRemoved(const NoteList& l, int first, int last) override {
        Before(l);
        Check(first >= 0 && last == first && first < Count());
    }
    void RowsRemoved(const NoteList& l, int first, int) override {
        rows.erase(rows.begin() + first);
        After(l);
    }
    void RowAboutToBeMoved(const NoteList& l, int from, int to) override {
        Before(l);
        Check(from != to && from >= 0 && to >= 0 && from < Count() && to < Count());
    }
    void RowMoved(const NoteList& l, int from, int to) override {
        std::string text = std::move(rows[static_cast<std::size_t>(from)]);
        rows.erase(rows.begin() + from);
        rows.insert(rows.begin() + to, std::move(text));
        After(l);
    }
    void RowAboutToBeReplaced(const NoteList& l, int index) override {
        Before(l);
        Check(index >= 0 && index < Count());
    }
    void RowReplaced(const NoteList& l, int index) override {
        rows[static_cast<std::size_t>(index)] = l.Item(index).Note;
        After(l);
    }
    void RowsAboutToBeReordered(const NoteList& l) override { Before(l); }
    void RowsReordered(const NoteList& l, const tarvik::RowsMoved& moved) override {
        const std::vector<int> from = moved.From();
        Check(from.size() == rows.size());
        std::vector<std::string> next;
        for (const int k : from) next.push_back(rows.at(static_cast<std::size_t>(k)));
        rows = std::move(next);
        After(l);
    }
    void RowsAboutToBeReset(const NoteList& l, Reset) override { Before(l); }
    void RowsReset(const NoteList& l, Reset) override {
        rows = Texts(l);
        After(l);
    }

private:
    int Count() const { return static_cast<int>(rows.size()); }
    void Before(const NoteList& l) {
        Check(!pending_);
        Check(rows == Texts(l));
        pending_ = true;
    }
    void After(const NoteList& l) {
        Check(pending_);
        pending_ = false;
        Check(rows == Texts(l));
    }
    bool pending_ = false;
};

void CheckSame(const NoteList& list, const std::vector<TNote>& model, MirrorView& view) {
    Check(list.Count() == static_cast<int>(model.size()));
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) {
        Check(list.Item(i) == model[static_cast<std::size_t>(i)]);
        texts.push_back(model[static_cast<std::size_t>(i)].Note);
    }
    Check(view.rows == texts);
}

// Runs `op`, which must throw ListIndexError exactly when `refused`.
template <class Op>
void Guarded(bool refused, Op op) {
    try {
        op();
    } catch (const tarvik::ListIndexError&) {
        Check(refused);
        return;
    }
    Check(!refused);
}

bool Valid(int index, int count) {
    return index >= 0 && index < count;
}

// Sorts, and now and then takes the sort back and does it again, as an undo and a redo do.
void Sort(Input& in, NoteList& list, std::vector<TNote>& model, MirrorView& view) {
    tarvik::Reordering done;
    list.Sort(done);
    if ((in.Byte() & 1) != 0) {
        list.Reorder(done, true);
        CheckSame(list, model, view);
        list.Reorder(done, false);
    }
    const std::vector<int> from = done.From();
    Check(from.size() == model.size());
    std::vector<int> seen(from);
    std::sort(seen.begin(), seen.end());
    std::vector<int> all(model.size());
    std::iota(all.begin(), all.end(), 0);
    Check(seen == all);
    std::vector<TNote> sorted;
    for (const int k : from) sorted.push_back(model[static_cast<std::size_t>(k)]);
    for (std::size_t k = 1; k < sorted.size(); ++k)
        Check(tarvik::CompareNotes(sorted[k - 1], sorted[k]) <= 0);
    model = std::move(sorted);
}

void Reorder(Input& in, NoteList& list, std::vector<TNote>& model) {
    std::vector<int> from(model.size());
    std::iota(from.begin(), from.end(), 0);
    for (std::size_t k = from.size(); k > 1; --k) std::swap(from[k - 1], from[in.Byte() % k]);
    const bool backwards = (in.Byte() & 1) != 0;
    list.Reorder(from, backwards);
    std::vector<TNote> next(model.size());
    for (std::size_t k = 0; k < from.size(); ++k) {
        const auto f = static_cast<std::size_t>(from[k]);
        if (backwards)
            next[f] = model[k];
        else
            next[k] = model[f];
    }
    model = std::move(next);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Input in(bytes, size);
    MirrorView view;
    NoteList list(&view);
    std::vector<TNote> model;
    for (int ops = 0; !in.Empty() && ops < 200; ++ops) {
        const int count = static_cast<int>(model.size());
        switch (in.Byte() % 10) {
            case 0: {
                TNote note = in.Note();
                list.AddNote(note.Note, note.Comment, note.URL, note.Priority,
                             (in.Byte() & 1) != 0);
                model.push_back(std::move(note));
                break;
            }
            case 1: {
                const int at = in.Index(count + 1);
                const TNote note = in.Note();
                const bool ok = at >= 0 && at <= count;
                Guarded(!ok, [&] { list.Insert(at, note); });
                if (ok)
                    model.insert(model.begin() + at, note);
                break;
            }
            case 2: {
                const int at = in.Index(count);
                const TNote note = in.Note();
                Guarded(!Valid(at, count), [&] { list.Replace(at, note); });
                if (Valid(at, count))
                    model[static_cast<std::size_t>(at)] = note;
                break;
            }
            case 3: {
                // A note read from the list itself, which the replacement may free.
                const int at = in.Index(count);
                const int source = in.Index(count);
                if (Valid(at, count) && Valid(source, count)) {
                    list.Replace(at, list.Item(source));
                    model[static_cast<std::size_t>(at)] = model[static_cast<std::size_t>(source)];
                }
                break;
            }
            case 4: {
                const int at = in.Index(count);
                Guarded(!Valid(at, count), [&] { list.Delete(at); });
                if (Valid(at, count))
                    model.erase(model.begin() + at);
                break;
            }
            case 5: {
                const int from = in.Index(count);
                const int to = in.Index(count);
                const bool ok = Valid(from, count) && Valid(to, count);
                Guarded(!ok, [&] { list.Move(from, to); });
                if (ok) {
                    TNote note = model[static_cast<std::size_t>(from)];
                    model.erase(model.begin() + from);
                    model.insert(model.begin() + to, std::move(note));
                }
                break;
            }
            case 6: {
                const int i = in.Index(count);
                const int j = in.Index(count);
                const bool ok = Valid(i, count) && Valid(j, count);
                Guarded(!ok, [&] {
                    if ((in.Byte() & 1) != 0)
                        list.Exchange(i, j);
                    else
                        list.SwapNotes(i, j, true);
                });
                if (ok)
                    std::swap(model[static_cast<std::size_t>(i)],
                              model[static_cast<std::size_t>(j)]);
                break;
            }
            case 7:
                Reorder(in, list, model);
                break;
            case 8:
                Sort(in, list, model, view);
                break;
            case 9:
                if (in.Byte() % 8 == 0) {
                    list.Clear();
                    model.clear();
                }
                break;
        }
        CheckSame(list, model, view);
    }
    list.SetView(nullptr);
    return 0;
}
