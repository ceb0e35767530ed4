#include "ui/UApplication.h"

#include <iostream>
#include <stdexcept>

bool TFerrovanApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Report(e);
  } catch (...) {
    Report(std::runtime_error("An error of an unknown kind was raised."));
  }
  return false;
}

void TFerrovanApplication::Report(const std::exception& e) {
  // The report itself must not raise out of the event loop: that would end the program.
  try {
    if (OnUnhandledError) {
      OnUnhandledError(e);
      return;
    }
  } catch (const std::exception& inner) {
    std::cerr << "ferrovan: " << inner.what() << '\n';
  } catch (...) {
  }
  std::cerr << "ferrovan: " << e.what() << '\n';
}
