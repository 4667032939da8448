// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/error_reporter.h"

#include <QMessageBox>
#include <cstdio>
#include <string>

#include "infra/diagnostic_log.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

const char* const kBoxTitle = "Варнел";
const char* const kBoxText = "Непредвиденная ошибка";
const char* const kLogPrefix = "Unexpected error: ";
const char* const kStartFailureText = "Программа не может начать работу";
const char* const kStartFailureLogPrefix = "Can't start: ";

}  // namespace

ErrorReporter::ErrorReporter(QObject* parent) : QObject(parent) {}

ErrorReporter::~ErrorReporter() { delete box_.data(); }

void ErrorReporter::report(const std::exception& error) {
  // Our own errors read "<file or operation>: <reason>", so the line names the file. Any
  // other error is bounded here, so that neither the box nor the log line can grow long.
  const std::string text = boundedErrorText(error.what());
  WriteLog(0, kLogPrefix + text);

  if (waitForUser_) {
    // The window is hidden by now: the box stands on its own.
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kBoxTitle), QString::fromUtf8(kBoxText),
                    QMessageBox::Ok);
    box.setInformativeText(QString::fromUtf8(text));
    box.exec();
    return;
  }
  if (box_ != nullptr) {
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kBoxTitle),
                              QString::fromUtf8(kBoxText), QMessageBox::Ok, owner_);
  box->setInformativeText(QString::fromUtf8(text));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box_ = box;
  box->show();
}

void complain(const std::string& what) { std::fprintf(stderr, "varnel: %s\n", what.c_str()); }

void reportStartFailure(const std::exception& error) {
  WriteLog(0, kStartFailureLogPrefix + std::string(error.what()));
  complain(error.what());
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kBoxTitle),
                  QString::fromUtf8(kStartFailureText), QMessageBox::Ok);
  box.setInformativeText(QString::fromUtf8(error.what()));
  box.exec();
}

}  // namespace varnel
