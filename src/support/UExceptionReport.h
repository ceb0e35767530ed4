#pragma once

#include <functional>
#include <string>
#include <vector>

// The fields of an exception report, in the order they are sent. Setting a field to
// an empty value removes it.
class TReportFields {
 public:
  struct Field {
    std::string Name;
    std::string Value;
  };
  void Set(const std::string& name, const std::string& value);
  std::string Get(const std::string& name) const;
  bool Has(const std::string& name) const;
  const std::vector<Field>& Items() const { return Fields; }

 private:
  std::vector<Field> Fields;
};

// What the system fields are made of.
struct TReportSystemInfo {
  std::string OsVersion;    // the operating system's description
  std::string AppVersion;   // the program's version
  std::string Bitness;      // "x64" and the like
  std::string VersionInfo;  // the application object's version information
};

// The fields every report carries: app_name, os_version, app_version, info, msg.
TReportFields SystemReportFields(const std::string& message, const TReportSystemInfo& system);

// The most of the memory log a report carries, in characters.
constexpr size_t MaxReportLogChars = 1048576;

// The last MaxReportLogChars characters of a UTF-8 text (never a split character).
std::string TailOfLog(const std::string& log);

// The fields the user chose: "screenshot" (the file) when ticked and a file was taken,
// "log" (its tail) when ticked; each is removed otherwise.
void SetChosenFields(TReportFields& fields, bool includeScreenshot, const std::string& screenshotFile, bool includeLog,
                     const std::string& log);

// A multipart/form-data body.
struct TMultipartBody {
  std::string ContentType;  // the request's Content-Type, with its boundary
  std::string Body;
};

// One part per field in order; a field whose name contains "screenshot" is the file
// it names, read by readFile (image/jpeg, image/gif or image/png by its name), every
// other one a UTF-8 text part. readFile raises when the file cannot be read.
TMultipartBody BuildMultipartBody(const TReportFields& fields,
                                  const std::function<std::string(const std::string& file)>& readFile,
                                  const std::string& boundary);

// A boundary that none of the field texts contains.
std::string ChooseBoundary(const TReportFields& fields, unsigned seed);

// The reply of the report endpoint as an HTML document: "<html>" in front unless it
// begins with it.
std::string ReportReplyDocument(const std::string& reply);
