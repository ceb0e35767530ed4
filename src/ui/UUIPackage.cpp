/*
 * Binds groups of widgets on a conversion window to typed pointers by object name, and switches
 * them when a conversion starts and ends. Each package's InitByForm looks its widgets up with
 * FindRequired. The composite packages call their children's InitByForm in turn, so a window is
 * fully bound by one call on the top package. BeginConvert and EndConvert flip the enabled state
 * of the run buttons, and TLoadExecuteUIPackage adds its Save SQL button to each step. The helper
 * functions build the message texts for a widget that is missing or has the wrong type.
 */
#include "ui/UUIPackage.h"

#include <cxxabi.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <cstdlib>

#include "ui/UFileNameEdit.h"

// Uses the Itanium ABI demangler and falls back to the raw name when demangling fails. std::free
// on a null result does nothing.
std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  return name;
}

// Names a window for messages by its object name, then by its class name from the meta-object, or
// "nil" when there is no window.
std::string WindowName(const QWidget* form) {
  if (!form) return "nil";
  if (!form->objectName().isEmpty()) return form->objectName().toStdString();
  return form->metaObject()->className();
}

std::string LookupErrorText(const char* name, const QWidget* form) {
  return "Can not find '" + std::string(name) + "' in '" + WindowName(form) + "'";
}

// found must not be null. The message names the widget's actual class next to the type that was
// asked for.
std::string KindErrorText(const char* name, const QWidget* form, const QObject* found, const char* expected) {
  return "Invalid cast: '" + std::string(name) + "' in '" + WindowName(form) + "' is a " +
         found->metaObject()->className() + ", not a " + expected;
}

void TConvertRowsSelectUIPackage::InitByForm(QWidget* form) {
  cbbConvertRows = FindRequired<QComboBox>(form, "cbbConvertRows");
  edtConvertRows = FindRequired<QSpinBox>(form, "edtConvertRows");
  edtSkipRows = FindRequired<QSpinBox>(form, "edtSkipRows");
  lblSkipRows = FindRequired<QLabel>(form, "lblSkipRows");
}

void TConvertMiscUIPackage::InitByForm(QWidget* form) {
  edtErrorsToAllow = FindRequired<QSpinBox>(form, "edtErrorsToAllow");
  edtLogFile = FindRequired<TFileNameEdit>(form, "edtLogFile");
}

void TOutputUIPackage::InitByForm(QWidget* form) {
  pbConvert = FindRequired<QProgressBar>(form, "pbConvert");
  // Every import window and wizard has this bar with no label beside it.
  if (pbConvert->accessibleName().isEmpty()) pbConvert->setAccessibleName("Progress");
  lblMessage = FindRequired<QLabel>(form, "lblMessage");
  lblNotify = FindRequired<QLabel>(form, "lblNotify");
  lblPercent = FindRequired<QLabel>(form, "lblPercent");
  memOutput = FindRequired<QPlainTextEdit>(form, "memOutput");
}

// This package owns the output package, and InitByForm binds it before this package's own widgets.
TConvertExecuteUIPackage::TConvertExecuteUIPackage() : OutputUIPackage(std::make_unique<TOutputUIPackage>()) {}

void TConvertExecuteUIPackage::InitByForm(QWidget* form) {
  OutputUIPackage->InitByForm(form);
  pgcConvert = FindRequired<QTabWidget>(form, "pgcConvert");
  tsConvert = FindRequired<QWidget>(form, "tsConvert");
  btnConvert = FindRequired<QPushButton>(form, "btnConvert");
  btnStop = FindRequired<QPushButton>(form, "btnStop");
}

void TConvertExecuteUIPackage::BeginConvert() {
  // Each pointer is checked, so these calls do nothing for widgets that are not yet bound.
  if (pgcConvert && tsConvert) pgcConvert->setCurrentWidget(tsConvert);
  if (btnConvert) btnConvert->setEnabled(false);
  if (btnStop) btnStop->setEnabled(true);
}

void TConvertExecuteUIPackage::EndConvert() {
  if (btnConvert) btnConvert->setEnabled(true);
  if (btnStop) btnStop->setEnabled(false);
}

// Binds the base widgets first, then the Save SQL button, which is also disabled while a
// conversion runs.
void TLoadExecuteUIPackage::InitByForm(QWidget* form) {
  TConvertExecuteUIPackage::InitByForm(form);
  btnSaveSql = FindRequired<QPushButton>(form, "btnSaveSql");
}

void TLoadExecuteUIPackage::BeginConvert() {
  TConvertExecuteUIPackage::BeginConvert();
  if (btnSaveSql) btnSaveSql->setEnabled(false);
}

void TLoadExecuteUIPackage::EndConvert() {
  TConvertExecuteUIPackage::EndConvert();
  if (btnSaveSql) btnSaveSql->setEnabled(true);
}

TSourceUIPackage::TSourceUIPackage() : ConvertRowsSelectUIPackage(std::make_unique<TConvertRowsSelectUIPackage>()) {}

void TSourceUIPackage::InitByForm(QWidget* form) { ConvertRowsSelectUIPackage->InitByForm(form); }

TConvertUIPackage::TConvertUIPackage() : MiscUIPackage(std::make_unique<TConvertMiscUIPackage>()) {}

// The factory methods run only once: if any child already exists the call returns, so repeated
// calls keep the first children. It must run before InitByForm, which throws for a missing child.
void TConvertUIPackage::CreateChildren() {
  if (SourceUIPackage || DestUIPackage || ConvertExecuteUIPackage) return;
  SourceUIPackage = CreateSourceUIPackage();
  DestUIPackage = CreateDestUIPackage();
  ConvertExecuteUIPackage = CreateConvertExecuteUIPackage();
}

// Children are bound in a fixed order: source, destination, misc, then execute. A missing child
// throws when its turn comes, after the earlier children have been bound.
void TConvertUIPackage::InitByForm(QWidget* form) {
  if (!SourceUIPackage) throw Exception("TConvertUIPackage.InitByForm, SourceUIPackage=nil");
  SourceUIPackage->InitByForm(form);
  if (!DestUIPackage) throw Exception("TConvertUIPackage.InitByForm, DestUIPackage=nil");
  DestUIPackage->InitByForm(form);
  MiscUIPackage->InitByForm(form);
  if (!ConvertExecuteUIPackage) throw Exception("TConvertUIPackage.InitByForm, ConvertExecuteUIPackage=nil");
  ConvertExecuteUIPackage->InitByForm(form);
}

// Forwards to the execute package and does nothing when there is none.
void TConvertUIPackage::BeginConvert() {
  if (ConvertExecuteUIPackage) ConvertExecuteUIPackage->BeginConvert();
}

void TConvertUIPackage::EndConvert() {
  if (ConvertExecuteUIPackage) ConvertExecuteUIPackage->EndConvert();
}
