#include "platform/text_bytes.h"

#include <cstdlib>

#include <sys/mman.h>

void TextBytes::BlockFree::operator()(char* block) const { std::free(block); }

// A file of megabytes read into fresh memory costs a page fault for each
// 4 KiB page it touches, as many as its comparison's other work takes
// together. A block of whole 2 MiB units, aligned to them, may be backed
// by huge pages instead, where the kernel offers them on request; where it
// does not, the hint does nothing.
char* textRoom(TextBytes& text, size_t size) {
  constexpr size_t unit = size_t{2} << 20;
  text.made.clear();
  text.blockSize = 0;
  if (text.block && text.blockRoom >= size) return text.block.get();
  const size_t room = (size / unit + 1) * unit;
  text.block.reset(static_cast<char*>(std::aligned_alloc(unit, room)));
  text.blockRoom = text.block ? room : 0;
  if (text.block) madvise(text.block.get(), room, MADV_HUGEPAGE);
  return text.block.get();
}
