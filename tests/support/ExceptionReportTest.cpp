/*
 * Tests the exception report's pure helpers. SystemReportFields turns a message and the system
 * info into the fixed fields, and SetChosenFields adds or removes the optional screenshot and log
 * fields on a copy of them. TailOfLog cuts the log by characters. BuildMultipartBody encodes the
 * fields as a form body, reading picture files through the callback it is given and failing when a
 * read fails. ChooseBoundary and ReportReplyDocument cover the boundary text and how the server's
 * reply is shown.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/UExceptionReport.h"

namespace {

// Fixed system info, so every expected field text below is known; the second and third values show
// up together in app_version and the fourth in info.
TReportSystemInfo System() { return {"Debian GNU/Linux 12", "0.1.0", "x86_64", "Linux 6.1"}; }

// Keeps the order of Items, so comparing the result also checks the order the fields were added
// in.
std::vector<std::string> Names(const TReportFields& fields) {
  std::vector<std::string> names;
  for (const auto& f : fields.Items()) names.push_back(f.Name);
  return names;
}

}  // namespace

TEST(ExceptionReportTest, SystemFieldsAndTheChosenOnes) {
  TReportFields fields = SystemReportFields("Table \"X\" is locked", System());
  // The expected names in order; any screenshot or log field is expected after msg.
  const std::vector<std::string> system = {"app_name", "os_version", "app_version", "info", "msg"};
  EXPECT_EQ(Names(fields), system);
  EXPECT_EQ(fields.Get("app_name"), "Ferrovan");
  EXPECT_EQ(fields.Get("app_version"), "0.1.0 (x86_64)");
  EXPECT_EQ(fields.Get("info"), "Exception: Table \"X\" is locked\r\n\r\nSystem Info: Linux 6.1");
  EXPECT_EQ(fields.Get("msg"), "Table \"X\" is locked");

  struct Case {
    bool screenshot;
    std::string file;
    bool log;
    std::vector<std::string> extra;
  };
  // The screenshot field is expected only when its box is ticked and a file name is given; the log
  // field only when its box is ticked.
  const Case cases[] = {
      {false, "/tmp/s.jpg", false, {}},
      {true, "", false, {}},  // ticked, but no picture was taken
      {true, "/tmp/s.jpg", false, {"screenshot"}},
      {false, "/tmp/s.jpg", true, {"log"}},
      {true, "/tmp/s.jpg", true, {"screenshot", "log"}},
  };
  for (const auto& c : cases) {
    // Each case starts from its own copy of the system fields, so no case sees another's choices.
    TReportFields chosen = fields;
    // A box ticked then unticked takes its field away again.
    SetChosenFields(chosen, true, "/tmp/s.jpg", true, "12:00\tStart ferrovan\n");
    // Runs after a call with both boxes ticked, so the result proves that unticking removes a
    // field and does not just skip adding it.
    SetChosenFields(chosen, c.screenshot, c.file, c.log, "12:00\tStart ferrovan\n");
    std::vector<std::string> expected = system;
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Names(chosen), expected);
  }
}

TEST(ExceptionReportTest, LogIsCutToItsLastMebicharacters) {
  // 3 MiB of 'a'; the 'B' marks the first character the tail must keep, so tail.front() checks
  // where the cut falls.
  std::string log(3 * 1024 * 1024, 'a');
  log.replace(log.size() - MaxReportLogChars, 1, "B");
  std::string tail = TailOfLog(log);
  ASSERT_EQ(tail.size(), MaxReportLogChars);
  EXPECT_EQ(tail.front(), 'B');
  EXPECT_EQ(tail, log.substr(log.size() - MaxReportLogChars));
  EXPECT_EQ(TailOfLog("short"), "short");
  EXPECT_EQ(TailOfLog(""), "");

  // Characters, not bytes: a two-byte character is never cut in half.
  std::string wide;
  // MaxReportLogChars + 3 characters of two bytes each; the tail keeps MaxReportLogChars
  // characters, so 2 * MaxReportLogChars bytes, starting on the lead byte 0xC3.
  for (size_t i = 0; i < MaxReportLogChars + 3; ++i) wide += "\xC3\xA9";  // é
  std::string wideTail = TailOfLog(wide);
  EXPECT_EQ(wideTail.size(), 2 * MaxReportLogChars);
  EXPECT_EQ(static_cast<unsigned char>(wideTail[0]), 0xC3);
}

TEST(ExceptionReportTest, MultipartBodyCarriesTextsAndThePicture) {
  TReportFields fields;
  fields.Set("msg", "héllo\r\nworld");
  fields.Set("screenshot", "/data/shot.jpg");
  std::vector<std::string> read;
  auto body = BuildMultipartBody(
      fields,
      [&](const std::string& file) {
        read.push_back(file);
        // The explicit length of 12 keeps the embedded NUL and the bytes after it, proving the
        // picture is copied as binary.
        return std::string("\xFF\xD8jpeg\0bytes", 12);
      },
      "BOUNDARY");
  EXPECT_EQ(body.ContentType, "multipart/form-data; boundary=BOUNDARY");
  // Each text part carries a UTF-8 charset and 8bit encoding, and the file part's filename is the
  // last path segment. Every part ends with CRLF before the next delimiter, and the body ends with
  // the closing delimiter.
  const std::string expected =
      "--BOUNDARY\r\n"
      "Content-Disposition: form-data; name=\"msg\"\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "Content-Transfer-Encoding: 8bit\r\n\r\n"
      "héllo\r\nworld\r\n"
      "--BOUNDARY\r\n"
      "Content-Disposition: form-data; name=\"screenshot\"; filename=\"shot.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      std::string("\xFF\xD8jpeg\0bytes", 12) +
      "\r\n"
      "--BOUNDARY--\r\n";
  EXPECT_EQ(body.Body, expected);
  // The reader is called once, only for the screenshot field's path, not for the text field.
  EXPECT_EQ(read, std::vector<std::string>{"/data/shot.jpg"});

  // A picture that cannot be read stops the report instead of sending an empty part.
  EXPECT_THROW(BuildMultipartBody(
                   fields, [](const std::string&) -> std::string { throw std::runtime_error("gone"); }, "B"),
               std::runtime_error);

  // The boundary never occurs inside a text the user sends.
  TReportFields tricky;
  tricky.Set("log", "----FerrovanReport7 and ----FerrovanReport8");
  // The search starts at 7, and the text holds the boundaries for 7 and 8, so 9 is the first one
  // that does not occur.
  EXPECT_EQ(ChooseBoundary(tricky, 7), "----FerrovanReport9");
}

TEST(ExceptionReportTest, ReplyIsShownAsADocument) {
  // A reply gets "<html>" put in front unless it already starts with lower-case "<html>"; the
  // "<HTML>" and empty rows show that the match is case-sensitive.
  const std::pair<const char*, const char*> cases[] = {
      {"Thank you, report 17 received.", "<html>Thank you, report 17 received."},
      {"<html><body>Known problem</body></html>", "<html><body>Known problem</body></html>"},
      {"<HTML>upper</HTML>", "<html><HTML>upper</HTML>"},
      {"", "<html>"},
  };
  for (const auto& [reply, shown] : cases) EXPECT_EQ(ReportReplyDocument(reply), shown);
}
