/*
 * Turns DB2 parameter references into literal SQL text. GetParamRef gives the reference a field's
 * parameter takes; for date types with a fixed format it is wrapped in TIMESTAMP_FORMAT. FillValue
 * replaces a reference in the statement with the value, checked and written as a literal of the
 * field's type. A number that fails its check raises EConvertError naming the value.
 */
#include "db2/UDB2SqlCreator.h"

#include <cstdint>

#include "base/UExceptions.h"
#include "db2/UDB2DBDictionary.h"
#include "engine/UDateFormatParser.h"
#include "engine/UValueCheck.h"

namespace {

bool IsDateType(const std::string& type) { return type == "time" || type == "date" || type == "timestamp"; }

}  // namespace

std::unique_ptr<TDBHelper> TDB2SqlCreator::CreateHelper() { return std::make_unique<TDB2DBHelper>(); }

std::string TDB2SqlCreator::GetParamRef(int index) {
  const std::string plain = ":" + GetParamName(index);
  // Only time, date and timestamp fields can be wrapped; every other type keeps the bare ":name".
  if (!IsDateType(FieldTypeOf(index))) return plain;
  const std::string format = DateFormats.Values(Fields[index]);
  // A format that fixes no shape must not become TIMESTAMP_FORMAT's argument: the
  // database would reject every value against it.
  if (!TDateFormatParser::IsFixedFormat(format)) return plain;
  const std::string sqlFormat = TDB2DateFormatParser::GetSqlFormat(format);
  if (LowerCase(sqlFormat) == "auto detect") return plain;
  // QuoteValue doubles any quote in the format, so the quote cannot end the literal early.
  return "TIMESTAMP_FORMAT(" + plain + ",'" + Helper()->QuoteValue(sqlFormat) + "')";
}

std::string TDB2SqlCreator::FillValue(const std::string& statement, int index, const std::string& value) {
  const std::string type = FieldTypeOf(index);
  std::string ref = ":" + GetParamName(index);
  std::string v = QuoteLiteralText(NormalizeNull(index, value));
  // A value counts as null when its quoted text is exactly null or is empty; numbers and dates
  // then get the literal null.
  const bool isNull = v == "null" || v.empty();
  std::string literal;
  if (type == "integer" || type == "bigint" || type == "smallint" || type == "bit") {
    int64_t number = 0;
    if (isNull)
      literal = "null";
    else if (TryDecimalInteger(v, number))
      literal = IntToStr(number);
    else
      throw EConvertError("'" + value + "' is not a valid integer value");
  } else if (StartsText("decimal", type) || StartsText("numeric", type) || type == "float" || type == "real" ||
             type == "double") {
    // Written with "." whatever the locale: a "3,5" in the script would be two values.
    if (isNull)
      literal = "null";
    else if (!TryDecimalText(v, DecimalSeparator, literal))
      throw EConvertError("'" + value + "' is not a valid floating point value");
  } else if (IsDateType(type)) {
    if (isNull) {
      literal = "null";
      // A null replaces the whole reference GetParamRef builds, TIMESTAMP_FORMAT call included. A
      // non-null value replaces only ":name", which stays inside that call as its argument.
      ref = GetParamRef(index);
    } else {
      literal = "'" + v + "'";
    }
  } else {
    // Text and other types take null only from the exact text null; an empty value becomes ''.
    literal = v == "null" ? "null" : "'" + v + "'";
  }
  return ReplaceParamRef(statement, ref, literal);
}
