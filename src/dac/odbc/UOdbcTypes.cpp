/*
 * Translates an ODBC column description (SQL type code, column size and decimal digits) into the
 * field type, Size and Precision the data access layer uses. A single switch covers both the
 * standard ODBC codes and the DB2 driver's own codes, and any code it does not list keeps the
 * default ftUnknown mapping.
 */
#include "dac/odbc/UOdbcTypes.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>

TOdbcTypeMapping MapOdbcSqlType(int sqlType, long long columnSize, int decimalDigits) {
  TOdbcTypeMapping m;
  // Clamps the driver's column size into 0..0x7fffffff before narrowing to int. A negative size
  // becomes 0, and an oversized one stops at the int maximum instead of wrapping.
  auto size = static_cast<int>(std::clamp<long long>(columnSize, 0, 0x7fffffff));
  switch (sqlType) {
    case SQL_CHAR:
      m.Type = TFieldType::ftFixedChar;
      m.Size = size;
      break;
    case SQL_VARCHAR:
      m.Type = TFieldType::ftString;
      m.Size = size;
      break;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SqlVarGraphic:
      m.Type = TFieldType::ftWideString;
      m.Size = size;
      break;
    case SqlGraphic:
      m.Type = TFieldType::ftFixedWideChar;
      m.Size = size;
      break;
    // Long and large-object types leave Size at 0: their length is not fixed, so the column size
    // is dropped.
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SqlLongVarGraphic:
    case SqlClob:
    case SqlDbClob:
    case SqlXml:
      m.Type = TFieldType::ftMemo;
      break;
    case SqlBlob:
    case SQL_LONGVARBINARY:
      m.Type = TFieldType::ftBlob;
      break;
    case SQL_BINARY:
      m.Type = TFieldType::ftBytes;
      m.Size = size;
      break;
    case SQL_VARBINARY:
      m.Type = TFieldType::ftVarBytes;
      m.Size = size;
      break;
    case SQL_SMALLINT:
    case SQL_TINYINT:
      m.Type = TFieldType::ftSmallint;
      break;
    case SQL_INTEGER:
      m.Type = TFieldType::ftInteger;
      break;
    case SQL_BIGINT:
      m.Type = TFieldType::ftLargeint;
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      // The 18-digit split picks the BCD kind. DECIMAL(10,2) gives ftBCD with Precision 10 and
      // Size 2, while DECIMAL(31,2) gives ftFMTBcd with Precision 31 and Size 2.
      m.Type = size > 18 ? TFieldType::ftFMTBcd : TFieldType::ftBCD;
      m.Precision = size;
      m.Size = decimalDigits;
      break;
    case SqlDecFloat:
      m.Type = TFieldType::ftFMTBcd;
      m.Precision = size;
      m.Size = -1;
      break;
    case SQL_REAL:
      // Not a DOUBLE: a value beyond its narrower range is refused, not stored.
      m.Type = TFieldType::ftSingle;
      break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      m.Type = TFieldType::ftFloat;
      break;
    case SQL_BIT:
    case SqlBoolean:
      m.Type = TFieldType::ftBoolean;
      break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      m.Type = TFieldType::ftDate;
      break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      m.Type = TFieldType::ftTime;
      break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      m.Type = TFieldType::ftDateTime;
      break;
    case SQL_GUID:
      m.Type = TFieldType::ftGuid;
      // 36 is the length of a GUID written as text in its 8-4-4-4-12 hexadecimal form.
      m.Size = 36;
      break;
    default:
      m.Type = TFieldType::ftUnknown;
      break;
  }
  return m;
}
