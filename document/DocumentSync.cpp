// Following the document's file on disk: reloading an unchanged list, merging a changed one, and
// sync engines' conflict copies. The base of a merge is the list as last loaded, saved or taken
// from the file; it is copied only when the list first changes after that.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/NoteMerge.h"
#include "core/NotesFile.h"
#include "document/ConflictCopies.h"
#include "document/Document.h"
#include "document/MergeStep.h"

namespace tarvik {

namespace {

// Keeps the errors of a read for later: a merge that cannot use the file shows none of them.
class HeldErrors : public IFileErrorReport {
public:
    struct Error {
        std::string text, caption;
    };
    std::vector<Error> errors;

    void ShowFileError(const std::string& text, const std::string& caption) override {
        errors.push_back({text, caption});
    }
    void ShowTo(IFileErrorReport& report) const {
        for (const Error& e : errors) {
            report.ShowFileError(e.text, e.caption);
        }
    }
};

// One reading of a file on disk, in the file's order, with what stopped it.
struct DiskRead {
    std::shared_ptr<NoteList> notes = std::make_shared<NoteList>();
    ReadResult read;
    HeldErrors errors;
    std::optional<ConversionError> badField;
};

// Reads `path` until the file stayed the same while it was read (a sync engine may still be
// replacing it), a few times at most.
DiskRead ReadSettled(const std::string& path) {
    DiskRead out;
    for (int attempt = 0; attempt < 3; ++attempt) {
        out = DiskRead();
        try {
            out.read = ReadNotesFile(path, *out.notes, false, out.errors);
        } catch (const ConversionError& e) {
            out.read.end = ReadEnd::Cut;
            out.badField = e;
        }
        if (out.read.end == ReadEnd::Missing || PathIdentityOf(path) == out.read.file) {
            break;
        }
    }
    return out;
}

// A copy that shares the list's blocks: the cost of its order alone, however long the texts.
std::shared_ptr<NoteList> CopyOf(const NoteList& notes) {
    auto copy = std::make_shared<NoteList>();
    copy->ShareNotes(notes);
    return copy;
}

// The notes of a file read in `from` put into the document's encoding `to`, so that equal notes
// are equal bytes; null when some character of the file has no place in `to` (a merge would
// change it, so none is made). A file of plain ASCII reads as Windows-1251 and converts as is.
std::shared_ptr<NoteList> InEncoding(const std::shared_ptr<NoteList>& notes, TextEncoding from,
                                     TextEncoding to) {
    if (from == to) {
        return notes;
    }
    const auto convert = [from, to](std::string_view text) { return ConvertText(text, from, to); };
    const auto back = [from, to](std::string_view text) { return ConvertText(text, to, from); };
    auto out = std::make_shared<NoteList>();
    for (int i = 0; i < notes->Count(); ++i) {
        const NoteView note = notes->Item(i);
        std::string texts[3] = {convert(note.Note), convert(note.Comment), convert(note.URL)};
        if (back(texts[0]) != note.Note || back(texts[1]) != note.Comment ||
            back(texts[2]) != note.URL) {
            return nullptr;
        }
        out->AppendNote(texts[0], texts[1], texts[2], note.Priority);
    }
    return out;
}

// The selected note and the first row shown, to be found again in a list taken anew.
struct ViewPlace {
    std::optional<TNote> selected;
    int selectedRow = -1;
    int topRow = 0;
};

ViewPlace PlaceOf(const NoteList& notes, const INotesView& view) {
    ViewPlace place;
    place.selectedRow = view.SelectedRow();
    if (place.selectedRow >= 0 && place.selectedRow < notes.Count()) {
        place.selected = notes.Item(place.selectedRow).ToNote();
    }
    place.topRow = view.TopRow();
    return place;
}

// Selects the same note again, the one nearest its former row when it is there more than once.
void RestorePlace(const ViewPlace& place, const NoteList& notes, INotesView& view) {
    view.ResizeNotes();
    if (place.selected) {
        int best = -1;
        for (int i = 0; i < notes.Count(); ++i) {
            if (notes.Item(i) == NoteView(*place.selected) &&
                (best < 0 ||
                 std::abs(i - place.selectedRow) < std::abs(best - place.selectedRow))) {
                best = i;
            }
        }
        if (best >= 0) {
            view.SelectRow(best);
        }
    }
    if (notes.Count() > 0) {
        view.SetTopRow(std::min(place.topRow, notes.Count() - 1));
    }
}

}  // namespace

// The view of a copy of the list that undo steps are replayed on: nothing to show.
class NullView : public INotesView {
public:
    int RowCount() const override { return 0; }
    int SelectedRow() const override { return -1; }
    void SelectRow(int /*row*/) override {}
    void ResizeNotes() override {}
    void ClearSelection() override {}
};

void Document::BaseIsList() {
    base_.reset();
}

std::shared_ptr<const NoteList> Document::FileList() const {
    if (base_) {
        return base_;
    }
    // The undo steps since the file was loaded or saved lead back to it: the copy is made only
    // when a merge needs it, never while the user edits.
    std::shared_ptr<NoteList> copy = CopyOf(ctx_.notes);
    NullView view;
    // An encoding change taken back on the copy converts the copy alone; the list as the file
    // had it is then compared in the list's own encoding.
    replayEncoding_ = encoding_.encoding;
    replaying_ = true;
    const bool replayed = !modified_ || history_.ReplayToClean(*copy, view);
    replaying_ = false;
    if (!replayed) {
        return nullptr;
    }
    return InEncoding(copy, replayEncoding_, encoding_.encoding);
}

void Document::ForgetSync() {
    base_.reset();
    saveBase_.reset();
    seenCopies_.clear();
    pendingCopies_.clear();
}

void Document::KeepSaveBase() {
    // Saves in a row before the file was seen again all grew from the same list on disk; an
    // unchanged list writes what the file had.
    if (!saveBase_ && (modified_ || base_)) {
        saveBase_ = FileList();
    }
}

void Document::AfterSave() {
    BaseIsList();
    TrashMergedCopies();
}

void Document::ReloadFrom(const NoteList& theirs, const ReadResult& read) {
    const ViewPlace place = PlaceOf(ctx_.notes, ctx_.view);
    CopyNotes(theirs, ctx_.notes);
    if (ctx_.settings.AutoSort) {
        ctx_.notes.Sort();
    }
    readCut_ = read.end == ReadEnd::Cut;
    fileOnDisk_ = read.file;
    SetEncoding(read.encoding);
    modified_ = false;
    history_.Clear(true);
    BaseIsList();
    RestorePlace(place, ctx_.notes, ctx_.view);
}

bool Document::MergeIn(const NoteList& theirs, MergeResult merge) {
    if (merge.sameAsMine) {
        return merge.sameAsTheirs;
    }
    auto after = std::make_shared<NoteList>();
    ApplyMerge(merge, ctx_.notes, theirs, *after);
    bool asFile = merge.sameAsTheirs;
    if (ctx_.settings.AutoSort) {
        std::vector<int> from;
        after->Sort(from);
        for (std::size_t k = 0; k < from.size() && asFile; ++k) {
            asFile = from[k] == static_cast<int>(k);
        }
    }
    std::shared_ptr<const NoteList> before = CopyOf(ctx_.notes);
    const ViewPlace place = PlaceOf(ctx_.notes, ctx_.view);
    CopyNotes(*after, ctx_.notes);
    RestorePlace(place, ctx_.notes, ctx_.view);
    Done(std::make_unique<MergeStep>(std::move(before), std::move(after)));
    ctx_.window.ShowFileMerged();
    return asFile;
}

void Document::TakeFileMerged(const NoteList& base, const std::shared_ptr<const NoteList>& theirs,
                              const PathIdentity& file, std::optional<MergeResult> merged) {
    const bool asFile =
        MergeIn(*theirs, merged ? std::move(*merged) : MergeNotes(base, ctx_.notes, *theirs));
    // Save now writes over this file without asking: its notes are in the list.
    fileOnDisk_ = file;
    base_ = theirs;
    if (asFile) {
        history_.MarkClean();
        FollowHistory();
    } else {
        history_.ForgetClean();
        MarkModified();
    }
}

void Document::FileChangedOnDisk() {
    if (currentFileName_.empty() || !fileOnDisk_) {
        return;
    }
    const PathIdentity now = PathIdentityOf(currentFileName_);
    // Nothing there is a file on its way (deleted before it is replaced); the own save is no
    // change.
    if (now.Vanished() || now == *fileOnDisk_) {
        return;
    }
    DiskRead disk = ReadSettled(currentFileName_);
    if (disk.read.end == ReadEnd::Missing) {
        return;
    }
    // A file in the other encoding is merged in this list's, when every character fits.
    const std::shared_ptr<NoteList> mergeable =
        disk.read.end == ReadEnd::Whole
            ? InEncoding(disk.notes, disk.read.encoding.encoding, encoding_.encoding)
            : nullptr;
    const bool whole = mergeable != nullptr;
    if (saveBase_ && whole) {
        // The file holds the last save's notes (it is that save, or a file merged with it): the
        // save's own base is of no more use.
        MergeResult merge = MergeNotes(*saveBase_, ctx_.notes, *mergeable);
        if (merge.sameAsTheirs) {
            saveBase_.reset();
        } else {
            // This side's save may have been renamed away by a sync engine: its notes stay.
            const std::shared_ptr<const NoteList> base = saveBase_;
            TakeFileMerged(*base, mergeable, disk.read.file, std::move(merge));
            return;
        }
    }
    if (!modified_) {
        ReloadFrom(*disk.notes, disk.read);
        disk.errors.ShowTo(ctx_.window);
        if (disk.badField) {
            throw *disk.badField;
        }
        return;
    }
    if (!whole) {
        return;  // nothing to merge: Save asks before it writes over the file
    }
    // Without a way back to the file as it was, nothing is known to be deleted: every note of
    // both is kept.
    const NoteList empty;
    const std::shared_ptr<const NoteList> base = FileList();
    TakeFileMerged(base ? *base : empty, mergeable, disk.read.file, std::nullopt);
}

void Document::FolderChangedOnDisk() {
    if (currentFileName_.empty() || !fileOnDisk_) {
        return;
    }
    struct stat notesStat {};
    if (::stat(currentFileName_.c_str(), &notesStat) != 0) {
        return;
    }
    const std::filesystem::path file(currentFileName_);
    const std::string name = file.filename().string();
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code ec;
    std::vector<std::string> copies;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (IsConflictCopyName(name, candidate)) {
            copies.push_back((folder / candidate).string());
        }
    }
    for (const std::string& path : copies) {
        struct stat st {};
        // Only a plain file of the notes file's owner is merged without asking.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != notesStat.st_uid) {
            continue;
        }
        const FileIdentity identity = IdentityFromStat(st);
        const auto seen = seenCopies_.find(path);
        if (seen != seenCopies_.end() && seen->second == identity) {
            continue;
        }
        DiskRead copy = ReadSettled(path);
        if (copy.read.end != ReadEnd::Whole || !copy.read.file.links.empty() ||
            copy.read.file.file != identity) {
            continue;  // read again when it changes; left alone if it never reads whole
        }
        copy.notes = InEncoding(copy.notes, copy.read.encoding.encoding, encoding_.encoding);
        if (!copy.notes) {
            continue;  // a character this list's encoding cannot hold: left alone
        }
        seenCopies_[path] = identity;
        // Both versions grew from the base of this side's last save; without one, nothing is
        // known to be deleted, and every note of both is kept.
        const NoteList empty;
        const std::shared_ptr<const NoteList> base = saveBase_;
        const NoteList& from = base ? *base : empty;
        (void)MergeIn(*copy.notes, MergeNotes(from, ctx_.notes, *copy.notes));
        pendingCopies_[path] = {identity, copy.notes};
    }
}

void Document::TrashMergedCopies() {
    for (auto it = pendingCopies_.begin(); it != pendingCopies_.end();) {
        const std::string& path = it->first;
        struct stat st {};
        const bool same = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                          IdentityFromStat(st) == it->second.identity;
        if (!same) {
            it = pendingCopies_.erase(it);  // it changed: it is looked at afresh
            continue;
        }
        if (ctx_.trash != nullptr && HoldsEveryNote(ctx_.notes, *it->second.notes) &&
            ctx_.trash->MoveToTrash(path)) {
            seenCopies_.erase(path);
            it = pendingCopies_.erase(it);
            continue;
        }
        ++it;
    }
}

}  // namespace tarvik
