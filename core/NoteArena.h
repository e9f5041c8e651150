#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "core/Note.h"
#include "core/NoteBlock.h"

namespace tarvik {

// Bytes from the system for the notes and the sort's one large array: a small chunk from the
// heap, one of a huge page or more mapped whole, aligned to it and offered as huge pages.
struct Chunk {
    struct Release {
        std::size_t size = 0;
        void operator()(char* bytes) const noexcept;
    };
    std::unique_ptr<char[], Release> bytes;
    std::size_t size = 0;

    // At least `size` bytes; mapped chunks are rounded up to whole huge pages.
    static Chunk New(std::size_t size);
    // The size of the chunk New(size) gives.
    static std::size_t SizeFor(std::size_t size);
    // The same bytes without an owner: Free with the same `size` gives them back.
    static char* Take(std::size_t size) { return New(size).bytes.release(); }
    static void Free(char* bytes, std::size_t size) noexcept;
};

// Arrays of a pointer per note (the list's order) take their memory as chunks do: on a virtual
// machine each fresh 4 KiB page costs a fault that takes longer than filling the page, and ten
// million notes' order is 20,000 of them; in huge pages it is forty.
template <class T>
struct ChunkAllocator {
    using value_type = T;
    ChunkAllocator() = default;
    template <class U>
    // NOLINTNEXTLINE(google-explicit-constructor): allocators convert between element types.
    ChunkAllocator(const ChunkAllocator<U>& /*other*/) {}
    T* allocate(std::size_t n) { return reinterpret_cast<T*>(Chunk::Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept {
        Chunk::Free(reinterpret_cast<char*>(p), n * sizeof(T));
    }
    friend bool operator==(const ChunkAllocator&, const ChunkAllocator&) { return true; }
};

// Where the note list's blocks live (core/NoteBlock.h): back to back in chunks that grow with the
// list. A block never moves until a compaction, which happens only on a Retire, so a note read
// from the list stays valid while the list only grows and reorders. A block is never written
// again once stored, so arenas may share chunks: each keeps those it reads alive, and stores
// only into chunks of its own.
class NoteArena {
public:
    NoteArena();
    ~NoteArena();
    NoteArena(const NoteArena&) = delete;
    NoteArena& operator=(const NoteArena&) = delete;

    // A new block holding `note`, with nothing changed should it fail.
    const char* Store(NoteView note) {
        const std::size_t size = block::Size(note);
        char* at = TakeRoom(size);
        block::Write(at, note);
        liveBytes_ += size;
        return at;
    }
    // A block no note uses any more; its bytes are reclaimed by the next compaction.
    void Retire(const char* block);
    // Once more room lies unused than notes use, copies the blocks `blocks` points at, every
    // one the arena holds for a live note, into one fresh chunk and points them there.
    void CompactIfWasteful(std::span<const char*> blocks);
    // Gives every chunk back: no block stays valid (for this arena; another that shares a chunk
    // keeps it).
    void Clear();
    // About `bytes` of notes come next, all at once (a file being read): they get one chunk of
    // that size, whose pages a helper thread has the system make ready ahead of them, until
    // EndExpected.
    void Expect(std::size_t bytes);
    // The notes expected are in: the helper stops, and the chunk gives back what they left over.
    void EndExpected();
    // Gives back its own chunks and holds every chunk of `source` instead, so that the blocks
    // `source` holds stay valid here whatever becomes of `source`; new blocks go to chunks of
    // this arena's own. Nothing changes should it fail.
    void Share(const NoteArena& source);
    // The chunks and the list of them, used or not.
    std::size_t BytesHeld() const;

private:
    char* TakeRoom(std::size_t size) {
        if (!chunks_.empty() && chunks_.back()->size - usedInLast_ >= size) {
            char* room = chunks_.back()->bytes.get() + usedInLast_;
            usedInLast_ += size;
            return room;
        }
        return TakeNewChunk(size);
    }
    char* TakeNewChunk(std::size_t size);

    // Shared so that a copy of the list can keep reading its blocks (Share).
    std::vector<std::shared_ptr<Chunk>> chunks_;
    // Chunks of other arenas that blocks of this one's notes lie in; never stored into, since
    // their owner may go on filling them.
    std::vector<std::shared_ptr<Chunk>> shared_;
    // The chunk new notes go to is the last one; this much of it is taken.
    std::size_t usedInLast_ = 0;
    std::size_t heldBytes_ = 0;
    std::size_t sharedBytes_ = 0;
    std::size_t liveBytes_ = 0;
    std::size_t deadBytes_ = 0;
    // The chunk Expect made and the thread making its pages ready; stopped before any chunk goes.
    const char* expected_ = nullptr;
    class Preparer;
    std::unique_ptr<Preparer> preparer_;
};

}  // namespace tarvik
