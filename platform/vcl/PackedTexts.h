// TPackedTexts: a short list of texts, each with an object, packed into one heap block of
// exactly the size it needs. Made for things that exist by the ten thousand and hold a few
// short texts each (the items of a list view: a caption and the sub-items).
//
// The block holds the number of texts, whether objects are held (1 byte), then, when they
// are, one object pointer per text, then each text as its length followed by its characters.
// The count and the lengths take one byte below 255, else the byte 255 and eight more. No
// texts, no block. Objects take room only while one of them is set. Each change builds a new block and
// each look-up walks the texts before the one asked for, so the list suits a handful of
// texts, not thousands.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "System.hpp"

class TObject;

class TPackedTexts {
 public:
  TPackedTexts() = default;
  TPackedTexts(const TPackedTexts&) = delete;
  TPackedTexts& operator=(const TPackedTexts&) = delete;

  int Count() const;
  // Index must lie in 0..Count()-1 (Insert: 0..Count()); the owner checks it.
  AnsiString Get(int Index) const;
  TObject* GetObject(int Index) const;
  void Insert(int Index, std::string_view S, TObject* AObject);
  void Put(int Index, std::string_view S);
  void PutObject(int Index, TObject* AObject);
  void Delete(int Index);
  // Keeps the first NewCount texts (NewCount in 0..Count()).
  void Truncate(int NewCount);

 private:
  struct Entry {
    std::string_view Text;  // into the current block, or the caller's text
    TObject* Object;
  };
  std::vector<Entry> Unpack() const;
  // Replaces the block by one holding Entries (which may point into the old block).
  void Pack(const std::vector<Entry>& Entries);
  size_t FlagOffset() const;
  bool HoldsObjects() const;
  unsigned char* Objects() const;
  const unsigned char* TextsStart() const;
  // The text at P; P moves on to the next one.
  static std::string_view ReadText(const unsigned char*& P);
  std::unique_ptr<unsigned char[]> block_;
};
