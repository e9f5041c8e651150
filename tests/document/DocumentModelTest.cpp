// Random command sequences against a plain reference of what the user should see: the notes, the
// selection, the changed flag, the caption, the file name, the dialogs, the files on disk and the
// availability of the actions. Every sequence is seeded; a failure names the seed that replays it
// (TARVIK_MODEL_SEED=<seed> runs that one sequence alone).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "core/IntParse.h"
#include "core/NotesFile.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/ReferenceSort.h"

namespace tarvik::test {
namespace {

// With the numbers here a default run makes up to 1000 * 40 = 40000 steps. Sequence k runs on seed
// base + k, so the default run covers seeds 20240517 to 20241516.
constexpr int kSequences = 1000;
constexpr int kStepsPerSequence = 40;
constexpr std::uint32_t kDefaultBaseSeed = 20240517;

// ---- The reference -------------------------------------------------------------------------

int RefCompare(const TNote& a, const TNote& b) {
    // A smaller priority number comes first, and only within one priority do the texts decide.
    // Comment and URL take no part, so two different notes can compare equal, and their final
    // order then hangs on the steps of the sort itself.
    if (a.Priority != b.Priority) {
        return a.Priority < b.Priority ? -1 : 1;
    }
    const std::size_t common = std::min(a.Note.size(), b.Note.size());
    for (std::size_t k = 0; k < common; ++k) {
        // The bytes are compared as unsigned, so a Cyrillic byte such as 0xC4 comes after "z". A
        // signed char would put it before all ASCII text. Zero bytes count like the others, since
        // the loop goes by length.
        const auto x = static_cast<unsigned char>(a.Note[k]);
        const auto y = static_cast<unsigned char>(b.Note[k]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // One text is the start of the other here, or they are the same: the shorter goes first, so
    // "a" stands before "ab".
    return a.Note.size() == b.Note.size() ? 0 : (a.Note.size() < b.Note.size() ? -1 : 1);
}

// Sorts the notes; gives where the note that stood at `followed` went.
int RefSort(std::vector<TNote>& notes, int followed = -1) {
    // Starts as 0, 1, 2 and so on. After the sort, places[k] is the old row of the note that now
    // belongs in row k. For notes "b", "a" it ends as {1, 0}, and a followed row 0 is found at row
    // 1.
    std::vector<int> places(notes.size());
    for (std::size_t k = 0; k < places.size(); ++k) {
        places[k] = static_cast<int>(k);
    }
    // The program's quicksort, step for step, so that equal notes end in the same order. It
    // sorts the places of the notes, so that a caller can follow one note.
    ReferenceSort(places, [&notes](int a, int b) { return RefCompare(notes[a], notes[b]); });
    // The comparison reads `notes` through the old rows, so the notes must stay where they are
    // until the sort is over. They are gathered in a second list and moved back afterwards.
    std::vector<TNote> sorted;
    // Stays -1 when the caller follows no note, because no entry of `places` is negative.
    int found = -1;
    for (std::size_t k = 0; k < places.size(); ++k) {
        sorted.push_back(notes[places[k]]);
        if (places[k] == followed) {
            found = static_cast<int>(k);
        }
    }
    notes = std::move(sorted);
    return found;
}

// Texts go in as they are, without escaping. A note "a[||]b" therefore comes back from RefParse as
// note "a" with comment "b", and the generator does make such texts, so the reference has to show
// the same effect after a save and a load.
std::string RefFormat(const std::vector<TNote>& notes) {
    std::string out;
    for (const TNote& n : notes) {
        out += n.Note + "[||]" + n.Comment + "[||]" + n.URL + "[||]" +
               std::to_string(static_cast<unsigned>(n.Priority)) + "\r\n";
    }
    return out;
}

// When badField is set, `notes` still holds what was read before the bad line. Load shows those
// notes and reports the error as well.
struct RefParsed {
    std::vector<TNote> notes;
    std::optional<std::string> badField;
};

// Lines end at CR (an LF right after it belongs to the line end), byte 26 ends the data, four
// fields at the leftmost delimiters, an empty priority field counts as "1". A byte-order mark at
// the start is no part of the notes.
RefParsed RefParse(std::string data) {
    RefParsed out;
    if (data.starts_with(kUtf8ByteOrderMark)) {
        data.erase(0, kUtf8ByteOrderMark.size());
    }
    if (const auto eof = data.find('\x1a'); eof != std::string::npos) {
        data.resize(eof);
    }
    std::size_t pos = 0;
    while (pos < data.size()) {
        // A last line without CR still makes a note, while a CR LF at the very end makes no extra
        // one, because `pos` has then reached the end. A lone LF ends nothing and stays inside its
        // field. An empty line in between becomes a note with empty texts and priority 1.
        const std::size_t cr = data.find('\r', pos);
        std::string rest = data.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos);
        pos = cr == std::string::npos ? data.size() : cr + 1;
        if (cr != std::string::npos && pos < data.size() && data[pos] == '\n') {
            ++pos;
        }
        std::string field[4];
        // Once the delimiters run out, `rest` is empty and so are the remaining fields: "a[||]b"
        // gives "a", "b", "" and "", the last of which then becomes "1". Text behind a fourth
        // delimiter is dropped.
        for (std::string& f : field) {
            const std::size_t d = rest.find("[||]");
            f = rest.substr(0, d);
            rest = d == std::string::npos ? "" : rest.substr(d + 4);
        }
        if (field[3].empty()) {
            field[3] = "1";
        }
        const auto value = TryStrToInt(field[3]);
        if (!value) {
            // Reading stops at the first bad priority. The line it stands on makes no note, and
            // the lines after it are not looked at.
            out.badField = field[3];
            return out;
        }
        out.notes.push_back({field[0], field[1], field[2], static_cast<TNotePriority>(*value)});
    }
    return out;
}

// A file's encoding: its byte-order mark, else what the bytes before a byte 26 are; for a reading
// that stopped at a bad priority, what they were as far as the reader had them.
FileEncoding RefEncoding(const std::string& data, bool stopped) {
    if (data.starts_with(kUtf8ByteOrderMark)) {
        return {TextEncoding::Utf8, true};
    }
    EncodingDetector detector;
    // With no byte 26 in the data, find gives npos and the whole text is fed. Bytes after a byte
    // 26 have no say in the encoding, just as they make no notes.
    detector.Feed(std::string_view(data).substr(0, data.find('\x1a')));
    return {stopped ? detector.ResultSoFar() : detector.Result(), false};
}

// What the editor hands on for a typed text: the characters in the list's encoding.
std::string RefTyped(const std::string& typed, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? typed : Utf8ToWindows1251(typed);
}

// Converts each typed text to the code page and back. A character the code page lacks does not
// survive the trip, so "日" gives false while "Я" passes. Fields the script leaves alone are
// skipped.
bool RefFits1251(const EditorScript& script) {
    for (const auto* typed : {&script.note, &script.comment, &script.url}) {
        if (*typed && Windows1251ToUtf8(Utf8ToWindows1251(**typed)) != **typed) {
            return false;
        }
    }
    return true;
}

std::string RefFilePart(const std::string& name) {
    return name.substr(name.rfind('/') + 1);  // npos + 1 is 0: the whole name
}

// What one step is expected to leave behind, besides the document state.
struct Expected {
    // A fresh value is made for each step, so whatever ApplyToModel leaves untouched means "must
    // not happen": no dialog, no error, no editor shown.
    std::vector<ShownDialog> dialogs;
    std::string error;  // the exception's text, empty when none
    std::optional<EditorSeen> editorSeen;
    // Set by Delete. Compare then wants the comment line to be empty at once, before the timer has
    // had a chance to refresh it.
    bool commentCleared = false;
};

// One step of the undo history: the whole list on either side of it, and what is selected after
// it is undone and redone.
struct RefStep {
    // Both sides are full copies of the list, so undo and redo are plain assignments and need no
    // reverse of each command. -1 in the selections below stands for no selected row.
    std::vector<TNote> before, after;
    int selectedBefore = -1;
    int selectedAfter = -1;
    // A change of encoding keeps whatever row is selected.
    TextEncoding encodingBefore = TextEncoding::Windows1251;
    TextEncoding encodingAfter = TextEncoding::Windows1251;
    bool keepsSelection = false;
};

// The reference document. Its methods change the expected state and note the expected dialogs and
// error in an Expected. Between steps `modified` is false exactly when `clean` equals `done`, and
// the caption ends in the changed suffix exactly when `modified` is true. A new command has to
// keep both rules.
struct Model {
    std::string folder;
    std::vector<TNote> notes;
    int sel = -1;
    bool modified = false;
    std::string caption = kAppCaption;
    std::string fileName;
    bool readCut = false;  // the file was not read to its end: Save asks for a name
    bool autoSort = false;
    std::map<std::string, std::string> disk;  // the files of the name pool that exist
    std::optional<std::string> clipboard;
    // Collects over the whole sequence, like the clipboard above, and is not reset per step. A
    // Jump on a note with an empty URL adds an empty entry.
    std::vector<std::string> links;
    FileEncoding encoding;
    // Steps before index `done` can be undone, those from `done` on can be redone. `clean` is the
    // value of `done` at which the list is the one in the file; it is empty when no undo or redo
    // leads back to that list.
    std::vector<RefStep> history;
    std::size_t done = 0;
    std::optional<std::size_t> clean = 0;

    int Count() const { return static_cast<int>(notes.size()); }

    // Judged by the name alone. One entry of the name pool lies in "missing", a folder the
    // sequence does not create, which is how failed reads and writes come about.
    bool FolderExists(const std::string& name) const {
        return name.find("/missing/") == std::string::npos;
    }

    // The suffix is added just once, on the change from unchanged to changed. Travel relies on
    // this when it cuts one suffix off again.
    void MarkModified() {
        if (!modified) {
            caption += kModifiedSuffix;
            modified = true;
        }
    }

    void Save(Expected& e, const std::optional<std::string>& saveAnswer) {
        // A list read only in part must not replace its file silently, so the known name is set
        // aside and the dialog is expected as for a list without a name.
        std::string name = readCut ? std::string() : fileName;
        if (name.empty()) {
            e.dialogs.push_back({"save", "", ""});
            name = saveAnswer.value_or("");
        }
        // A cancelled dialog leaves everything as it was. `modified` stays true as well, which is
        // how ConfirmDiscard sees that no save took place.
        if (name.empty()) {
            return;
        }
        // A failed write returns before any state is assigned: file name, caption, changed flag
        // and the old file's bytes all stay.
        if (!FolderExists(name)) {
            e.dialogs.push_back(
                {"file error", "Invalid filename", std::string(kWriteErrorCaption) + name});
            return;
        }
        // The mark also goes in when the first note of a UTF-8 list itself begins with those
        // bytes. RefParse takes one mark off the front, so without a second one the note would
        // lose its own on the next load.
        encoding.byteOrderMark =
            encoding.byteOrderMark || (encoding.encoding == TextEncoding::Utf8 && !notes.empty() &&
                                       notes.front().Note.starts_with(kUtf8ByteOrderMark));
        disk[name] =
            (encoding.byteOrderMark ? std::string(kUtf8ByteOrderMark) : "") + RefFormat(notes);
        fileName = name;
        readCut = false;
        modified = false;
        caption = kNamedCaptionPrefix + RefFilePart(name);
        // From now on this point of the history is the unchanged one: undoing past it marks the
        // list as changed, and redoing back to it clears the mark.
        clean = done;
    }

    // `atFile` says whether the list as it stands equals its file. If not, no position counts as
    // clean, and undoing later steps will not clear the changed mark.
    void ForgetHistory(bool atFile) {
        history.clear();
        done = 0;
        clean = atFile ? std::optional<std::size_t>(0) : std::nullopt;
    }

    // A note command changed the list from `before` to what it holds now.
    void Remember(std::vector<TNote> before, int selectedBefore, int selectedAfter) {
        // Takes `notes` as the state after the step, so it must be called once the change is
        // complete. The encoding is the same on both sides, and Travel therefore leaves it alone.
        Remember(RefStep{std::move(before), notes, selectedBefore, selectedAfter, encoding.encoding,
                         encoding.encoding, false});
    }

    void Remember(RefStep step) {
        // A new command drops the steps that could have been redone. If the saved point was among
        // them it is gone too: saved at 3, undone to 1, then a new command makes `done` 2. Keeping
        // `clean` at 3 would make the next command look like the saved list.
        history.resize(done);
        if (clean && *clean > done) {
            clean.reset();
        }
        history.push_back(std::move(step));
        ++done;
    }

    // After the editor's OK: characters a Windows-1251 list lacks bring the question, and Yes
    // converts every note as a step of its own.
    void OfferUtf8(Expected& e, const EditorScript& script, bool yes) {
        // The question comes only for a list still in Windows-1251 and only when a typed text does
        // not fit. After a No the command still goes on, with RefTyped converting the text to the
        // code page.
        if (encoding.encoding != TextEncoding::Windows1251 || RefFits1251(script)) {
            return;
        }
        e.dialogs.push_back({"utf8", kUseUtf8Text, kUseUtf8Caption});
        if (!yes) {
            return;
        }
        std::vector<TNote> before = notes;
        for (TNote& n : notes) {
            n = {Windows1251ToUtf8(n.Note), Windows1251ToUtf8(n.Comment), Windows1251ToUtf8(n.URL),
                 n.Priority};
        }
        // The list has no byte-order mark after the conversion. The step is remembered before the
        // caller adds its own, so an Add that converts the list takes two undos: the first removes
        // the note, the second brings the old encoding back.
        encoding = {TextEncoding::Utf8, false};
        MarkModified();
        Remember(RefStep{std::move(before), notes, sel, sel, TextEncoding::Windows1251,
                         TextEncoding::Utf8, true});
    }

    void Travel(bool back) {
        // At either end of the history the command does nothing, with no error and no change of
        // selection.
        if (back ? done == 0 : done == history.size()) {
            return;
        }
        // Undo uses the step just before `done`, redo the one at `done`. With three steps and
        // `done` at 2, undo takes index 1 and redo index 2.
        const RefStep& step = history[back ? done - 1 : done];
        notes = back ? step.before : step.after;
        if (!step.keepsSelection) {
            sel = back ? step.selectedBefore : step.selectedAfter;
        }
        // The encoding is set only for a step that changed it. Setting it each time would drop the
        // byte-order mark of a file that has one.
        if (step.encodingBefore != step.encodingAfter) {
            encoding = {back ? step.encodingBefore : step.encodingAfter, false};
        }
        done = back ? done - 1 : done + 1;
        // An empty `clean` is unequal to every number, so without a reachable saved point the list
        // always ends up marked as changed. Undo marks it too when it moves away from the saved
        // point.
        if (clean != done) {
            MarkModified();
        } else if (modified) {
            caption.resize(caption.size() - std::string(kModifiedSuffix).size());
            modified = false;
        }
    }

    // The save question, when the list has changed; true when the asking command may go on.
    bool ConfirmDiscard(Expected& e, SaveAnswer answer, const std::optional<std::string>& save) {
        if (!modified) {
            return true;
        }
        e.dialogs.push_back({"question", kSaveQuestionText, kSaveQuestionCaption});
        if (answer == SaveAnswer::Cancel) {
            return false;
        }
        // The changes are given up, but the list itself is not touched here: ClearList empties it,
        // and Close leaves it as it is.
        if (answer == SaveAnswer::No) {
            return true;
        }
        Save(e, save);
        return !modified;  // a save that did not happen keeps the list
    }

    // On false the list, selection and history stay. On true the list is empty, but file name,
    // caption and changed flag still hold old values, so the caller must follow with Load or with
    // the resets that New does.
    bool ClearList(Expected& e, SaveAnswer answer, const std::optional<std::string>& save) {
        if (!ConfirmDiscard(e, answer, save)) {
            return false;
        }
        notes.clear();
        sel = -1;
        ForgetHistory(false);
        return true;
    }

    // Expects the list to be emptied by ClearList first, because a file that is not found leaves
    // `notes` alone. The name is taken over even then, so the next Save writes to it without
    // asking.
    void Load(Expected& e, const std::string& name) {
        const auto file = disk.find(name);
        if (file == disk.end()) {
            e.dialogs.push_back({"file error",
                                 FolderExists(name) ? "File not found" : "Invalid filename",
                                 std::string(kReadErrorCaption) + name});
            readCut = false;  // a file that does not exist is made by the next Save
            encoding = {};
        } else {
            RefParsed parsed = RefParse(file->second);
            notes = std::move(parsed.notes);
            encoding = RefEncoding(file->second, parsed.badField.has_value());
            // A byte 26 as the very last byte hides nothing, so "a\x1a" counts as read to its end
            // and "a\x1ab" does not. Only the second makes Save ask for a name.
            const std::size_t eof = file->second.find('\x1a');
            readCut =
                parsed.badField || (eof != std::string::npos && eof + 1 < file->second.size());
            if (parsed.badField) {
                // The exception comes before the automatic sort, so the notes read so far keep the
                // file's order. The lines after this block still apply: the file name, caption and
                // a new history are set in spite of the error.
                e.error = "'" + *parsed.badField + "' is not a valid integer value";
            } else if (autoSort) {
                // Sorting while loading is not a change by the user, so the list stays unmarked
                // even if its order now differs from the file.
                RefSort(notes);
            }
        }
        sel = -1;
        fileName = name;
        modified = false;
        caption = kNamedCaptionPrefix + RefFilePart(name);
        ForgetHistory(true);
    }

    // Runs `body` unless `index` is outside the list, which is refused with nothing changed.
    template <class F>
    void Checked(Expected& e, std::initializer_list<int> indexes, F body) {
        // The indexes are tried in the order given, and the first bad one goes into the message.
        // Up on row 0 passes {0, -1} and reports -1; Down on the last of three rows passes {2, 3}
        // and reports 3.
        for (const int i : indexes) {
            if (i < 0 || i >= Count()) {
                e.error = "List index out of bounds (" + std::to_string(i) + ")";
                return;
            }
        }
        body();
    }
};

// ---- Steps ---------------------------------------------------------------------------------

enum class Cmd {
    // CmdName uses these values as indexes into its table, so a new command needs a name at the
    // same position there, and a weight below, or it is never drawn.
    Select,
    Add,
    Edit,
    Delete,
    Copy,
    Jump,
    Up,
    Down,
    Upp,
    Downn,
    Sort,
    Save,
    Open,
    Drop,
    New,
    AutoSortSetting,
    Close,
    Undo,
    Redo
};

// The weights are relative and need not add up to 100. They sum to 111 now, so Select comes up in
// about 16 of 111 steps. Changing one changes the sequence that a given seed produces.
const std::pair<Cmd, int> kWeights[] = {
    {Cmd::Select, 16}, {Cmd::Add, 14},  {Cmd::Edit, 8}, {Cmd::Delete, 5},
    {Cmd::Copy, 3},    {Cmd::Jump, 3},  {Cmd::Up, 5},   {Cmd::Down, 5},
    {Cmd::Upp, 4},     {Cmd::Downn, 4}, {Cmd::Sort, 4}, {Cmd::Save, 7},
    {Cmd::Open, 5},    {Cmd::Drop, 3},  {Cmd::New, 3},  {Cmd::AutoSortSetting, 4},
    {Cmd::Close, 3},   {Cmd::Undo, 9},  {Cmd::Redo, 6},
};

const char* CmdName(Cmd c) {
    static const char* const names[] = {
        "select", "add",  "edit", "delete", "copy", "jump",     "up",    "down", "upp", "downn",
        "sort",   "save", "open", "drop",   "new",  "autosort", "close", "undo", "redo"};
    return names[static_cast<int>(c)];
}

// Holds the answers to all questions the command might bring up, drawn in advance, so that the
// document and the reference get the same ones. For Drop, openAnswer is the path of the dropped
// file.
struct Step {
    Cmd cmd = Cmd::Select;
    int row = -1;
    EditorScript editor;
    SaveAnswer question = SaveAnswer::Cancel;
    std::optional<std::string> openAnswer, saveAnswer;
    int autoSortValue = 0;
    bool useUtf8 = true;
};

// Keeps printable ASCII and writes every other byte, and the backslash, as \x with two hex digits,
// so byte 0xDF shows as \xdf. Zero bytes and line ends then stay visible on one line of the log.
std::string Escaped(const std::string& s) {
    std::ostringstream out;
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 32 && b < 127 && b != '\\') {
            out << ch;
        } else {
            static const char* const hex = "0123456789abcdef";
            out << "\\x" << hex[b >> 4] << hex[b & 15];
        }
    }
    return out.str();
}

std::string Describe(const Step& s, const std::string& folder) {
    std::ostringstream out;
    out << CmdName(s.cmd);
    switch (s.cmd) {
        case Cmd::Select:
            out << " " << s.row;
            break;
        case Cmd::AutoSortSetting:
            out << " " << s.autoSortValue;
            break;
        case Cmd::Add:
        case Cmd::Edit:
            out << (s.editor.ok ? " ok" : " cancel");
            if (s.editor.note) {
                out << " note=\"" << Escaped(*s.editor.note) << "\"";
            }
            if (s.editor.comment) {
                out << " comment=\"" << Escaped(*s.editor.comment) << "\"";
            }
            if (s.editor.url) {
                out << " url=\"" << Escaped(*s.editor.url) << "\"";
            }
            if (s.editor.priority) {
                out << " priority=" << *s.editor.priority;
            }
            break;
        default:
            break;
    }
    // Indexed by the value of SaveAnswer, so the order has to follow that enum.
    static const char* const answers[] = {"yes", "no", "cancel"};
    out << " | question " << answers[static_cast<int>(s.question)];
    out << " utf8 " << (s.useUtf8 ? "yes" : "no");
    const auto file = [&](const std::optional<std::string>& name) {
        // Cuts the sequence's own folder off the front, so the log shows names relative to it.
        // This needs every answer to come from the pool, whose paths all start with that folder.
        return name ? name->substr(folder.size()) : std::string("(cancel)");
    };
    out << " open " << file(s.openAnswer) << " save " << file(s.saveAnswer);
    return out.str();
}

class Generator {
public:
    Generator(std::uint32_t seed, std::vector<std::string> pool)
        : rng_(seed), pool_(std::move(pool)) {}

    // Not std::uniform_int_distribution: its results differ between standard libraries, and a
    // seed must replay the same sequence everywhere.
    int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
    // Below(100) gives 0 to 99, so 0 percent never happens and 100 percent always does.
    bool Chance(int percent) { return Below(100) < percent; }

    std::string Text() {
        // Typed characters, in UTF-8: some the code page has (Я is DF there, — 97: "Я—" is valid
        // UTF-8 too), some it lacks.
        static const char* const pieces[] = {"a",  "b",  "Z", "Я",    "а",    "\x00",
                                             "\n", "\r", "—", "\x1a", "[||]", " ",
                                             "1",  "x",  "$", "日",   "é",    "ё"};
        std::string out;
        // Joins zero to four pieces. Neighbours can form what none of them is alone, such as a CR
        // followed by an LF or bytes that look like another encoding.
        for (int k = Below(5); k > 0; --k) {
            const int p = Below(static_cast<int>(std::size(pieces)));
            // The piece at index 5 is a zero byte, which as a C string would be empty, so it is
            // built by length. If the table is reordered, this index has to move with it.
            out += p == 5 ? std::string(1, '\0') : std::string(pieces[p]);
        }
        return out;
    }

    // An empty optional means the field is left as the editor showed it, which differs from typing
    // an empty text, which Text can also give.
    std::optional<std::string> MaybeText() {
        return Chance(25) ? std::nullopt : std::optional<std::string>(Text());
    }

    std::optional<std::string> FileAnswer(int cancelPercent) {
        if (Chance(cancelPercent)) {
            return std::nullopt;
        }
        return pool_[Below(static_cast<int>(pool_.size()))];
    }

    // Every draw advances the same random source. Adding, removing or reordering a draw here
    // therefore gives each seed a different sequence, and a seed noted earlier no longer replays
    // its failure.
    Step Next(int rows) {
        Step s;
        // Walks through the weights until the pick falls inside one. A pick of 20 is past Select's
        // 16, leaves 4, and lands in Add's 14.
        int pick = Below(TotalWeight());
        for (const auto& [cmd, weight] : kWeights) {
            if (pick < weight) {
                s.cmd = cmd;
                break;
            }
            pick -= weight;
        }
        // Gives -1 to rows - 1: for three rows -1, 0, 1 or 2, and for an empty list only -1, which
        // stands for no row.
        s.row = Below(rows + 1) - 1;
        s.editor.ok = Chance(80);
        s.editor.note = MaybeText();
        s.editor.comment = MaybeText();
        s.editor.url = MaybeText();
        if (!Chance(30)) {
            s.editor.priority = Below(3);
        }
        s.question = static_cast<SaveAnswer>(Below(3));
        s.openAnswer = FileAnswer(20);
        s.saveAnswer = FileAnswer(25);
        s.autoSortValue = Below(3);
        s.useUtf8 = Chance(70);
        return s;
    }

private:
    static int TotalWeight() {
        int total = 0;
        for (const auto& entry : kWeights) {
            total += entry.second;
        }
        return total;
    }

    std::mt19937 rng_;
    std::vector<std::string> pool_;
};

// ---- One sequence --------------------------------------------------------------------------

std::filesystem::path FastTempBase() {
    // On Linux /dev/shm is kept in memory, which suits thousands of small writes. The form with an
    // error code is used so that a system without that folder falls through to the usual one
    // instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

class Sequence {
public:
    explicit Sequence(std::uint32_t seed) : h_(FastTempBase()), gen_(seed, Pool(h_.dir)) {
        // "sub" has to exist for saves into it to work. The pool's "missing" folder is left out,
        // and the reference counts on that.
        std::filesystem::create_directory(h_.dir.Path("sub"));
        model_.folder = h_.dir.Path();
    }

    static std::vector<std::string> Pool(const TempFolder& dir) {
        return {dir.Path("a.txt"), dir.Path("b.txt"), dir.Path("sub/c.txt"),
                dir.Path("missing/d.txt"), dir.Path("e.txt")};
    }

    // Runs the steps; on the first difference, gives the steps that led there.
    std::string Run(int steps) {
        std::string log;
        for (int k = 0; k < steps; ++k) {
            // The row is drawn from the reference's count, not the document's, so the steps of a
            // seed do not depend on what the code under test does.
            const Step step = gen_.Next(model_.Count());
            // Logged before the step runs, so the step that fails is the last one listed.
            log += "  " + std::to_string(k) + ": " + Describe(step, h_.dir.Path()) + "\n";
            const std::string difference = RunStep(step);
            if (!difference.empty()) {
                return log + difference;
            }
        }
        return "";
    }

private:
    std::string RunStep(const Step& step) {
        // The fakes collect dialogs and editors, and they are emptied here so that Compare sees
        // those of this step alone.
        h_.window.shown.clear();
        h_.editors.seen.clear();
        h_.window.question = step.question;
        h_.window.useUtf8 = step.useUtf8;
        h_.window.openAnswer = step.openAnswer;
        h_.window.saveAnswer = step.saveAnswer;
        h_.editors.scripts = {step.editor};
        std::string error;
        bool canClose = false;
        try {
            // Exceptions are turned into text, because a refused command is an expected outcome
            // that the reference predicts too. The step goes on to the comparison either way.
            canClose = Apply(step);
        } catch (const ConversionError& ex) {
            // what() is a C string, cut at a zero byte of the field; the field itself is whole.
            error = "'" + ex.Field() + "' is not a valid integer value";
        } catch (const std::exception& ex) {
            error = ex.what();
        }
        h_.editors.scripts.clear();

        Expected e;
        // The reference runs the same step with the same answers. Nothing is copied from the
        // document, so a wrong result there cannot slip into the expected state.
        const bool expectedCanClose = ApplyToModel(step, e);
        std::ostringstream diff;
        Compare(e, error, diff);
        if (TouchesFiles(step.cmd)) {
            CompareDisk(diff);
        }
        if (step.cmd == Cmd::Close && e.error.empty() && canClose != expectedCanClose) {
            diff << "CanClose " << canClose << ", expected " << expectedCanClose << "\n";
        }
        // The timer brings the actions and status lines up to date, so they are compared after it.
        // All the rest has been compared before, as the command itself left it.
        h_.doc.Timer1Timer();
        CompareAvailability(diff);
        return diff.str();
    }

    // Open, Drop, New and Close belong here because their save question can end in a write. The
    // sort setting writes the settings file.
    static bool TouchesFiles(Cmd c) {
        return c == Cmd::Save || c == Cmd::Open || c == Cmd::Drop || c == Cmd::New ||
               c == Cmd::Close || c == Cmd::AutoSortSetting;
    }

    bool Apply(const Step& s) {
        Document& doc = h_.doc;
        switch (s.cmd) {
            case Cmd::Select:
                if (s.row < 0) {
                    h_.view.selected = -1;  // a click below the last row
                } else {
                    h_.view.SelectRow(s.row);
                }
                break;
            case Cmd::Add:
                doc.btnAddClick();
                break;
            case Cmd::Edit:
                doc.btnEditClick();
                break;
            case Cmd::Delete:
                doc.btnDeleteClick();
                break;
            case Cmd::Copy:
                doc.btnCopyClick();
                break;
            case Cmd::Jump:
                doc.acJumpExecute();
                break;
            case Cmd::Up:
                doc.btnUpClick();
                break;
            case Cmd::Down:
                doc.btnDownClick();
                break;
            case Cmd::Upp:
                doc.btnUppClick();
                break;
            case Cmd::Downn:
                doc.btnDownnClick();
                break;
            case Cmd::Sort:
                doc.acSortExecute();
                break;
            case Cmd::Save:
                doc.btnSaveClick();
                break;
            case Cmd::Open:
                doc.btnOpenClick();
                break;
            case Cmd::Drop:
                // A drop cannot be cancelled, so an empty answer stands for the first name of the
                // pool. The reference makes the same choice.
                doc.OpenDroppedFile(s.openAnswer.value_or(Pool(h_.dir).front()));
                break;
            case Cmd::New:
                doc.btnNewClick();
                break;
            case Cmd::AutoSortSetting: {
                // Takes the real way through the settings file and a reload. The value can be 0, 1
                // or 2, and the reference expects only 1 to turn the sort on.
                IniFile(h_.iniPath).WriteInteger(kSectionSort, kKeyAuto, s.autoSortValue);
                doc.ReloadSettings();
                break;
            }
            case Cmd::Close:
                return doc.FormCloseQuery();
            case Cmd::Undo:
                doc.Undo();
                break;
            case Cmd::Redo:
                doc.Redo();
                break;
        }
        return false;
    }

    bool ApplyToModel(const Step& s, Expected& e) {
        Model& m = model_;
        const int i = m.sel;
        const int n = m.Count();
        // Copied before anything changes, as the undo side of the step. Add and Edit do not use
        // it, since a change of encoding may come in between.
        const std::vector<TNote> before = m.notes;
        switch (s.cmd) {
            case Cmd::Select:
                m.sel = s.row;
                break;
            case Cmd::Add: {
                e.editorSeen = EditorSeen{"Добавление заметки", "", "", "", 1};
                if (!s.editor.ok) {
                    break;
                }
                m.OfferUtf8(e, s.editor, s.useUtf8);
                // Taken after the possible conversion. With the earlier copy, undoing the note
                // would put Windows-1251 texts into a list that is UTF-8 by then.
                const std::vector<TNote> converted = m.notes;
                const TextEncoding encoding = m.encoding.encoding;
                m.notes.push_back({RefTyped(s.editor.note.value_or(""), encoding),
                                   RefTyped(s.editor.comment.value_or(""), encoding),
                                   RefTyped(s.editor.url.value_or(""), encoding),
                                   static_cast<TNotePriority>(s.editor.priority.value_or(1))});
                // The new note was put at row n, and the sort tells where it went. Adding "a" to a
                // sorted "b", "c" of the same priority follows row 2 and gives 0.
                const int added = m.autoSort ? RefSort(m.notes, n) : n;
                // After an Add nothing is selected, yet a redo of the same step selects the added
                // note. The two numbers passed to Remember are for undo and redo only.
                m.sel = -1;
                m.MarkModified();
                m.Remember(converted, -1, added);
                break;
            }
            case Cmd::Edit:
                m.Checked(e, {i}, [&] {
                    TNote& note = m.notes[i];
                    // The editor offers the priorities 0 to 2. A file may hold a larger number,
                    // which it shows as no choice, -1. An OK without a choice then stores that -1
                    // cast to the type, so a 7 is not kept.
                    const int shown = note.Priority <= 2 ? note.Priority : -1;
                    e.editorSeen =
                        EditorSeen{kEditNoteCaption, note.Note, note.Comment, note.URL, shown};
                    if (!s.editor.ok) {
                        return;
                    }
                    m.OfferUtf8(e, s.editor, s.useUtf8);
                    const std::vector<TNote> converted = m.notes;
                    const TextEncoding encoding = m.encoding.encoding;
                    TNote& edit = m.notes[i];
                    // A field that was not typed in keeps the note's present text, which is
                    // already converted if the list has just become UTF-8.
                    const auto typed = [encoding](const std::optional<std::string>& t,
                                                  const std::string& kept) {
                        return t ? RefTyped(*t, encoding) : kept;
                    };
                    edit.Note = typed(s.editor.note, edit.Note);
                    edit.Comment = typed(s.editor.comment, edit.Comment);
                    edit.URL = typed(s.editor.url, edit.URL);
                    edit.Priority = static_cast<TNotePriority>(s.editor.priority.value_or(shown));
                    int edited = i;
                    // Without the automatic sort the edited row stays selected. With it the
                    // selection is dropped, and only a later redo selects the note in its new row.
                    if (m.autoSort) {
                        edited = RefSort(m.notes, i);
                        m.sel = -1;
                    }
                    m.MarkModified();
                    m.Remember(converted, i, edited);
                });
                break;
            case Cmd::Delete:
                m.Checked(e, {i}, [&] {
                    m.notes.erase(m.notes.begin() + i);
                    m.sel = -1;
                    e.commentCleared = true;
                    m.MarkModified();
                    m.Remember(before, i, -1);
                });
                break;
            case Cmd::Copy:
                // Copy and Jump only read the list, so they make no undo step and no changed mark.
                m.Checked(e, {i}, [&] { m.clipboard = m.notes[i].Note; });
                break;
            case Cmd::Jump:
                m.Checked(e, {i}, [&] { m.links.push_back(m.notes[i].URL); });
                break;
            case Cmd::Up:
                m.Checked(e, {i, i - 1}, [&] {
                    std::swap(m.notes[i], m.notes[i - 1]);
                    m.sel = i - 1;
                    m.MarkModified();
                    m.Remember(before, i, i - 1);
                });
                break;
            case Cmd::Down:
                m.Checked(e, {i, i + 1}, [&] {
                    std::swap(m.notes[i], m.notes[i + 1]);
                    m.sel = i + 1;
                    m.MarkModified();
                    m.Remember(before, i, i + 1);
                });
                break;
            case Cmd::Upp:
                // Unlike Up, this has no index check. With nothing selected, or row 0, no note
                // moves, but the list is still marked as changed and an undo step is still
                // expected, even for an empty list.
                if (i > 0) {
                    const TNote moved = m.notes[i];
                    m.notes.erase(m.notes.begin() + i);
                    m.notes.insert(m.notes.begin(), moved);
                }
                m.sel = n > 0 ? 0 : -1;
                m.MarkModified();
                // With nothing moved, undo selects where the command did.
                m.Remember(before, i > 0 ? i : m.sel, m.sel);
                break;
            case Cmd::Downn:
                // Refused only when there are notes and none is selected. On an empty list the
                // command goes through: the selection stays -1, the list is marked as changed, and
                // a step is remembered.
                if (i < 0 && n > 0) {
                    m.Checked(e, {i}, [] {});
                    break;
                }
                if (i >= 0 && i < n - 1) {
                    const TNote moved = m.notes[i];
                    m.notes.erase(m.notes.begin() + i);
                    m.notes.push_back(moved);
                }
                m.sel = n - 1;
                m.MarkModified();
                // Undo selects the row the note came from if it moved, else the last row. With
                // "abc" and row 1 selected the list becomes "acb"; undo gives "abc" with row 1
                // selected, redo selects row 2.
                m.Remember(before, i >= 0 && i < n - 1 ? i : n - 1, n - 1);
                break;
            case Cmd::Sort:
                // Marks the list as changed and adds a step even if it was in order already.
                RefSort(m.notes);
                m.sel = -1;
                m.MarkModified();
                m.Remember(before, -1, -1);
                break;
            case Cmd::Save:
                m.Save(e, s.saveAnswer);
                break;
            case Cmd::Open:
                e.dialogs.push_back({"open", "", ""});
                // The file dialog comes before the save question, so cancelling it asks nothing
                // more. Load runs only if ClearList agreed.
                if (s.openAnswer && m.ClearList(e, s.question, s.saveAnswer)) {
                    m.Load(e, *s.openAnswer);
                }
                break;
            case Cmd::Drop: {
                const std::string path = s.openAnswer.value_or(Pool(h_.dir).front());
                if (m.ClearList(e, s.question, s.saveAnswer)) {
                    m.Load(e, path);
                }
                break;
            }
            case Cmd::New:
                if (m.ClearList(e, s.question, s.saveAnswer)) {
                    m.fileName.clear();
                    m.readCut = false;
                    m.encoding = {};
                    m.caption = kUntitledCaption;
                    m.modified = false;
                    // The empty list counts as unchanged, so undoing every later command brings
                    // the untitled caption back without the changed suffix.
                    m.ForgetHistory(true);
                }
                break;
            case Cmd::AutoSortSetting:
                m.autoSort = s.autoSortValue == 1;
                if (m.autoSort) {
                    RefSort(m.notes);
                    m.sel = -1;
                    // Sorting through the setting leaves the changed flag as it was but ends the
                    // history. An unchanged list stays clean at position 0; a changed one has no
                    // clean position left.
                    m.ForgetHistory(!m.modified);
                }
                break;
            case Cmd::Close:
                return m.ConfirmDiscard(e, s.question, s.saveAnswer);
            case Cmd::Undo:
            case Cmd::Redo:
                m.Travel(s.cmd == Cmd::Undo);
                break;
        }
        return false;
    }

    void Compare(const Expected& e, const std::string& error, std::ostringstream& diff) {
        const Model& m = model_;
        if (error != e.error) {
            diff << "error \"" << Escaped(error) << "\", expected \"" << Escaped(e.error) << "\"\n";
        }
        // The counts are compared first, so that Item is not asked for rows the document lacks.
        // All differences of a step are gathered, not just the first.
        bool notesDiffer = h_.notes.Count() != m.Count();
        for (int k = 0; !notesDiffer && k < m.Count(); ++k) {
            notesDiffer = h_.notes.Item(k) != m.notes[k];
        }
        if (notesDiffer) {
            diff << "notes:\n";
            for (int k = 0; k < h_.notes.Count(); ++k) {
                diff << "    \"" << Escaped(std::string(h_.notes.Item(k).Note)) << "\" "
                     << int{h_.notes.Item(k).Priority} << "\n";
            }
            diff << "  expected:\n";
            for (const TNote& note : m.notes) {
                diff << "    \"" << Escaped(note.Note) << "\" " << int{note.Priority} << "\n";
            }
        }
        std::vector<std::string> texts;
        for (const TNote& note : m.notes) {
            texts.push_back(note.Note);
        }
        if (h_.view.rows != texts) {
            diff << "rows differ from the notes\n";
        }
        // What the next Save would write.
        if (FormatNotes(h_.notes) != RefFormat(m.notes)) {
            diff << "the list would be saved as other bytes\n";
        }
        if (h_.window.encoding != m.encoding.encoding || h_.doc.Encoding() != m.encoding) {
            diff << "encoding " << static_cast<int>(h_.doc.Encoding().encoding) << " (window "
                 << static_cast<int>(h_.window.encoding) << "), byte-order mark "
                 << h_.doc.Encoding().byteOrderMark << ", expected "
                 << static_cast<int>(m.encoding.encoding) << ", " << m.encoding.byteOrderMark
                 << "\n";
        }
        if (h_.view.selected != m.sel) {
            diff << "selected " << h_.view.selected << ", expected " << m.sel << "\n";
        }
        if (h_.doc.Modified() != m.modified) {
            diff << "Modified " << h_.doc.Modified() << ", expected " << m.modified << "\n";
        }
        if (h_.window.caption != m.caption) {
            diff << "caption \"" << h_.window.caption << "\", expected \"" << m.caption << "\"\n";
        }
        if (h_.doc.CurrentFileName() != m.fileName) {
            diff << "file \"" << h_.doc.CurrentFileName() << "\", expected \"" << m.fileName
                 << "\"\n";
        }
        if (h_.window.shown != e.dialogs) {
            diff << "dialogs:\n";
            for (const auto& d : h_.window.shown) {
                diff << "    " << d << "\n";
            }
            diff << "  expected:\n";
            for (const auto& d : e.dialogs) {
                diff << "    " << d << "\n";
            }
        }
        CompareEditor(e, diff);
        if (h_.editors.alive != 0) {
            diff << "an editor outlived its command\n";
        }
        if (h_.clipboard.text != m.clipboard || h_.links.opened != m.links) {
            diff << "clipboard or opened links differ\n";
        }
        if (e.commentCleared && !h_.window.commentStatus.empty()) {
            diff << "comment line not emptied by Delete\n";
        }
    }

    void CompareEditor(const Expected& e, std::ostringstream& diff) {
        const auto& seen = h_.editors.seen;
        // An editor must have been shown exactly once or not at all. On a mismatch the method
        // returns, because front() below needs an entry.
        if (seen.size() != (e.editorSeen ? 1u : 0u)) {
            diff << "editor shown " << seen.size() << " times\n";
            return;
        }
        if (e.editorSeen) {
            const EditorSeen& a = seen.front();
            const EditorSeen& b = *e.editorSeen;
            if (a.caption != b.caption || a.note != b.note || a.comment != b.comment ||
                a.url != b.url || a.priority != b.priority) {
                diff << "editor showed \"" << a.caption << "\" \"" << Escaped(a.note) << "\" "
                     << a.priority << ", expected \"" << b.caption << "\" \"" << Escaped(b.note)
                     << "\" " << b.priority << "\n";
            }
        }
    }

    // Every file of the folder is one the reference knows, with the bytes it expects: saves leave
    // no temporaries, and a failed save leaves the old file whole.
    void CompareDisk(std::ostringstream& diff) {
        // The walk below lists folders as well as files, so "sub" must be in the set.
        std::set<std::string> expected{h_.dir.Path("sub")};
        for (const auto& [name, bytes] : model_.disk) {
            expected.insert(name);
            if (ReadBytes(name) != bytes) {
                diff << "bytes of " << name << ":\n    \"" << Escaped(ReadBytes(name))
                     << "\"\n  expected\n    \"" << Escaped(bytes) << "\"\n";
            }
        }
        // The settings file appears only once a sort setting step has run, so it is allowed but
        // not demanded.
        if (std::filesystem::exists(h_.iniPath)) {
            expected.insert(h_.iniPath);
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(h_.dir.Path())) {
            if (!expected.contains(entry.path().string())) {
                diff << "unexpected file " << entry.path() << "\n";
            }
        }
    }

    void CompareAvailability(std::ostringstream& diff) {
        const Model& m = model_;
        const int sel = m.sel;
        const int n = m.Count();
        // Moving by hand is off while the automatic sort is on. Steps call the commands even when
        // their action is off, which is how the index errors and the moves that move nothing get
        // tested.
        const bool free = !m.autoSort;
        const std::pair<ActionId, bool> rules[] = {
            {ActionId::Copy, sel >= 0},
            {ActionId::Delete, sel >= 0},
            {ActionId::Edit, sel >= 0},
            {ActionId::Upp, sel > 0 && free},
            {ActionId::Up, sel > 0 && free},
            {ActionId::Down, sel >= 0 && sel < n - 1 && free},
            {ActionId::Downn, sel >= 0 && sel < n - 1 && free},
            {ActionId::Sort, n >= 2},
            {ActionId::Jump, sel >= 0 && !m.notes[sel].URL.empty()},
        };
        // With three notes and row 2 selected, Up is on and Down is off. The Jump rule tests `sel`
        // first, since notes[-1] must not be read.
        for (const auto& [action, on] : rules) {
            if (h_.window.ActionEnabled(action) != on) {
                diff << "action " << static_cast<int>(action) << " enabled "
                     << h_.window.ActionEnabled(action) << ", expected " << on << "\n";
            }
        }
        const std::string comment = sel >= 0 ? m.notes[sel].Comment : "";
        const std::string url = sel >= 0 ? m.notes[sel].URL : "";
        if (h_.window.commentStatus != comment || h_.window.urlStatus != url) {
            diff << "status lines \"" << Escaped(h_.window.commentStatus) << "\" \""
                 << Escaped(h_.window.urlStatus) << "\", expected \"" << Escaped(comment) << "\" \""
                 << Escaped(url) << "\"\n";
        }
    }

    // The order of the members matters: gen_ is built from a pool of paths in the folder of h_, so
    // h_ has to be declared before it.
    Harness h_;
    Model model_;
    Generator gen_;
};

std::optional<std::uint32_t> SeedFromEnvironment() {
    const char* text = std::getenv("TARVIK_MODEL_SEED");
    // An empty variable counts as not set. Text without a leading number makes strtoul give 0, so
    // seed 0 is run then.
    if (text == nullptr || *text == '\0') {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

TEST(DocumentModel, RandomCommandSequencesMatchTheReference) {
    const auto chosen = SeedFromEnvironment();
    const std::uint32_t base = chosen.value_or(kDefaultBaseSeed);
    const int sequences = chosen ? 1 : kSequences;
    for (int k = 0; k < sequences; ++k) {
        const std::uint32_t seed = base + static_cast<std::uint32_t>(k);
        // Each seed gets a new Sequence with its own folder, document and reference, so a failure
        // replays without the sequences that ran before it.
        const std::string failure = Sequence(seed).Run(kStepsPerSequence);
        if (!failure.empty()) {
            // FAIL leaves the test at once, so only the first failing seed is reported.
            FAIL() << "seed " << seed << " (rerun with TARVIK_MODEL_SEED=" << seed << "), steps:\n"
                   << failure;
        }
    }
}

}  // namespace
}  // namespace tarvik::test
