#include "core/NoteArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace tarvik {

namespace {

// Chunks grow with the list so that a short list stays small and a long one needs few chunks; a
// note too large to share a chunk without wasting much of it gets a chunk of its own.
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kLargestChunk = std::size_t{2} << 20;
constexpr std::size_t kOwnChunk = kLargestChunk / 16;
// Chunks of this size and more are mapped whole, aligned to it, and offered to the system as huge
// pages: a million notes then take some fifty page faults instead of twenty thousand, which on a
// virtual machine cost as much as the reading itself.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this, the room of deleted notes is left as it is.
constexpr std::size_t kLeastWasteReclaimed = 64 * 1024;
// Below this, notes expected at once are not worth a thread: a few huge pages.
constexpr std::size_t kLeastExpected = std::size_t{8} << 20;

}  // namespace

// The system fills every fresh page with zeros at its first touch; for a file of ten million notes
// that is a gigabyte, and on a virtual machine it takes longer than reading and splitting the
// file. This thread has the expected chunk's pages made ready (MADV_POPULATE_WRITE, which leaves
// a page already there as it is) one huge page at a time from the start, on another core, while
// the reader fills them from behind; where the reader overtakes it, the reader's own touch makes
// the page as before. Nothing else is shared, so nothing is locked.
class NoteArena::Preparer {
public:
    Preparer(char* bytes, std::size_t size) : thread_([this, bytes, size] { Run(bytes, size); }) {}
    ~Preparer() {
        stop_.store(true, std::memory_order_relaxed);
        thread_.join();
    }
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

private:
    void Run(char* bytes, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
        for (std::size_t at = 0; at < size && !stop_.load(std::memory_order_relaxed);
             at += kHugePage) {
            // An older system refuses the advice: the reader then makes every page itself.
            if (::madvise(bytes + at, std::min(kHugePage, size - at), MADV_POPULATE_WRITE) != 0) {
                return;
            }
        }
#else
        (void)bytes;
        (void)size;
#endif
    }

    std::atomic<bool> stop_{false};
    // Last, so that it starts once the rest is set.
    std::thread thread_;
};

NoteArena::NoteArena() = default;

NoteArena::~NoteArena() {
    preparer_.reset();
}

void NoteArena::Expect(std::size_t bytes) {
    EndExpected();
    if (bytes < kLeastExpected) {
        return;
    }
    if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(8, chunks_.capacity() * 2));
    }
    // Without the chunk or the thread the notes come as they always did.
    try {
        chunks_.push_back(std::make_shared<Chunk>(Chunk::New(bytes)));
    } catch (const std::bad_alloc&) {
        return;
    }
    heldBytes_ += chunks_.back()->size;
    usedInLast_ = 0;
    expected_ = chunks_.back()->bytes.get();
    try {
        preparer_ = std::make_unique<Preparer>(chunks_.back()->bytes.get(), chunks_.back()->size);
    } catch (const std::system_error&) {
    }
}

void NoteArena::EndExpected() {
    preparer_.reset();
    if (expected_ == nullptr || chunks_.empty() || chunks_.back()->bytes.get() != expected_) {
        expected_ = nullptr;
        return;
    }
    expected_ = nullptr;
    // The huge pages past the last note go back to the system, made ready or not. A list sharing
    // the chunk holds no note there.
    Chunk& last = *chunks_.back();
    const std::size_t kept =
        std::max(kHugePage, (usedInLast_ + kHugePage - 1) / kHugePage * kHugePage);
    if (kept >= last.size) {
        return;
    }
    char* const bytes = last.bytes.release();
    ::munmap(bytes + kept, last.size - kept);
    heldBytes_ -= last.size - kept;
    last = Chunk{std::unique_ptr<char[], Chunk::Release>(bytes, Chunk::Release{kept}), kept};
}

void Chunk::Release::operator()(char* bytes) const noexcept {
    if (size >= kHugePage) {
        ::munmap(bytes, size);
    } else {
        delete[] bytes;
    }
}

std::size_t Chunk::SizeFor(std::size_t size) {
    return size < kHugePage ? size : (size + kHugePage - 1) / kHugePage * kHugePage;
}

void Chunk::Free(char* bytes, std::size_t size) noexcept {
    if (bytes != nullptr) {
        Release{SizeFor(size)}(bytes);
    }
}

Chunk Chunk::New(std::size_t size) {
    if (size < kHugePage) {
        return {std::unique_ptr<char[], Release>(new char[size], Release{size}), size};
    }
    size = SizeFor(size);
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const base = static_cast<char*>(mapped);
    const auto skip = (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
    char* const bytes = base + skip;
    if (skip != 0) {
        ::munmap(base, skip);
    }
    ::munmap(bytes + size, kHugePage - skip);
#if defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the chunk works the same.
    ::madvise(bytes, size, MADV_HUGEPAGE);
#endif
    return {std::unique_ptr<char[], Release>(bytes, Release{size}), size};
}

char* NoteArena::TakeNewChunk(std::size_t size) {
    if (chunks_.size() == chunks_.capacity()) {
        chunks_.reserve(std::max<std::size_t>(8, chunks_.capacity() * 2));
    }
    if (size > kOwnChunk && !chunks_.empty()) {
        // Kept before the last chunk, which new notes go on filling.
        auto own = std::make_shared<Chunk>(Chunk::New(size));
        char* room = own->bytes.get();
        heldBytes_ += own->size;
        chunks_.insert(chunks_.end() - 1, std::move(own));
        return room;
    }
    chunks_.push_back(std::make_shared<Chunk>(
        Chunk::New(std::max(std::clamp(heldBytes_, kFirstChunk, kLargestChunk), size))));
    heldBytes_ += chunks_.back()->size;
    usedInLast_ = size;
    return chunks_.back()->bytes.get();
}

void NoteArena::Retire(const char* block) {
    const std::size_t size = block::SizeAt(block);
    liveBytes_ -= size;
    deadBytes_ += size;
}

// The copying costs no more than the notes that were deleted or replaced since the last time.
// When the fresh chunk cannot be had, the list carries on as it is.
void NoteArena::CompactIfWasteful(std::span<const char*> blocks) {
    if (deadBytes_ < kLeastWasteReclaimed || deadBytes_ <= liveBytes_) {
        return;
    }
    EndExpected();
    std::shared_ptr<Chunk> fresh;
    try {
        fresh = std::make_shared<Chunk>(Chunk::New(std::max<std::size_t>(liveBytes_, 1)));
    } catch (const std::bad_alloc&) {
        return;
    }
    char* out = fresh->bytes.get();
    for (const char*& at : blocks) {
        const std::size_t n = block::SizeAt(at);
        std::memcpy(out, at, n);
        at = out;
        out += n;
    }
    // The chunk list had room for at least one chunk already: nothing here can fail.
    usedInLast_ = static_cast<std::size_t>(out - fresh->bytes.get());
    heldBytes_ = fresh->size;
    deadBytes_ = 0;
    chunks_.clear();
    chunks_.push_back(std::move(fresh));
    shared_.clear();
    sharedBytes_ = 0;
}

void NoteArena::Clear() {
    preparer_.reset();
    expected_ = nullptr;
    chunks_.clear();
    shared_.clear();
    usedInLast_ = 0;
    heldBytes_ = 0;
    sharedBytes_ = 0;
    liveBytes_ = 0;
    deadBytes_ = 0;
}

void NoteArena::Share(const NoteArena& source) {
    if (&source == this) {
        return;
    }
    std::vector<std::shared_ptr<Chunk>> shared;
    shared.reserve(source.chunks_.size() + source.shared_.size());
    shared.insert(shared.end(), source.chunks_.begin(), source.chunks_.end());
    shared.insert(shared.end(), source.shared_.begin(), source.shared_.end());
    Clear();
    shared_.swap(shared);
    sharedBytes_ = source.heldBytes_ + source.sharedBytes_;
    // The room of notes the source retired lies in the chunks now shared: counted here too, so
    // that a compaction lets them go once this arena's own notes would fit far smaller.
    liveBytes_ = source.liveBytes_;
    deadBytes_ = source.deadBytes_;
}

std::size_t NoteArena::BytesHeld() const {
    return heldBytes_ + sharedBytes_ +
           (chunks_.capacity() + shared_.capacity()) * sizeof(std::shared_ptr<Chunk>) +
           (chunks_.size() + shared_.size()) * sizeof(Chunk);
}

}  // namespace tarvik
