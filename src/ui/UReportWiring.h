#pragma once

#include "ui/UExceptionReportForm.h"

class TApp;

// What the error-report window needs, taken from the application object: the report
// address, the system description, the screenshot file and the memory log.
TExceptionReportContext ExceptionReportContext(TApp& app);
