// The host's type names.

#include "formatters/type_names.h"

namespace {

// Codes 1 to 22 in order; the codes the host leaves unnamed read "????".
const char* const kTypeNames[] = {
    "CHAR",     "VCHAR", "FLOAT",   "DECIMAL", "LONG",   "INT",        "DATE", "TIME",
    "DATETIME", "????",  "TINYINT", "????",    "????",   "LONGSTRING", "BLOB", "BIT",
    "MONEY",    "????",  "UINT",    "ULONG",   "FLOAT4", "LONG",
};
const uint32_t kNamedTypeCount = sizeof kTypeNames / sizeof kTypeNames[0];

}  // namespace

void TypeName(char* buffer, int32_t typeCode) {
  // Unsigned after subtracting 1, so that 0 and negative codes fall outside.
  uint32_t index = static_cast<uint32_t>(typeCode) - 1;
  // The names are short ASCII texts, so a plain copy is exact in every mode.
  const char* name = index < kNamedTypeCount ? kTypeNames[index] : "????";
  size_t length = 0;
  while (name[length] != 0 && length < kTypeNameRoom - 1) {
    buffer[length] = name[length];
    ++length;
  }
  buffer[length] = 0;
}
