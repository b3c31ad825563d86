/*
 * Draws the sizes and contents of a request's records from one shared generator and puts them in
 * guarded memory. The first builder to reach the focus field while its text is still owed gives it
 * the chosen length and sets focusPlaced_; after that the field is drawn like any other. The list
 * builders hand Elements a callback that makes one descriptor, and HostList links the results and
 * notes in lists where a walk should stop. Each draw moves the generator, so adding, dropping or
 * reordering one changes what follows.
 */
#include "faults/request_maker.h"

#include <windows.h>

#include <limits.h>
#include <string.h>

#include "faults/text_rules_model.h"
#include "support/request_builder.h"

void* WalkEnd(const unsigned char* header) {
  unsigned char* node = GetPointer<unsigned char>(header, HostList::First);
  unsigned char* last = GetPointer<unsigned char>(header, HostList::Last);
  while (node != nullptr) {
    // Tested before the last-node check, so a null element in the last node still ends the walk at
    // that node and not at null.
    if (GetPointer(node, HostList::NodeElement) == nullptr) return node;
    if (node == last) return nullptr;
    node = GetPointer<unsigned char>(node, HostList::NodeNext);
  }
  return nullptr;
}

RequestMaker::RequestMaker(Rng& rng, GuardedArena& arena, bool doubleByte, Focus focus,
                           size_t focusLength)
    : rng_(rng), arena_(arena), doubleByte_(doubleByte), focus_(focus), focusLength_(focusLength) {}

std::string RequestMaker::RandomText(size_t length) {
  std::string text;
  // Decided once, but used only if the loop comes down to exactly one byte. With a length of 3, a
  // pair and then a lead byte ends in a lone lead; a single byte and then a pair ends whole.
  bool loneLead = doubleByte_ && length > 0 && rng_.Chance(50);
  while (text.size() < length) {
    size_t left = length - text.size();
    if (doubleByte_ && loneLead && left == 1) {
      text += static_cast<char>(LeadByte());
    } else if (doubleByte_ && left >= 2 && rng_.Chance(30)) {
      text += static_cast<char>(LeadByte());
      // Some of these second bytes are ASCII when read alone, such as 0x5C, the backslash, and
      // others, such as 0xE0, are lead values too, so a reader going byte by byte misjudges them.
      text += static_cast<char>(rng_.Pick<int>({0x40, 0x5C, 0x61, 0x7E, 0x80, 0x9F, 0xE0, 0xFC}));
    } else {
      // The range is 1 to 255, so no NUL ends the text early. In double-byte mode lead bytes are
      // redrawn, as one would pair with the byte after it.
      unsigned char byte;
      do byte = static_cast<unsigned char>(1 + rng_.Below(255));
      while (doubleByte_ && IsLead(byte));
      text += static_cast<char>(byte);
    }
  }
  return text;
}

// The length of a text in `field`: the focus length once, else short.
size_t RequestMaker::LengthFor(Focus field) {
  if (field == focus_ && !focusPlaced_) {
    // From here on IsFocus is false for every field, so a caller that treats the focus specially
    // must ask before it calls this.
    focusPlaced_ = true;
    return focusLength_;
  }
  return rng_.Chance(90) ? rng_.Below(40) : rng_.Pick<size_t>({255, 1023, 1024, 1100});
}

char* RequestMaker::PointerText(Focus field, bool mayBeZero) {
  if (mayBeZero && !IsFocus(field) && rng_.Chance(15)) return nullptr;
  return arena_.Text(RandomText(LengthFor(field)));
}

void RequestMaker::HeldText(unsigned char* at, size_t room, Focus field) {
  // A random text is at most room - 1 bytes and gets a terminator. With a room of 10, only a focus
  // length of 10 or more fills all ten bytes and leaves none.
  size_t length = IsFocus(field) ? LengthFor(field) : rng_.Below(static_cast<uint32_t>(room));
  if (length > room) length = room;
  std::string text = RandomText(length);
  memcpy(at, text.data(), text.size());
  if (length < room) at[length] = 0;
}

unsigned char* RequestMaker::HostList(const std::vector<void*>& elements) {
  // Header and nodes end with the last field the module may read.
  unsigned char* header = Record(HostList::Count + 4);
  std::vector<unsigned char*> nodes;
  for (void* element : elements) {
    unsigned char* node = Record(HostList::NodeElement + 4);
    // The last node's next is never read.
    PutPointer(node, HostList::NodeNext, reinterpret_cast<void*>(kPoison + 4));
    PutPointer(node, HostList::NodeElement, element);
    // Overwrites the poison in the previous node, so only the last node keeps it.
    if (!nodes.empty()) PutPointer(nodes.back(), HostList::NodeNext, node);
    nodes.push_back(node);
  }
  PutPointer(header, HostList::First, nodes.empty() ? nullptr : nodes.front());
  PutPointer(header, HostList::Last, nodes.empty() ? nullptr : nodes.back());
  // The walk sets the cursor first.
  PutPointer(header, HostList::Cursor, reinterpret_cast<void*>(kPoison + 8));
  int32_t count = static_cast<int32_t>(elements.size());
  // The count is the true one at least six times in ten. Otherwise it may be zero, negative or
  // three too high, so only the links tell how long the list is; WalkEnd ignores the count.
  PutInt(header, HostList::Count,
         rng_.Chance(60) ? count : rng_.Pick<int32_t>({0, -1, INT_MIN, count + 3}));
  lists.push_back(ListInfo{header, WalkEnd(header)});
  return header;
}

// Elements of a list: 0 to 4, now and then one of them 0.
std::vector<void*> RequestMaker::Elements(const std::function<void*()>& make) {
  std::vector<void*> elements;
  int count = static_cast<int>(rng_.Below(5));
  // IsFocus(focus_) asks only whether the focus text is still owed, whatever field it belongs to.
  // A list that might have to carry it then gets at least one element.
  if (IsFocus(focus_) && count == 0) count = 1;
  // Until the focus text is placed, every element is made.
  for (int i = 0; i < count; ++i)
    elements.push_back(rng_.Chance(12) && focusPlaced_ ? nullptr : make());
  return elements;
}

// The 20 entries have equal odds, so 2, listed twice, comes up one time in ten. The last six, from
// 15 on, have no case of their own in Value and get 1 to 8 random bytes.
int32_t RequestMaker::TypeCode() {
  return rng_.Pick<int32_t>(
      {1, 2, 2, 14, 3, 4, 5, 6, 7, 8, 9, 19, 20, 22, 15, 0, -1, 23, 30, INT_MIN});
}

// A value of the host type, as the driver or host leaves it.
void* RequestMaker::Value(int32_t type, Focus textField) {
  if (rng_.Chance(8) && !IsFocus(textField)) return nullptr;
  switch (type) {
    case 1:
    case 2:
    case 14:
      return PointerText(textField, false);
    case 3: {
      double value = rng_.Pick<double>({0.0, -0.5, 123.456, 1e300, -1e-300, 4.2e17});
      unsigned char* record = Record(8);
      memcpy(record, &value, 8);
      return record;
    }
    case 4:
    case 17: {
      unsigned char* decimal = Record(16);
      for (int i = 0; i < 16; ++i) decimal[i] = static_cast<unsigned char>(rng_.Next());
      // Byte 0 is cut to 0 or 1 and byte 1 to 0 through 28: a random 0xFF becomes 1 in the first
      // and 23 in the second. Bytes 4 to 15 stay random.
      decimal[0] &= 1;
      decimal[1] %= 29;
      decimal[2] = decimal[3] = 0;
      return decimal;
    }
    case 5:
    case 20:
    case 22:
      return RandomRecord(4);
    case 6:
    case 19:
      return RandomRecord(2);
    case 7:
    case 8:
    case 9:
      return RandomRecord(11);
    default:
      return RandomRecord(1 + rng_.Below(8));
  }
}

unsigned char* RequestMaker::RandomRecord(size_t size) {
  unsigned char* record = Record(size);
  for (size_t i = 0; i < size; ++i) record[i] = static_cast<unsigned char>(rng_.Next());
  return record;
}

void* RequestMaker::Indicator() {
  if (rng_.Chance(30)) return nullptr;
  unsigned char* indicator = Record(4);
  PutInt(indicator, 0, rng_.Pick<int32_t>({0, 0, -1, -2, -3, 5, INT_MIN}));
  return indicator;
}

void* RequestMaker::BindList() {
  return HostList(Elements([&]() -> void* {
    size_t idLength = LengthFor(kBindIdentifier);
    unsigned char* d = Record(BindField::Identifier + idLength + 1);
    // The focus value is a text that is not NULL, so that the module reads it.
    bool focusValue = IsFocus(kBindValue);
    int32_t type = focusValue ? 2 : rng_.Pick<int32_t>({2, 2, 2, 3, 4, 1, 5, 7, 30});
    PutPointer(d, BindField::Value, Value(type, kBindValue));
    // Uses the answer taken before Value ran; IsFocus would be false by now, since placing the
    // text sets focusPlaced_.
    PutInt(d, BindField::Indicator,
           focusValue ? 0 : rng_.Pick<int32_t>({0, 0, 0, -1, -5, 1, INT_MIN}));
    PutInt(d, BindField::Length, static_cast<int32_t>(rng_.Next()));
    PutInt(d, BindField::Type, type);
    std::string id = RandomText(idLength);
    memcpy(d + BindField::Identifier, id.data(), id.size());
    return d;
  }));
}

void* RequestMaker::ColumnList() {
  return HostList(Elements([&]() -> void* {
    unsigned char* d = Record(kColumnDescriptorSize);
    bool focusValue = IsFocus(kRowText);
    int32_t type = focusValue ? 2 : TypeCode();
    PutPointer(d, ColumnField::Name, PointerText(kColumnName));
    PutInt(d, ColumnField::ObjectId, rng_.Pick<int32_t>({0, 0, 7, -7, INT_MIN, INT_MAX}));
    PutPointer(d, ColumnField::TypeText, PointerText(kColumnTypeName));
    PutInt(d, ColumnField::Length, static_cast<int32_t>(rng_.Next()));
    PutInt(d, ColumnField::DbmsType, static_cast<int32_t>(rng_.Next()));
    PutInt(d, ColumnField::HostType, type);
    PutInt(d, ColumnField::ColumnNumber, static_cast<int32_t>(rng_.Next()));
    PutInt(d, ColumnField::Scale, static_cast<int32_t>(rng_.Next()));
    PutPointer(d, ColumnField::Value, Value(type, kRowText));
    PutPointer(d, ColumnField::Indicator, focusValue ? nullptr : Indicator());
    PutInt(d, ColumnField::Precision, static_cast<int32_t>(rng_.Next()));
    return d;
  }));
}

void RequestMaker::SelectBuffer(unsigned char* block) {
  int32_t count = rng_.Pick<int32_t>({0, -1, INT_MIN, 1, 2, 3, 4});
  if (IsFocus(kBufferText) && count < 1) count = 1;
  PutInt(block, BlockField::SelectCount, count);
  if (rng_.Chance(10) && !IsFocus(kBufferText)) {
    PutPointer(block, BlockField::SelectBuffer, nullptr);
    return;
  }
  // A zero or negative count still gets one real entry behind the pointer, while the block keeps
  // the odd count: -1 makes one entry, 3 makes three.
  size_t entries = count > 0 ? static_cast<size_t>(count) : 1;
  unsigned char* buffer = Record(entries * SelectEntryField::Size);
  for (size_t i = 0; i < entries; ++i) {
    unsigned char* entry = buffer + i * SelectEntryField::Size;
    bool focusValue = IsFocus(kBufferText);
    int32_t type = focusValue ? 2 : TypeCode();
    PutPointer(entry, SelectEntryField::Value, Value(type, kBufferText));
    PutPointer(entry, SelectEntryField::Indicator, focusValue ? nullptr : Indicator());
    PutInt(entry, SelectEntryField::Length, static_cast<int32_t>(rng_.Next()));
    PutInt(entry, SelectEntryField::Type, type);
  }
  PutPointer(block, BlockField::SelectBuffer, buffer);
}

void* RequestMaker::ProcedureList() {
  return HostList(Elements([&]() -> void* {
    unsigned char* d = Record(ParameterField::IsArray + 2);
    PutInt(d, ParameterField::Type, TypeCode());
    PutInt16(d, ParameterField::ByReference, static_cast<int16_t>(rng_.Pick<int>({0, 1, -1})));
    // 0x100 is non-zero only in its high byte, so a reader that tests just the low byte takes it
    // for 0.
    PutInt16(d, ParameterField::IsArray, static_cast<int16_t>(rng_.Pick<int>({0, 1, 0x100})));
    return d;
  }));
}

void* RequestMaker::DialogRecord(const std::string* dbmsName) {
  unsigned char* record = Record(DialogField::DbParm + 4);
  const struct {
    unsigned offset;
    Focus field;
  } texts[] = {{DialogField::DbmsName, kDialogDbmsName}, {DialogField::Server, kDialogServer},
               {DialogField::LogId, kDialogLogId},       {DialogField::Data, kDialogData},
               {DialogField::UserId, kDialogUserId},     {DialogField::Lock, kDialogLock},
               {DialogField::DbParm, kDialogDbParm}};
  for (const auto& t : texts) {
    bool isName = t.offset == DialogField::DbmsName;
    // A given name bypasses PointerText, so it does not count as the focus text until the caller
    // reports it through FocusPlacedByCaller.
    char* text = isName && dbmsName != nullptr ? arena_.Text(*dbmsName) : PointerText(t.field);
    PutPointer(record, t.offset, text);
    if (isName) dialogName = text;
  }
  // The fields between, at 0x00 and 0x10, are not the module's to read.
  PutPointer(record, 0x00, reinterpret_cast<void*>(kPoison + 0x10));
  PutPointer(record, 0x10, reinterpret_cast<void*>(kPoison + 0x14));
  return record;
}

void* RequestMaker::ColumnRecord(Focus nameField) {
  unsigned char* record = Record(ColumnRecordField::Size);
  PutPointer(record, ColumnRecordField::Name, PointerText(nameField));
  return record;
}

void* RequestMaker::CheckRecord() {
  size_t ownerLength = LengthFor(kCheckOwner);
  unsigned char* record = Record(CheckField::OwnerName + ownerLength + 1);
  HeldText(record + CheckField::TableName, CheckField::OwnerName, kCheckTableName);
  std::string owner = RandomText(ownerLength);
  memcpy(record + CheckField::OwnerName, owner.data(), owner.size());
  return record;
}

void* RequestMaker::OuterJoinRecord() {
  unsigned char* record = Record(OuterJoinRecordField::Syntax + 4);
  // Each field gets its own poison, 0xBAF0 at offset 0 and 0xBAF4 at offset 4, so a faulting
  // address shows which one was followed.
  for (unsigned offset = 0; offset < OuterJoinRecordField::Syntax; offset += 4) {
    PutPointer(record, offset, reinterpret_cast<void*>(kPoison + 0x20 + offset));
  }
  PutPointer(record, OuterJoinRecordField::Syntax, PointerText(kSyntaxText));
  return record;
}

// All seven values are lead bytes in code page 932. RandomText's pairs count as single characters
// only where IsLead, which asks the system's ANSI code page, agrees.
unsigned char RequestMaker::LeadByte() {
  return static_cast<unsigned char>(rng_.Pick<int>({0x81, 0x88, 0x95, 0x9F, 0xE0, 0xEA, 0xFC}));
}
