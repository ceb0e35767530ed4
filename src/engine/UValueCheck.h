#pragma once

#include <cstdint>
#include <string>

#include "dac/UDataAccess.h"

// Whether the destination would take value as a date, time or timestamp of type: with
// format, as DB2's TIMESTAMP_FORMAT reads it (the elements YYYY, MM, DD, HH24, HH12,
// HH, MI, SS, NNNNNN, FF1 to FF12, FF, AM, PM; any other character stands for one
// separator); without one, in the ISO forms the database reads on its own. A format
// holding other elements (month or day names, ...) cannot be judged here: true. For the
// format TDateFormatParser::Iso8601Format, value is what the DB2 date parser made of the
// source text (it refuses, in the dry run as in the real one, what no column could
// take), judged as TIMESTAMP_FORMAT reads it with the format the statement gives.
bool DateTimeTextAccepted(const std::string& value, const std::string& format, TFieldType type);

// The length of a UTF-8 text as a column of type counts it against its declared length:
// a graphic (wide) column in UTF-16 code units, a character or binary column in bytes.
size_t LengthInColumn(const std::string& utf8, TFieldType type);
// Whether a text fits a column of type declared size long (0: no limit known). Blanks
// past the end of a character or graphic column are cut, as DB2 cuts them; any other
// character there is refused.
bool TextFitsColumn(const std::string& utf8, TFieldType type, int size);

// A destination column as the writer binds values to it.
struct TColumnShape {
  std::string Name;
  TFieldType Type = TFieldType::ftUnknown;
  // The scale of a decimal (-1 for a decimal floating point, whose scale is free); the
  // declared length of a text.
  int Size = 0;
  // The digits of a decimal; 0 when not known.
  int Precision = 0;
};

// What goes to a numeric or BOOLEAN column for a source value: Kind Integer (also 0 or
// 1 for a BOOLEAN), Float, Text (a decimal as plain digits with "."), or Null for an
// empty text; or Refusal, the reason the column takes no such value. Kind Unknown: the
// column is of another type, which this leaves to the writer.
struct TColumnValue {
  enum class TKind { Unknown, Null, Integer, Float, Text };
  TKind Kind = TKind::Unknown;
  int64_t Integer = 0;
  double Float = 0;
  std::string Text;
  std::string Refusal;
};

// The one judgement of a value for a numeric or BOOLEAN column, in the dry run as in the
// real one. A text is read as DB2 casts a character string to the column's type:
// surrounding blanks go; an integer column takes an optional sign and digits; a DECIMAL
// also a decimal point (decimalSeparator); DOUBLE and REAL also an exponent ("1e5");
// a BOOLEAN one of t, true, y, yes, on, 1, f, false, n, no, off, 0 in any case. No hex,
// no group separators, nothing else. A number the source held (number true) arrives in
// the program's own form ("." and maybe an exponent): it is taken by its value, and an
// integer is a truth value for a BOOLEAN, zero false. Either way the value must fit:
// the range of SMALLINT, INTEGER, BIGINT, REAL or DOUBLE, a DECIMAL's digits before and
// after the point (trailing zeros of a fraction do not count).
TColumnValue ValueForColumn(const std::string& text, bool number, const TColumnShape& column, char decimalSeparator);

// An integer written as DB2 reads one from text: blanks around an optional sign and
// decimal digits. Hex and anything else make it invalid, as does a value beyond BIGINT.
bool TryDecimalInteger(const std::string& text, int64_t& value);
