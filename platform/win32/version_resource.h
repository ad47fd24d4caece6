// Internal: layout of the version resource that the build places into a program file, and
// a compile-time builder for it (cmake/VersionResource.cmake generates its input).
//
// The resource is the classic VS_VERSIONINFO tree in its 8-bit form: each block is
//   WORD length (the block with its children), WORD value length (bytes),
//   key (NUL-terminated), padding to 4, value, padding to 4, child blocks;
// little-endian, placed in the ELF section ".kelo_version" of the program file.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace win32::version_resource {

inline constexpr char kSection[] = ".kelo_version";

struct Entry {
  std::string_view key;
  std::string_view value;  // UTF-8; stored in Windows-1252 (Latin-1 letters kept, others '?')
};

struct VersionInfo {
  uint16_t file[4];
  uint16_t product[4];
  uint16_t language;
  uint16_t codepage;
  const Entry* strings;
  std::size_t count;
};

class Writer {
 public:
  constexpr explicit Writer(unsigned char* out) : out_(out) {}
  constexpr std::size_t Pos() const { return pos_; }
  constexpr void Byte(unsigned v) {
    if (out_) out_[pos_] = static_cast<unsigned char>(v & 0xFF);
    ++pos_;
  }
  constexpr void Word(unsigned v) {
    Byte(v);
    Byte(v >> 8);
  }
  constexpr void Dword(uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  constexpr void Align() {
    while (pos_ % 4) Byte(0);
  }
  constexpr std::size_t Begin(std::string_view key, unsigned valueLength) {
    std::size_t start = pos_;
    Word(0);
    Word(valueLength);
    for (char c : key) Byte(static_cast<unsigned char>(c));
    Byte(0);
    Align();
    return start;
  }
  // Stores the block's length, then pads to the next block.
  constexpr void End(std::size_t start) {
    std::size_t length = pos_ - start;
    if (out_) {
      out_[start] = static_cast<unsigned char>(length & 0xFF);
      out_[start + 1] = static_cast<unsigned char>((length >> 8) & 0xFF);
    }
    Align();
  }

 private:
  unsigned char* out_;
  std::size_t pos_ = 0;
};

// UTF-8 to Windows-1252 for the common Latin-1 letters (two-byte sequences up to U+00FF).
constexpr std::size_t WriteAnsi(Writer* w, std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned c = static_cast<unsigned char>(s[i]);
    unsigned out = c;
    if (c >= 0x80) {
      out = '?';
      if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size()) {
        unsigned c2 = static_cast<unsigned char>(s[i + 1]);
        if ((c2 & 0xC0) == 0x80) {
          out = ((c & 0x1F) << 6) | (c2 & 0x3F);
          if (out < 0xA0) out = '?';  // C1 controls differ in the code page
          ++i;
        }
      } else {
        while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
      }
    }
    if (w) w->Byte(out);
    ++n;
  }
  return n;
}

constexpr void Write(Writer& w, const VersionInfo& s) {
  std::size_t root = w.Begin("VS_VERSION_INFO", 13 * 4);
  w.Dword(0xFEEF04BD);                                   // signature
  w.Dword(0x00010000);                                   // structure version
  w.Dword(uint32_t(s.file[0]) << 16 | s.file[1]);
  w.Dword(uint32_t(s.file[2]) << 16 | s.file[3]);
  w.Dword(uint32_t(s.product[0]) << 16 | s.product[1]);
  w.Dword(uint32_t(s.product[2]) << 16 | s.product[3]);
  w.Dword(0x3F);                                         // file flags mask
  w.Dword(0);                                            // file flags
  w.Dword(0);                                            // operating system: unknown
  w.Dword(1);                                            // VFT_APP
  w.Dword(0);
  w.Dword(0);
  w.Dword(0);
  w.Align();

  std::size_t info = w.Begin("StringFileInfo", 0);
  constexpr char digits[] = "0123456789ABCDEF";
  char block[8] = {};
  uint32_t id = uint32_t(s.language) << 16 | s.codepage;
  for (int i = 0; i < 8; ++i) block[i] = digits[(id >> (28 - 4 * i)) & 0xF];
  std::size_t table = w.Begin(std::string_view(block, 8), 0);
  for (std::size_t i = 0; i < s.count; ++i) {
    std::size_t str = w.Begin(s.strings[i].key, static_cast<unsigned>(WriteAnsi(nullptr, s.strings[i].value) + 1));
    WriteAnsi(&w, s.strings[i].value);
    w.Byte(0);
    w.End(str);
  }
  w.End(table);
  w.End(info);

  std::size_t vars = w.Begin("VarFileInfo", 0);
  std::size_t translation = w.Begin("Translation", 4);
  w.Word(s.language);
  w.Word(s.codepage);
  w.End(translation);
  w.End(vars);
  w.End(root);
}

constexpr std::size_t BlobSize(const VersionInfo& s) {
  Writer w(nullptr);
  Write(w, s);
  return w.Pos();
}

template <std::size_t N>
constexpr std::array<unsigned char, N> Blob(const VersionInfo& s) {
  std::array<unsigned char, N> a{};
  Writer w(a.data());
  Write(w, s);
  return a;
}

}  // namespace win32::version_resource
