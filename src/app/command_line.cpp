// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "app/qt_translations.h"

namespace varnel {
namespace {

// The command line's own texts.
constexpr const char* kDescription =
    "Варнел сообщает о новых релизах конфигураций 1С:Предприятие, которые вы отметили.";
constexpr const char* kHelpDescription = "Показать эту справку и выйти.";
constexpr const char* kVersionDescription = "Показать версию программы и выйти.";
constexpr const char* kQtOptionsHeading = "Стандартные параметры Qt:";
constexpr const char* kIgnoredArguments = "неизвестные аргументы пропущены: %1";

// The options that QGuiApplication, QApplication and Qt's X11 platform take from the
// command line; the application removes them as it is created. Two names: the same option.
struct QtOption {
  // Written without dashes, since the reader strips them before it looks a name up.
  const char* name;
  const char* alias;      // or nullptr
  const char* valueName;  // nullptr: the option takes no value
  const char* description;
};
constexpr QtOption kQtOptions[] = {
    {"platform", nullptr, "МОДУЛЬ", "Платформенный модуль Qt: xcb, wayland, offscreen…"},
    {"platformpluginpath", nullptr, "ПАПКА", "Папка платформенных модулей."},
    {"platformtheme", nullptr, "ТЕМА", "Тема платформы."},
    {"plugin", nullptr, "МОДУЛЬ", "Дополнительный модуль (устройства ввода)."},
    {"display", nullptr, "ДИСПЛЕЙ", "X-сервер вместо заданного в DISPLAY."},
    {"qwindowgeometry", "geometry", "ГЕОМЕТРИЯ", "Положение и размер первого окна."},
    {"qwindowtitle", "title", "ЗАГОЛОВОК", "Заголовок первого окна."},
    {"qwindowicon", "icon", "ФАЙЛ", "Значок окон."},
    {"name", nullptr, "ИМЯ", "Имя программы в классе окна X11."},
    {"reverse", nullptr, nullptr, "Расположение справа налево."},
    {"session", nullptr, "ИД", "Восстановить сеанс с этим идентификатором."},
    {"style", nullptr, "СТИЛЬ", "Стиль виджетов Qt."},
    {"stylesheet", nullptr, "ФАЙЛ", "Таблица стилей Qt."},
    {"widgetcount", nullptr, nullptr, "При выходе сообщить, сколько виджетов осталось."},
};

// Matches the whole name or alias, case included, so "geometry" and "qwindowgeometry" give the
// same entry. The pointer leads into the constant table and stays valid; null means that the
// option is not one of Qt's.
const QtOption* findQtOption(const QString& name) {
  for (const QtOption& option : kQtOptions) {
    if (name == QLatin1String(option.name) ||
        (option.alias != nullptr && name == QLatin1String(option.alias))) {
      return &option;
    }
  }
  return nullptr;
}

// The section of the usage that lists Qt's options.
QString qtOptionsHelp() {
  QStringList lines{QString::fromUtf8(kQtOptionsHeading)};
  // The names are built in a first pass because the column width depends on the longest of them.
  // They keep the table's order, so the same index later finds the description.
  QStringList names;
  for (const QtOption& option : kQtOptions) {
    QString name = QStringLiteral("-") + QLatin1String(option.name);
    // The alias goes in front, then the value's name: "-geometry, -qwindowgeometry ГЕОМЕТРИЯ".
    if (option.alias != nullptr)
      name = QStringLiteral("-%1, %2").arg(QLatin1String(option.alias), name);
    if (option.valueName != nullptr)
      name += QStringLiteral(" ") + QString::fromUtf8(option.valueName);
    names.push_back(name);
  }
  qsizetype width = 0;
  for (const QString& name : names) width = std::max(width, name.size());
  for (qsizetype i = 0; i < names.size(); ++i) {
    lines.push_back(
        QStringLiteral("  %1  %2")
            .arg(names[i].leftJustified(width), QString::fromUtf8(kQtOptions[i].description)));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Converts to the locale's encoding for the console, and flushes so that the text is out before
// anything else happens in the program.
void print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

// Must run before the caller creates its own application object, as Qt allows one at a time; the
// one made here is gone on return. Each argument is sorted into help, version, a Qt option or the
// ignored ones, and printing waits until all have been read.
CommandLine handleCommandLine(int argc, char** argv) {
  // A core application only: it needs no display, so --help works on a console.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
  // Comes before the help is built, so that the headings QCommandLineParser adds can be
  // translated.
  installQtTranslations(application);

  // Read as Qt reads its own options: one dash or two, the value as the next argument
  // (or after "=" for the style and the style sheet).
  CommandLine result;
  bool help = false;
  bool version = false;
  QStringList ignored;
  const QStringList arguments = QCoreApplication::arguments();
  // Starts at 1 because the first argument is the program itself.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
      // Only noted here: the loop goes on, so unknown arguments after --help are still reported.
      help = true;
      continue;
    }
    if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
      version = true;
      continue;
    }
    // "--platform" and "-platform" both become "platform". An argument without a dash, or one made
    // of dashes alone ("-", "--"), gives an empty name and ends up among the ignored.
    QString name = argument.startsWith(QLatin1String("--")) ? argument.mid(2)
                   : argument.startsWith(QLatin1Char('-'))  ? argument.mid(1)
                                                            : QString();
    const QtOption* option = name.isEmpty() ? nullptr : findQtOption(name);
    if (option == nullptr) {
      // For "-style=fusion" the sign is at 5 and the part before it is "style", so the argument is
      // left to Qt without a warning. "-platform=xcb" is not accepted in this form and is reported
      // as ignored. Without a sign the index is -1, which fails the test below.
      const qsizetype equals = name.indexOf(QLatin1Char('='));
      const QString before = name.left(equals);
      if (equals > 0 &&
          (before == QLatin1String("style") || before == QLatin1String("stylesheet"))) {
        continue;
      }
      ignored.push_back(argument);
      continue;
    }
    // A flag such as -reverse is complete by itself, so the next argument must not be skipped.
    if (option->valueName == nullptr) continue;
    if (i + 1 == arguments.size()) {
      // Qt leaves an option without its value alone.
      ignored.push_back(argument);
      continue;
    }
    // Stepping over the value keeps it from being read as an option: in "-title -h" the "-h" is
    // the title, and no help is shown.
    const QString& value = arguments[++i];
    // Comparing the typed name is enough, as neither of these two options has an alias. When one
    // is repeated, the last value wins.
    if (name == QLatin1String("platform")) result.platform = value;
    if (name == QLatin1String("display")) result.display = value;
  }

  if (!ignored.isEmpty()) {
    QStringList quoted;
    for (const QString& argument : ignored) quoted.push_back(QStringLiteral("«%1»").arg(argument));
    // Goes to stderr, so the output of --help or --version stays free of it. Each arg() fills a
    // template with a single placeholder, so a "%1" typed by the user is printed as it is.
    print(stderr,
          QStringLiteral("varnel: %1\n")
              .arg(QString::fromUtf8(kIgnoredArguments).arg(quoted.join(QStringLiteral(", ")))));
  }
  // Help wins when both help and the version are asked for.
  if (help) {
    // Used only to lay out the usage text; it never parses the arguments, which the loop above has
    // already read. An option added here would be shown in the help but not recognised.
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QString::fromUtf8(kHelpDescription)));
    parser.addOption(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                        QString::fromUtf8(kVersionDescription)));
    print(stdout, parser.helpText() + QLatin1Char('\n') + qtOptionsHelp());
    result.exitStatus = kExitAfterCommandLine;
  } else if (version) {
    print(stdout, QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion()));
    result.exitStatus = kExitAfterCommandLine;
  }
  return result;
}

}  // namespace varnel
