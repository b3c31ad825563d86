#pragma once
// Generates the host's side of one bad-input request: texts of a chosen
// length in a chosen field and random ones elsewhere, host lists, descriptors,
// select buffers and the records of the catalogue requests, all in guarded
// memory. Random choices come from one seeded generator, so every run makes
// the same requests.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "faults/guarded_memory.h"
#include "host_layout.h"

// Addresses in the first 64 KiB, which no process may touch: what the
// fields a request does not use hold.
const uint32_t kPoison = 0xBAD0;
// A column descriptor up to the last byte of its precision, the last field
// the module may read.
const size_t kColumnDescriptorSize = ColumnField::Precision + 4;

class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed != 0 ? seed : 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
  template <typename T>
  T Pick(std::initializer_list<T> values) {
    return *(values.begin() + Below(static_cast<uint32_t>(values.size())));
  }

 private:
  uint32_t state_;
};

// The text fields of the host's records, any of which may hold the text of
// the chosen length.
enum Focus {
  // In the request block.
  kDbmsName,
  kErrorText,
  kLogId,
  kServer,
  kDatabase,
  kUserId,
  kLock,
  kDbParm,
  kStatementText,
  kTableName,
  kOwnerName,
  kKeyUser,
  kProcedureText,
  kBlobColumn,
  kBlobTable,
  kBlobClause,
  kProcedureName,
  kDebugMessage,
  // In the records it points to.
  kDialogDbmsName,
  kDialogServer,
  kDialogLogId,
  kDialogData,
  kDialogUserId,
  kDialogLock,
  kDialogDbParm,
  kColumnInfoName,
  kCheckTableName,
  kCheckOwner,
  kCheckColumnName,
  kBindIdentifier,
  kBindValue,
  kColumnName,
  kColumnTypeName,
  kRowText,
  kBufferText,
  kSyntaxText,
  kFocusCount,
  kNoFocus = kFocusCount
};

// A host list made for the request, and where a walk leaves its cursor.
struct ListInfo {
  unsigned char* header;
  void* walkEnd;
};

// Where a walk of the list leaves its cursor: at the node whose element is
// 0, or 0 after the last node.
void* WalkEnd(const unsigned char* header);

class RequestMaker {
 public:
  RequestMaker(Rng& rng, GuardedArena& arena, bool doubleByte, Focus focus, size_t focusLength);

  // Random text of `length` bytes, without NUL; in double-byte mode of whole
  // characters, half the time ending in a lone lead byte.
  std::string RandomText(size_t length);

  // A text reached by pointer, or now and then 0 (never the focus's).
  char* PointerText(Focus field, bool mayBeZero = true);
  // A text held in a record, `room` bytes at `at`: a terminated text, or one
  // that fills the whole room.
  void HeldText(unsigned char* at, size_t room, Focus field);

  unsigned char* Record(size_t size) { return arena_.Take(size); }
  unsigned char* RandomRecord(size_t size);

  // The records that the requests point to.
  void* BindList();
  void* ColumnList();
  void* ProcedureList();
  // The select buffer: its count in `block` and its entries.
  void SelectBuffer(unsigned char* block);
  // The dialog-connect record, with `dbmsName` as its DBMS name if given.
  void* DialogRecord(const std::string* dbmsName);
  // A record whose first field points to a column name.
  void* ColumnRecord(Focus nameField);
  void* CheckRecord();
  void* OuterJoinRecord();

  // Whether the text of the chosen length has been placed yet; the caller
  // that places it itself says so.
  bool FocusPlaced() const { return focusPlaced_; }
  void FocusPlacedByCaller() { focusPlaced_ = true; }

  // The lists made so far, and the dialog record's DBMS name.
  std::vector<ListInfo> lists;
  char* dialogName = nullptr;

 private:
  size_t LengthFor(Focus field);
  bool IsFocus(Focus field) const { return field == focus_ && !focusPlaced_; }
  unsigned char* HostList(const std::vector<void*>& elements);
  std::vector<void*> Elements(const std::function<void*()>& make);
  int32_t TypeCode();
  void* Value(int32_t type, Focus textField);
  void* Indicator();
  unsigned char LeadByte();

  Rng& rng_;
  GuardedArena& arena_;
  bool doubleByte_;
  Focus focus_;
  size_t focusLength_;
  bool focusPlaced_ = false;
};
