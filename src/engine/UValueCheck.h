#pragma once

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

// The digits before the decimal point of a plain decimal text ("-0012.50" has 2).
int IntegerDigits(const std::string& decimal);

// The length of a UTF-8 text as a column of type counts it against its declared length:
// a graphic (wide) column in UTF-16 code units, a character or binary column in bytes.
size_t LengthInColumn(const std::string& utf8, TFieldType type);
