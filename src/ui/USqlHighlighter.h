#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

// Colours SQL as DB2 reads it: keywords and built-in functions, quoted text and
// identifiers, numbers, comments (a /* */ comment may span lines) and the window's
// substitutions (DEFINE, &&name, &name).
class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TSqlHighlighter(QTextDocument* document);

  // The formats, for tests and for a caller that wants other colours.
  QTextCharFormat KeywordFormat, FunctionFormat, StringFormat, IdentifierFormat, NumberFormat, CommentFormat,
      SubstitutionFormat;

 protected:
  void highlightBlock(const QString& text) override;
};
