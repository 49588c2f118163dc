// A text held whole: a file's bytes as read, in a block of memory of their
// own, or a text made in memory (an unpacked member, a rebuilt edition).
// Readers see it as a string_view.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct TextBytes {
  std::string made;  // a text made in memory
  struct BlockFree {
    void operator()(char* block) const;
  };
  std::unique_ptr<char, BlockFree> block;  // a file's bytes as read
  size_t blockSize = 0;                    // of them
  size_t blockRoom = 0;                    // what the block holds

  std::string_view view() const { return block ? std::string_view(block.get(), blockSize) : std::string_view(made); }
  operator std::string_view() const { return view(); }
  size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }

  TextBytes& operator=(std::string text) {
    made = std::move(text);
    block.reset();
    blockSize = blockRoom = 0;
    return *this;
  }
  TextBytes& operator=(std::string_view text) { return *this = std::string(text); }
};

// Room for at least `size` bytes in the text's block, which then holds no
// text; its old bytes are gone. Null where no memory is to be had.
char* textRoom(TextBytes& text, size_t size);
