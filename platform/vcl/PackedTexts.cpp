// TPackedTexts: see PackedTexts.h for the layout of the block.
#include "PackedTexts.h"

#include <cstring>

namespace {
// Numbers (the count, each text's length) take one byte below 255, else the byte 255 and
// eight more.
constexpr unsigned char kLongNumber = 255;

// A count or length below 255 takes one byte, and 255 or more takes the marker byte plus eight
// bytes. So NumberSize(254) is 1 and NumberSize(255) is 9.
size_t NumberSize(size_t N) { return N < kLongNumber ? 1 : 1 + sizeof(uint64_t); }

unsigned char* WriteNumber(unsigned char* P, size_t N) {
  if (N < kLongNumber) {
    *P++ = static_cast<unsigned char>(N);
    return P;
  }
  *P++ = kLongNumber;
  // The value is widened to 64 bits so the long form has the same size whatever the width of
  // size_t. Its bytes are copied in the machine's own order and need no alignment.
  const uint64_t n = N;
  std::memcpy(P, &n, sizeof n);
  return P + sizeof n;
}

// Moves P past the number it reads. A first byte of 255 means the value is in the eight bytes
// after it.
size_t ReadNumber(const unsigned char*& P) {
  uint64_t n = *P++;
  if (n == kLongNumber) {
    std::memcpy(&n, P, sizeof n);
    P += sizeof n;
  }
  return static_cast<size_t>(n);
}
}  // namespace

// The view points into the block, so it stays valid only until the next Pack replaces the block.
std::string_view TPackedTexts::ReadText(const unsigned char*& P) {
  const size_t n = ReadNumber(P);
  std::string_view s(reinterpret_cast<const char*>(P), n);
  P += n;
  return s;
}

// With no block there are no texts. Pack frees the block when the last entry goes.
int TPackedTexts::Count() const {
  if (!block_) return 0;
  const unsigned char* p = block_.get();
  return static_cast<int>(ReadNumber(p));
}

// After the count comes the objects flag, then the objects when held.
size_t TPackedTexts::FlagOffset() const { return NumberSize(static_cast<size_t>(Count())); }

// The flag byte sits right after the count, so a count of 300 puts it at offset 9.
bool TPackedTexts::HoldsObjects() const { return block_ && block_[FlagOffset()] != 0; }

unsigned char* TPackedTexts::Objects() const { return block_.get() + FlagOffset() + 1; }

// The object pointers, when held, come before the texts. With 3 objects and 8-byte pointers, the
// texts start 24 bytes after the flag.
const unsigned char* TPackedTexts::TextsStart() const {
  return Objects() + (HoldsObjects() ? Count() * sizeof(TObject*) : 0);
}

// Texts have no index, so reaching text Index means reading past each earlier one, and the cost
// grows with Index.
AnsiString TPackedTexts::Get(int Index) const {
  const unsigned char* p = TextsStart();
  for (int i = 0; i < Index; ++i) ReadText(p);
  return AnsiString(ReadText(p));
}

TObject* TPackedTexts::GetObject(int Index) const {
  // A block without the flag holds no pointers, so every object reads as null.
  if (!HoldsObjects()) return nullptr;
  TObject* o;
  std::memcpy(&o, Objects() + Index * sizeof o, sizeof o);
  return o;
}

std::vector<TPackedTexts::Entry> TPackedTexts::Unpack() const {
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(Count()) + 1);
  const unsigned char* p = TextsStart();
  for (int i = 0; i < Count(); ++i) {
    std::string_view text = ReadText(p);
    entries.push_back({text, GetObject(i)});
  }
  return entries;
}

// Every edit ends here: the block is rebuilt at its exact size, with room for objects only when
// some entry has one.
void TPackedTexts::Pack(const std::vector<Entry>& Entries) {
  if (Entries.empty()) {
    block_.reset();
    return;
  }
  bool objects = false;
  // The extra byte is the objects flag that follows the count.
  size_t size = NumberSize(Entries.size()) + 1;
  for (const Entry& e : Entries) {
    objects = objects || e.Object;
    size += NumberSize(e.Text.size()) + e.Text.size();
  }
  if (objects) size += Entries.size() * sizeof(TObject*);
  // The new block is filled before the old one goes: the entries may point into it.
  std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
  unsigned char* p = WriteNumber(block.get(), Entries.size());
  *p++ = objects;
  if (objects)
    for (const Entry& e : Entries) {
      std::memcpy(p, &e.Object, sizeof e.Object);
      p += sizeof e.Object;
    }
  for (const Entry& e : Entries) {
    p = WriteNumber(p, e.Text.size());
    std::memcpy(p, e.Text.data(), e.Text.size());
    p += e.Text.size();
  }
  block_ = std::move(block);
}

// Like Put, Delete and Truncate, this unpacks the entries as views into the old block, edits the
// list and packs a new block.
void TPackedTexts::Insert(int Index, std::string_view S, TObject* AObject) {
  std::vector<Entry> entries = Unpack();
  entries.insert(entries.begin() + Index, Entry{S, AObject});
  Pack(entries);
}

void TPackedTexts::Put(int Index, std::string_view S) {
  std::vector<Entry> entries = Unpack();
  entries[static_cast<size_t>(Index)].Text = S;
  Pack(entries);
}

void TPackedTexts::PutObject(int Index, TObject* AObject) {
  if (GetObject(Index) == AObject) return;
  // When there is already room for objects, a non-null object is written in place without
  // repacking.
  if (AObject && HoldsObjects()) {
    std::memcpy(Objects() + Index * sizeof AObject, &AObject, sizeof AObject);
    return;
  }
  // The room for objects comes with the first one and goes with the last.
  std::vector<Entry> entries = Unpack();
  entries[static_cast<size_t>(Index)].Object = AObject;
  Pack(entries);
}

void TPackedTexts::Delete(int Index) {
  std::vector<Entry> entries = Unpack();
  entries.erase(entries.begin() + Index);
  Pack(entries);
}

void TPackedTexts::Truncate(int NewCount) {
  std::vector<Entry> entries = Unpack();
  entries.resize(static_cast<size_t>(NewCount));
  Pack(entries);
}
