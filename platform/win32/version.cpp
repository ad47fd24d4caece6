/*
 * Reads a program file's version resource from its ELF section on disk, and answers
 * GetModuleFileNameA from /proc/self/exe. ReadResource opens the file and accepts only
 * little-endian 32- or 64-bit ELF. SectionOf then finds the section by name, and ValidBlock checks
 * every nested block before the data is trimmed to the root block's length.
 * GetFileVersionInfoSizeA and GetFileVersionInfoA each read the resource anew. VerQueryValueA
 * walks the copied block by backslash-separated keys.
 */
#include "version.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codepage.h"
#include "version_resource.h"

namespace {

// The version resource of a program file lives in the ELF section the build gave it. It is
// read from the file itself, every time: the file on disk is what the user has installed.

bool ReadAt(int fd, void* buf, std::size_t n, uint64_t offset) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    // pread takes the offset itself, so the descriptor's position never matters. Short reads
    // continue the loop, EINTR retries, and end of file (0) fails.
    ssize_t r = pread(fd, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

// Little-endian 16-bit value: bytes 0x34 0x12 give 0x1234.
uint16_t Word(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Checks that a block and all its children lie within [at, end), so that VerQueryValueA can
// walk a copy without bounds of its own.
bool ValidBlock(const unsigned char* data, std::size_t at, std::size_t end, int depth) {
  // The depth cap bounds the recursion; at + 4 must fit both header words (length, value length).
  if (depth > 8 || at + 4 > end) return false;
  std::size_t length = Word(data + at);
  std::size_t valueLength = Word(data + at + 2);
  // At least 4 header bytes plus the key's terminating NUL.
  if (length < 5 || at + length > end) return false;
  std::size_t blockEnd = at + length;
  const void* nul = std::memchr(data + at + 4, 0, length - 4);
  if (!nul) return false;
  // The value starts at the first 4-byte boundary after the key's NUL. For a block at 0 with key
  // "Ab", the NUL is at 6 and the value starts at Align4(7) = 8.
  std::size_t value = Align4(static_cast<const unsigned char*>(nul) - data + 1);
  if (value + valueLength > blockEnd) return false;
  // Each child is validated before its length is used to step. A valid child has length of at
  // least 5, so the step is at least 8 and the loop ends.
  for (std::size_t child = Align4(value + valueLength); child < blockEnd;) {
    if (!ValidBlock(data, child, blockEnd, depth + 1)) return false;
    child += Align4(Word(data + child));
  }
  return true;
}

template <class Ehdr, class Shdr>
std::optional<std::vector<unsigned char>> SectionOf(int fd, const Ehdr& eh) {
  // Rejects a header whose section entry size does not match this class, and files without a
  // section table.
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shoff == 0) return std::nullopt;
  uint64_t count = eh.e_shnum;
  uint64_t names = eh.e_shstrndx;
  if (count == 0 || names == SHN_XINDEX) {
    // Extended numbering keeps the real values in section 0.
    Shdr first;
    if (!ReadAt(fd, &first, sizeof first, eh.e_shoff)) return std::nullopt;
    if (count == 0) count = first.sh_size;
    if (names == SHN_XINDEX) names = first.sh_link;
  }
  // Bounds the header-table read, and the name table must be one of the sections.
  if (count == 0 || count > 65536 || names >= count) return std::nullopt;
  std::vector<Shdr> sections(count);
  if (!ReadAt(fd, sections.data(), count * sizeof(Shdr), eh.e_shoff)) return std::nullopt;
  const Shdr& strtab = sections[names];
  if (strtab.sh_size == 0 || strtab.sh_size > (16u << 20)) return std::nullopt;
  // One byte longer and zero-filled, so strcmp stops even if the table's last name lacks a NUL.
  std::vector<char> strings(strtab.sh_size + 1, '\0');
  if (!ReadAt(fd, strings.data(), strtab.sh_size, strtab.sh_offset)) return std::nullopt;
  for (const Shdr& s : sections) {
    if (s.sh_name >= strtab.sh_size || std::strcmp(strings.data() + s.sh_name, win32::version_resource::kSection) != 0)
      continue;
    // The first section with the name decides. If it is unusable, the search ends without trying
    // later sections of the same name.
    if (s.sh_type == SHT_NOBITS || s.sh_size < 4 || s.sh_size > 0x10000 + 4) return std::nullopt;
    std::vector<unsigned char> data(s.sh_size);
    if (!ReadAt(fd, data.data(), data.size(), s.sh_offset)) return std::nullopt;
    return data;
  }
  return std::nullopt;
}

// The file's version resource; empty with the Windows error set when there is none.
std::vector<unsigned char> ReadResource(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  std::string path = win32::AnsiToUtf8(fileName);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrnoToWinError(errno));
    return {};
  }
  std::optional<std::vector<unsigned char>> section;
  unsigned char ident[EI_NIDENT];
  if (ReadAt(fd, ident, sizeof ident, 0) && std::memcmp(ident, ELFMAG, SELFMAG) == 0 &&
      ident[EI_DATA] == ELFDATA2LSB) {
    if (ident[EI_CLASS] == ELFCLASS64) {
      Elf64_Ehdr eh;
      if (ReadAt(fd, &eh, sizeof eh, 0)) section = SectionOf<Elf64_Ehdr, Elf64_Shdr>(fd, eh);
    } else if (ident[EI_CLASS] == ELFCLASS32) {
      Elf32_Ehdr eh;
      if (ReadAt(fd, &eh, sizeof eh, 0)) section = SectionOf<Elf32_Ehdr, Elf32_Shdr>(fd, eh);
    }
  }
  // Closed on every path once open succeeded; everything after works on memory.
  close(fd);
  if (section) {
    // The section may be padded after the resource; the root block gives its length.
    std::size_t length = Word(section->data());
    // Example: a 40-byte section whose root block says 36 is checked over [0, 36) and resized to
    // 36.
    if (length <= section->size() && ValidBlock(section->data(), 0, length, 0)) {
      section->resize(length);
      return *section;
    }
  }
  // No section, a non-ELF file and a malformed block all end with this same error.
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return {};
}

// Equal length and ASCII-only case folding: "StringFileInfo" matches "stringfileinfo".
bool SameKey(const char* key, const std::string& name) {
  if (std::strlen(key) != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = key[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  // Only the null module, the program itself, is answered.
  if (module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::vector<char> link(256);
  for (;;) {
    // readlink neither NUL-terminates nor reports truncation. A result filling the buffer may be
    // cut short, so the buffer doubles (256, 512, ...) until the result is shorter.
    ssize_t n = readlink("/proc/self/exe", link.data(), link.size());
    if (n < 0) {
      SetLastError(ErrnoToWinError(errno));
      return 0;
    }
    if (static_cast<std::size_t>(n) < link.size()) {
      link.resize(static_cast<std::size_t>(n));
      break;
    }
    link.resize(link.size() * 2);
  }
  std::string path = win32::Utf8ToAnsi(std::string(link.begin(), link.end()));
  // The path is read before the buffer is checked, so a readlink error takes precedence over a
  // missing buffer.
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Truncation example: a 10-character path with size 5 copies 4 bytes plus a NUL and returns 5.
  if (path.size() + 1 > size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  // A return of 0 means no resource, with the error already set by ReadResource.
  if (handle) *handle = 0;
  std::vector<unsigned char> resource = ReadResource(fileName);
  return static_cast<DWORD>(resource.size());
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD len, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The file is read again here, apart from any size query; the whole resource must fit in len, or
  // nothing is copied.
  std::vector<unsigned char> resource = ReadResource(fileName);
  if (resource.empty()) return FALSE;
  if (len < resource.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, resource.data(), resource.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT len) {
  if (!block || !subBlock || !buffer || !len) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* data = static_cast<const unsigned char*>(block);
  std::size_t at = 0;  // the block being looked in
  std::string path = subBlock;
  std::size_t pos = 0;
  for (;;) {
    const char* key = reinterpret_cast<const char*>(data + at + 4);
    std::size_t value = Align4(at + 4 + std::strlen(key) + 1);
    std::size_t valueLength = Word(data + at + 2);
    while (pos < path.size() && path[pos] == '\\') ++pos;
    // Leading and doubled backslashes are skipped first, so "\" or an empty path lands here on the
    // root and returns its own value.
    if (pos >= path.size()) {
      *buffer = const_cast<unsigned char*>(data + value);
      *len = static_cast<UINT>(valueLength);
      return TRUE;
    }
    std::size_t next = path.find('\\', pos);
    if (next == std::string::npos) next = path.size();
    std::string name = path.substr(pos, next - pos);
    pos = next;
    // Children are searched only up to this block's stored length.
    std::size_t end = at + Word(data + at);
    // Zero can mean "not found" because a child always lies after its parent's header, so it is
    // never at offset 0.
    std::size_t found = 0;
    for (std::size_t child = Align4(value + valueLength); child + 4 <= end; child += Align4(Word(data + child))) {
      // A length below 5 would never advance the scan, so it stops the search.
      if (Word(data + child) < 5) break;
      if (SameKey(reinterpret_cast<const char*>(data + child + 4), name)) {
        found = child;
        break;
      }
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      *buffer = nullptr;
      *len = 0;
      return FALSE;
    }
    at = found;
  }
}
