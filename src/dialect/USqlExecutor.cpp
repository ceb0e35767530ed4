/*
 * Runs SQL text as one script on a connection and handles the SQL window's substitution syntax.
 * TDefinedValuesParser edits the shared Lines list in place. ParseDefines reads the DEFINE words
 * into Defines, ApplyDefines replaces each &&name found there, and RemoveDefines cuts the DEFINE
 * text out. ApplyMacros puts a value asked through InputQuery in place of each single-& macro.
 * ApplyDefines does nothing while Defines is empty.
 */
#include "dialect/USqlExecutor.h"

#include <cctype>

#include "base/UCommandLine.h"
#include "base/URegex.h"
#include "dac/UDataAccess.h"
#include "dac/USqlLexer.h"

TUniSqlExecutor::TUniSqlExecutor() : Script(std::make_unique<TUniScript>()) {}

TUniSqlExecutor::~TUniSqlExecutor() = default;

void TUniSqlExecutor::SetConnection(TUniConnection* connection) { Script->SetConnection(connection); }

// The result is always true: a failing statement leaves through the exception Script->Execute
// raises.
bool TUniSqlExecutor::Execute(const std::string& sqlText) {
  Script->SQL = sqlText;
  Script->Execute();
  return true;
}

namespace {

// Built once, on first use, and shared by ParseDefines and RemoveDefines; it matches from DEFINE
// to the end of the line.
const TRegex& DefinePattern() {
  static const TRegex define("DEFINE.*");
  return define;
}

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Calls found(position, length, name) for each macro of text, left to right.
template <typename F>
void ForEachMacro(std::string_view text, F found) {
  size_t i = 0;
  while (i < text.size()) {
    // Any other position means quoted text or a comment starts at i; it is skipped whole, so an
    // '&' inside it is no macro.
    size_t next = dac_detail::SkipQuotedOrComment(text, i);
    if (next != i) {
      i = next;
      continue;
    }
    // Neither '&' of "&&name" qualifies: the first is followed by '&', and the second follows one.
    // A name must start with a letter or '_', so "&1" is none.
    if (text[i] == '&' && (i == 0 || text[i - 1] != '&') && i + 1 < text.size() && IsNameStart(text[i + 1])) {
      size_t end = i + 2;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      // Position and length cover the '&' and the name, but the name leaves it out: in "a &tbl b"
      // the position is 2, the length 4 and the name "tbl".
      found(i, end - i, std::string(text.substr(i + 1, end - i - 1)));
      i = end;
      continue;
    }
    ++i;
  }
}

// Words as the command line splits them, up to the first empty one.
std::vector<std::string> DefineWords(const std::string& text) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (true) {
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) <= 32) ++pos;
    if (text.compare(pos, 2, "\"\"") == 0) pos += 2;
    size_t start = pos;
    bool quoted = false;
    while (pos < text.size() && (quoted || static_cast<unsigned char>(text[pos]) > 32)) {
      if (text[pos] == '"') quoted = !quoted;
      ++pos;
    }
    std::string word = UnquoteArgument(std::string_view(text).substr(start, pos - start));
    // The span is empty at the end of the text, which stops the loop; a word that unquotes to
    // empty text stops it too, and later words are not read.
    if (word.empty()) break;
    words.push_back(word);
  }
  return words;
}

}  // namespace

void TDefinedValuesParser::ParseDefines() {
  Defines.Clear();
  for (int i = 0; i < Lines->Count(); ++i) {
    for (const auto& match : DefinePattern().FindAll((*Lines)[i])) {
      // Blanks next to '=' are dropped, so "DEFINE tbl = emp" gives the words DEFINE and tbl=emp.
      // Word 0, DEFINE itself, is skipped, and each later word is added as a name=value entry.
      std::string text = ReplaceAll(ReplaceAll(match.Groups[0], " =", "="), "= ", "=");
      auto words = DefineWords(text);
      for (size_t w = 1; w < words.size(); ++w) Defines.Add(words[w]);
    }
  }
}

void TDefinedValuesParser::ApplyDefines() {
  if (Defines.Empty()) return;
  static const TRegex reference(R"(&&([\d|\w]+))");
  const std::string original = Lines->Text();
  // One pass over the text as written: a value goes in as it stands and is never searched
  // for references again, so a value that refers to itself cannot make the text grow
  // without end.
  std::string text;
  size_t copied = 0;
  for (const auto& match : reference.FindAll(original)) {
    const std::string& name = match.Groups[1];
    // A reference to a name that is not in Defines stays in the text as written; with tbl=emp,
    // "from &&tbl;" becomes "from emp;".
    if (Defines.IndexOfName(name) < 0) continue;
    text.append(original, copied, match.Position - copied);
    text += Defines.Values(name);
    copied = match.Position + match.Groups[0].size();
  }
  // copied stays 0 only when no reference was replaced, and then Lines is left untouched.
  if (copied == 0) return;
  text.append(original, copied);
  if (text != original) Lines->SetText(text);
}

std::string TDefinedValuesParser::AskValue(const std::string& name) {
  if (!InputQuery) return "";
  return InputQuery("Set Value", "Enter value for \"" + name + "\"");
}

void TDefinedValuesParser::RemoveDefines() {
  for (int i = 0; i < Lines->Count(); ++i) {
    const std::string line = (*Lines)[i];
    // Text before DEFINE on the same line is kept.
    if (auto match = DefinePattern().Find(line)) (*Lines)[i] = line.substr(0, match->Position);
  }
}

std::vector<std::string> TDefinedValuesParser::FindMacros(const std::string& text) {
  std::vector<std::string> names;
  ForEachMacro(text, [&](size_t, size_t, const std::string& name) {
    // A name already seen, compared by SameText, is not added again: "&a &A &b" gives a and b.
    for (const auto& known : names)
      if (SameText(known, name)) return;
    names.push_back(name);
  });
  return names;
}

void TDefinedValuesParser::ApplyMacros() {
  const std::string original = Lines->Text();
  std::vector<std::string> names = FindMacros(original);
  if (names.empty()) return;
  TStringList values;
  // Each distinct name is asked once, before any text changes, so an empty answer is put in at
  // every use of that name.
  for (const auto& name : names) values.Add(name + "=" + AskValue(name));
  std::string text;
  size_t copied = 0;
  ForEachMacro(original, [&](size_t position, size_t length, const std::string& name) {
    text.append(original, copied, position - copied);
    text += values.Values(name);
    copied = position + length;
  });
  text.append(original, copied);
  Lines->SetText(text);
}
