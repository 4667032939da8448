// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "app/qt_translations.h"

namespace varnel {
namespace {

// The command line's own texts.
constexpr const char* kDescription =
    "Варнел сообщает о новых релизах конфигураций 1С:Предприятие, которые вы отметили.";
constexpr const char* kHelpDescription = "Показать эту справку и выйти.";
constexpr const char* kVersionDescription = "Показать версию программы и выйти.";
constexpr const char* kUnexpectedArgument = "Лишний аргумент: «%1».";

void print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

std::optional<int> handleCommandLine(int argc, char** argv) {
  // A core application only: it needs no display, so --help works on a console.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
  installQtTranslations(application);

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QString::fromUtf8(kHelpDescription));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QString::fromUtf8(kVersionDescription));
  parser.addOption(help);
  parser.addOption(version);

  QString error;
  if (!parser.parse(QCoreApplication::arguments())) {
    error = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    error = QString::fromUtf8(kUnexpectedArgument).arg(parser.positionalArguments().constFirst());
  }
  if (!error.isEmpty()) {
    print(stderr, QStringLiteral("varnel: %1\n\n%2").arg(error, parser.helpText()));
    return kExitBadCommandLine;
  }
  if (parser.isSet(help)) {
    print(stdout, parser.helpText());
    return kExitAfterCommandLine;
  }
  if (parser.isSet(version)) {
    print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion()));
    return kExitAfterCommandLine;
  }
  return std::nullopt;
}

}  // namespace varnel
