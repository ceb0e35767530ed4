/*
 * Builds the parts of an exception report: an ordered field list with names matched regardless of
 * case, the system fields, the log tail, and a multipart/form-data body. The fields are set first,
 * through SystemReportFields and then SetChosenFields. ChooseBoundary and BuildMultipartBody then
 * read that same list, so the boundary must be chosen from the final fields. The screenshot field
 * holds a file path whose contents are read only while the body is built.
 */
#include "support/UExceptionReport.h"

#include "base/UPaths.h"
#include "base/UStrings.h"

void TReportFields::Set(const std::string& name, const std::string& value) {
  for (auto it = Fields.begin(); it != Fields.end(); ++it) {
    // A name set again keeps its first position and spelling; only the value changes.
    if (!SameText(it->Name, name)) continue;
    // The loop returns straight after the erase, so the invalidated iterator is never advanced.
    if (value.empty())
      Fields.erase(it);
    else
      it->Value = value;
    return;
  }
  // New names are appended, so fields are sent in the order first set.
  if (!value.empty()) Fields.push_back({name, value});
}

std::string TReportFields::Get(const std::string& name) const {
  for (const auto& f : Fields)
    if (SameText(f.Name, name)) return f.Value;
  return "";
}

bool TReportFields::Has(const std::string& name) const {
  for (const auto& f : Fields)
    if (SameText(f.Name, name)) return true;
  return false;
}

TReportFields SystemReportFields(const std::string& message, const TReportSystemInfo& system) {
  TReportFields fields;
  fields.Set("app_name", "Ferrovan");
  // An empty OsVersion leaves os_version out, because Set drops empty values.
  fields.Set("os_version", system.OsVersion);
  fields.Set("app_version", system.AppVersion + " (" + system.Bitness + ")");
  fields.Set("info", "Exception: " + message + "\r\n" + "\r\n" + "System Info: " + system.VersionInfo);
  fields.Set("msg", message);
  return fields;
}

std::string TailOfLog(const std::string& log) {
  // Walk back over MaxReportLogChars characters: UTF-8 continuation bytes (10xxxxxx)
  // belong to the character before them.
  size_t count = 0;
  size_t pos = log.size();
  // Each step walks back to the lead byte of the character that ends at pos. The walk stops once
  // MaxReportLogChars characters are taken, so the tail always starts on a lead byte. With a limit
  // of 2, "aéb" gives "éb"; a shorter log comes back whole.
  while (pos > 0) {
    size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(log[start]) & 0xC0) == 0x80) --start;
    if (count == MaxReportLogChars) break;
    ++count;
    pos = start;
  }
  return log.substr(pos);
}

void SetChosenFields(TReportFields& fields, bool includeScreenshot, const std::string& screenshotFile, bool includeLog,
                     const std::string& log) {
  // The empty value removes the field, so a ticked box with no screenshot file also drops it.
  fields.Set("screenshot", includeScreenshot ? screenshotFile : "");
  fields.Set("log", includeLog ? TailOfLog(log) : "");
}

namespace {

std::string ImageContentType(const std::string& file) {
  // The tests run in this order and the first match wins, so a name containing both "jpg" and
  // "png" gets image/jpeg.
  if (ContainsText(file, "jpg")) return "image/jpeg";
  if (ContainsText(file, "gif")) return "image/gif";
  if (ContainsText(file, "png")) return "image/png";
  return "application/octet-stream";
}

// A quoted header parameter: no quote or line break may end it early.
std::string HeaderParameter(const std::string& text) {
  std::string out;
  for (char c : text) {
    // These characters are dropped, not escaped: a"b becomes ab.
    if (c == '"' || c == '\r' || c == '\n') continue;
    out += c;
  }
  return out;
}

}  // namespace

TMultipartBody BuildMultipartBody(const TReportFields& fields,
                                  const std::function<std::string(const std::string& file)>& readFile,
                                  const std::string& boundary) {
  TMultipartBody result;
  result.ContentType = "multipart/form-data; boundary=" + boundary;
  std::string& body = result.Body;
  // Each part is a delimiter line, headers, a blank line, the content, then CRLF; the closing
  // delimiter ends in "--".
  for (const auto& f : fields.Items()) {
    body += "--" + boundary + "\r\n";
    std::string name = HeaderParameter(f.Name);
    if (ContainsText(f.Name, "screenshot")) {
      body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
              HeaderParameter(ExtractFileName(f.Value)) + "\"\r\n";
      body += "Content-Type: " + ImageContentType(f.Value) + "\r\n\r\n";
      body += readFile(f.Value);
    } else {
      body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n";
      body += "Content-Type: text/plain; charset=UTF-8\r\n";
      body += "Content-Transfer-Encoding: 8bit\r\n\r\n";
      body += f.Value;
    }
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return result;
}

std::string ChooseBoundary(const TReportFields& fields, unsigned seed) {
  // Counts up from seed until no field value contains the candidate, so a clash only costs another
  // try.
  for (unsigned n = seed;; ++n) {
    std::string boundary = "----FerrovanReport" + std::to_string(n);
    bool clash = false;
    for (const auto& f : fields.Items()) clash = clash || f.Value.find(boundary) != std::string::npos;
    if (!clash) return boundary;
  }
}

std::string ReportReplyDocument(const std::string& reply) {
  // rfind at position 0 is a prefix test, and it is case-sensitive, so "<HTML>" still gets
  // "<html>" in front.
  if (reply.rfind("<html>", 0) == 0) return reply;
  return "<html>" + reply;
}
