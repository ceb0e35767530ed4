#include "ui/USqlHighlighter.h"

#include <QSet>
#include <QTextDocument>

namespace {

// Block state: inside a /* */ comment that continues on the next line.
constexpr int InComment = 1;

// Built on the first call as a function-local static, which C++ initialises once. Callers look up
// upper-cased words, so every entry must be in upper case.
const QSet<QString>& Keywords() {
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* w :
         {"ADD", "AFTER", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CALL", "CASCADE",
          "CASE", "CHECK", "COLUMN", "COMMENT", "COMMIT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT", "CURSOR",
          "DECLARE", "DEFAULT", "DEFINE", "DELETE", "DESC", "DISTINCT", "DROP", "EACH", "ELSE", "END", "ESCAPE",
          "EXCEPT", "EXISTS", "FETCH", "FIRST", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION", "GENERATED", "GRANT",
          "GROUP", "HAVING", "IDENTITY", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INNER", "INSERT", "INTERSECT",
          "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT", "MERGE", "NEXT", "NOT", "NULL", "NULLS", "OF", "OFFSET",
          "ON", "ONLY", "OR", "ORDER", "OUTER", "OVER", "PARTITION", "PRIMARY", "PROCEDURE", "REFERENCES", "RENAME",
          "REPLACE", "RESTRICT", "RETURN", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROWS", "SCHEMA", "SELECT",
          "SEQUENCE", "SET", "START", "TABLE", "TABLESPACE", "THEN", "TO", "TRIGGER", "TRUNCATE", "UNION", "UNIQUE",
          "UPDATE", "USING", "VALUES", "VIEW", "WHEN", "WHERE", "WITH", "WITHOUT",
          // DB2's type names
          "BIGINT", "BLOB", "BOOLEAN", "CHAR", "CHARACTER", "CLOB", "DATE", "DBCLOB", "DEC", "DECFLOAT", "DECIMAL",
          "DOUBLE", "FLOAT", "GRAPHIC", "INT", "INTEGER", "LONG", "NUMERIC", "REAL", "SMALLINT", "TIME", "TIMESTAMP",
          "VARBINARY", "VARCHAR", "VARGRAPHIC", "XML"})
      set.insert(w);
    return set;
  }();
  return words;
}

// Names that get the function format when they are not also keywords. They match whether or not a
// parenthesis follows.
const QSet<QString>& Functions() {
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* w : {"ABS",
                          "AVG",
                          "CAST",
                          "CEIL",
                          "COALESCE",
                          "CONCAT",
                          "COUNT",
                          "DAYS",
                          "DIGITS",
                          "FLOOR",
                          "HEX",
                          "LCASE",
                          "LENGTH",
                          "LOCATE",
                          "LOWER",
                          "LTRIM",
                          "MAX",
                          "MIN",
                          "MOD",
                          "NULLIF",
                          "POSSTR",
                          "RAND",
                          "ROUND",
                          "RTRIM",
                          "ROW_NUMBER",
                          "SUBSTR",
                          "SUM",
                          "TIMESTAMP_FORMAT",
                          "TO_CHAR",
                          "TO_DATE",
                          "TRANSLATE",
                          "TRIM",
                          "TRUNCATE",
                          "UCASE",
                          "UPPER",
                          "VALUE",
                          "VARCHAR_FORMAT",
                          "YEAR",
                          "MONTH",
                          "DAY",
                          "HOUR",
                          "MINUTE",
                          "SECOND"})
      set.insert(w);
    return set;
  }();
  return words;
}

// Bold is set only when asked, so a format that is not bold keeps the document's weight. Italic is
// always set explicitly, either on or off.
QTextCharFormat Format(const QColor& colour, bool bold = false, bool italic = false) {
  QTextCharFormat format;
  format.setForeground(colour);
  if (bold) format.setFontWeight(QFont::Bold);
  format.setFontItalic(italic);
  return format;
}

// A word must start with a letter or underscore, so a leading digit goes to the number branch
// instead. After the first character, $, # and @ also continue the word, so a name such as A$B or
// T#1 stays one word.
bool IsWordStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#' || c == '@'; }

}  // namespace

// Passing the document to the base class attaches the highlighter to it, and highlightBlock then
// runs for each line. The formats are public fields, read on every highlightBlock call.
TSqlHighlighter::TSqlHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      KeywordFormat(Format(QColor(0, 0, 160), true)),
      FunctionFormat(Format(QColor(128, 0, 128))),
      StringFormat(Format(QColor(163, 21, 21))),
      IdentifierFormat(Format(QColor(0, 110, 110))),
      NumberFormat(Format(QColor(9, 134, 88))),
      CommentFormat(Format(QColor(0, 128, 0), false, true)),
      SubstitutionFormat(Format(QColor(200, 90, 0), true)) {}

void TSqlHighlighter::highlightBlock(const QString& text) {
  const int n = static_cast<int>(text.size());
  int i = 0;
  // The state is reset to 0 first, so a line that no longer ends inside a comment clears it.
  // QSyntaxHighlighter re-highlights the following lines when a block's state changes.
  setCurrentBlockState(0);
  if (previousBlockState() == InComment) {
    int end = static_cast<int>(text.indexOf("*/"));
    if (end < 0) {
      setFormat(0, n, CommentFormat);
      setCurrentBlockState(InComment);
      return;
    }
    setFormat(0, end + 2, CommentFormat);
    i = end + 2;
  }
  while (i < n) {
    QChar c = text[i];
    // -- makes the rest of the line a comment. No state is set, because this kind of comment ends
    // with the line.
    if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      setFormat(i, n - i, CommentFormat);
      return;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      int end = static_cast<int>(text.indexOf("*/", i + 2));
      if (end < 0) {
        setFormat(i, n - i, CommentFormat);
        setCurrentBlockState(InComment);
        return;
      }
      setFormat(i, end + 2 - i, CommentFormat);
      i = end + 2;
      continue;
    }
    // A single quote starts a string and a double quote starts an identifier. The run ends at the
    // next quote of the same kind; with none, it runs to the end of the line. No block state is
    // set, so quoted text never carries over to the next line.
    if (c == '\'' || c == '"') {
      // A doubled quote inside ends one run and opens the next, which colours the same.
      int end = static_cast<int>(text.indexOf(c, i + 1));
      // For 'ab' at column 0, end is 3 and stop is 4, so the format covers both quotes.
      int stop = end < 0 ? n : end + 1;
      setFormat(i, stop - i, c == '\'' ? StringFormat : IdentifierFormat);
      i = stop;
      continue;
    }
    // One or more & followed by name characters are coloured together as a substitution, for
    // example "&&tab" over 5 characters. A bare & or && with no name is left plain, but i has
    // already moved past the ampersands, so the loop still advances.
    if (c == '&') {
      int start = i;
      while (i < n && text[i] == '&') ++i;
      int nameStart = i;
      while (i < n && IsWordChar(text[i])) ++i;
      if (i > nameStart) setFormat(start, i - start, SubstitutionFormat);
      continue;
    }
    // A number is digits and dots, then an optional e or E with an optional sign and more digits,
    // so 1.5e-3 is one run of six characters. Dots are not counted, so 1.2.3 is also one run.
    if (c.isDigit()) {
      int start = i;
      while (i < n && (text[i].isDigit() || text[i] == '.')) ++i;
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < n && text[i].isDigit()) ++i;
      }
      setFormat(start, i - start, NumberFormat);
      continue;
    }
    if (IsWordStart(c)) {
      int start = i;
      while (i < n && IsWordChar(text[i])) ++i;
      // A word in neither set is left with no format.
      QString word = text.mid(start, i - start).toUpper();
      // A word in both sets, such as TRUNCATE or the keyword/type TIMESTAMP, takes the keyword
      // format because Keywords is checked first.
      if (Keywords().contains(word))
        setFormat(start, i - start, KeywordFormat);
      else if (Functions().contains(word))
        setFormat(start, i - start, FunctionFormat);
      continue;
    }
    // Any other character, such as an operator, a space or punctuation, keeps the default format.
    ++i;
  }
}
