#pragma once

// The process's allocator heaps, set once at start-up before any other thread runs.
namespace EngineHeaps {

// Keeps the C library's allocator to a few heaps (glibc's arenas). By default each new thread
// may take a heap of its own, up to eight per processor core, and what a thread frees stays
// resident in its heap; the media engines start a dozen threads each, so a page that makes and
// releases engines again and again (the multiview's layout changes) would grow by every
// released engine's freed memory. Nothing elsewhere.
void limitArenas();

} // namespace EngineHeaps
