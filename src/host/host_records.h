#pragma once
// The host's records that the formatters read, reached from the request
// block: column descriptors, bind parameters, select buffer entries, their
// values, and the records of the catalogue requests. Like the request block
// they are packed and belong to the host, so every field is read through
// the readers of host/request_block.h at the offsets named here.

#include "host/request_block.h"

// The element of the column description list (RequestField::ColumnList).
// DBI_DESCRIBE and DBI_SELBIND describe the columns in it; after
// DBI_FETCHNEXT the same descriptors lead to the fetched values.
namespace ColumnDescriptorField {
enum : unsigned {
  Name = 0x00,          // pointer to text
  ObjectId = 0x04,      // signed 32-bit, 0 for none
  TypeNameText = 0x0C,  // pointer to text: the DBMS's own name of the type
  Length = 0x10,        // signed 32-bit
  DbmsType = 0x14,      // unsigned 32-bit
  HostType = 0x18,      // unsigned 32-bit host type code
  Further = 0x1C,       // unsigned 32-bit, traced as "ct"
  Scale = 0x20,         // unsigned 32-bit
  Value = 0x68,         // pointer to the fetched value
  Indicator = 0x6C,     // pointer to the value's signed 32-bit indicator
  Precision = 0x7A,     // unsigned 32-bit
};
}

// The element of the bind parameter list (RequestField::SecondArgument of
// DBI_BIND_FOR_INPUT_PARMS and DBI_PREPARE_WITHPARM).
namespace BindParameterField {
enum : unsigned {
  Value = 0x00,       // pointer: text, double or host decimal, by type
  Indicator = 0x04,   // signed 32-bit, negative for NULL
  Length = 0x08,      // signed 32-bit
  TypeCode = 0x10,    // signed 32-bit host type code
  Identifier = 0x18,  // text held in the descriptor
};
}

// One entry of the select buffer (RequestField::SelectBuffer); the entries
// follow each other without gaps.
namespace SelectEntryField {
enum : unsigned {
  Value = 0x00,      // pointer to the fetched value
  Indicator = 0x04,  // pointer to the value's signed 32-bit indicator
  Length = 0x08,     // signed 32-bit length of the column's buffer
  TypeCode = 0x0C,   // signed 32-bit host type code
};
}
enum : unsigned { kSelectEntrySize = 68 };

// The value of a DATE, TIME or DATETIME column.
namespace DateTimeField {
enum : unsigned {
  Microseconds = 0x00,  // unsigned 32-bit fraction of the second
  Year = 0x04,          // signed 16-bit, years since 1900
  Month = 0x06,         // unsigned 8-bit, 0 for January
  Day = 0x07,           // unsigned 8-bit
  Hour = 0x08,          // unsigned 8-bit
  Minute = 0x09,        // unsigned 8-bit
  Second = 0x0A,        // unsigned 8-bit
};
}

// The element of the procedure parameter list of DBI_RPC_EXECUTE.
namespace ProcedureParameterField {
enum : unsigned {
  TypeCode = 0x10,     // signed 32-bit host type code
  ByReference = 0x28,  // 16-bit, non-zero when passed by reference
  IsArray = 0x2A,      // 16-bit, non-zero for an array
};
}

// The column record of DBI_COLUMN_INFO (SecondArgument) and of
// DBI_CHECK_TABLE (FirstArgument).
namespace ColumnRecordField {
enum : unsigned { Name = 0x00 };  // pointer to text
}

// The table check record of DBI_CHECK_TABLE (SecondArgument): two texts held
// in the record.
namespace TableCheckField {
enum : unsigned { TableName = 0x000, OwnerName = 0x102 };
}
enum : unsigned {
  kTableCheckTableNameRoom = TableCheckField::OwnerName - TableCheckField::TableName
};

// The blob length record of DBI_WRITE_BLOB (SecondArgument).
namespace BlobLengthField {
enum : unsigned { Length = 0x00 };  // signed 32-bit
}

// Host type codes that change how a value is shown.
enum HostTypeCode : int32_t {
  kHostChar = 1,
  kHostVchar = 2,
  kHostFloat = 3,
  kHostDecimal = 4,
  kHostLong = 5,
  kHostInt = 6,
  kHostDate = 7,
  kHostTime = 8,
  kHostDateTime = 9,
  kHostLongString = 14,
  kHostUint = 19,
  kHostUlong = 20,
  kHostLongAlso = 22,  // a second code for LONG
};

// Indicator values of a fetched value; anything else means the value is there.
enum : int32_t { kIndicatorNull = -1, kIndicatorBadConversion = -2 };
