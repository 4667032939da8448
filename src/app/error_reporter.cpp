#include "app/error_reporter.h"

#include <QMessageBox>
#include <string>

#include "infra/diagnostic_log.h"

namespace varnel {
namespace {

const char* const kBoxTitle = "Варнел";
const char* const kBoxText = "Непредвиденная ошибка";
const char* const kLogPrefix = "Unexpected error: ";

}  // namespace

ErrorReporter::ErrorReporter(QObject* parent) : QObject(parent) {}

ErrorReporter::~ErrorReporter() { delete box_.data(); }

void ErrorReporter::report(const std::exception& error) {
  // Our own errors read "<file or operation>: <reason>", so the line names the file.
  WriteLog(0, kLogPrefix + std::string(error.what()));

  if (box_ != nullptr) {
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kBoxTitle),
                              QString::fromUtf8(kBoxText), QMessageBox::Ok, owner_);
  box->setInformativeText(QString::fromUtf8(error.what()));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box_ = box;
  box->show();
}

}  // namespace varnel
