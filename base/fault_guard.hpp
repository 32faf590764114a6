#pragma once
// Reading a file through a mapping without the risk of a crash: a file that
// is cut short under its mapping raises SIGBUS on the first touch of a page
// past its new end, and the guard turns that fault into a value.

#include <cstddef>
#include <span>

namespace base {

enum class GuardedRead {
    Completed,
    // A page of the bytes could not be read: the file shrank under its
    // mapping, or its storage failed.
    Faulted,
};

// Visits every byte: visit(context, bytes) must own nothing that needs
// undoing (no locks, no allocations, no destructors), since a fault inside
// `bytes` abandons it where it stands. Faults anywhere else, and SIGBUS sent
// by another process, go to the handler that was there before.
using GuardedVisit = void (*)(void* context, std::span<const std::byte> bytes);
GuardedRead read_guarded(std::span<const std::byte> bytes, GuardedVisit visit, void* context);

}  // namespace base
