// kelm: the update dialog as the program's only window.

#include "app/gui/Kelm.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

namespace {

// Pairs a command-line option with the settings member its value is written to, so one loop can
// copy every text override.
struct TSettingOption {
  QCommandLineOption Option;
  std::string kelm::TKelmSettings::*Field;
};

// The same optional overrides as "kelm-cli update"; without them the program runs with its
// defaults next to its own folder.
kelm::TKelmSettings SettingsFromArguments(const QApplication &app) {
  kelm::TKelmSettings settings = kelm::TKelmSettings::Defaults();
  using S = kelm::TKelmSettings;
  // Each entry gives the option name, its help text and the value name shown in the help.
  const TSettingOption options[] = {
      {{"host", "Database server host.", "host"}, &S::Host},
      {{"port", "Database server port.", "port"}, &S::Port},
      {{"user", "Database user.", "user"}, &S::User},
      {{"reference-db", "Name of the reference database.", "name"}, &S::ReferenceDb},
      {{"target-db", "Name of the target database.", "name"}, &S::TargetDb},
      {{"work-dir", "Folder of the work files.", "dir"}, &S::WorkDir},
      {{"scripts-dir", "Folder to read the scripts from instead of the carried ones.", "dir"}, &S::ScriptsDir},
  };

  const QCommandLineOption lockTimeout("lock-timeout", "Seconds a statement may wait for a lock (0: no limit).",
                                       "seconds");
  const QCommandLineOption online("online", "Apply the change script in phases that let the target's writers go on.");
  QCommandLineParser parser;
  parser.setApplicationDescription("Brings the target database up to the reference version.");
  parser.addHelpOption();
  for (const auto &entry : options)
    parser.addOption(entry.Option);
  parser.addOption(lockTimeout);
  parser.addOption(online);
  // Handles --help itself by printing the help and exiting, and also exits on an unknown option or
  // a missing value.
  parser.process(app);
  settings.OnlineApply = parser.isSet(online);

  // Values are copied as text first; the port is checked only afterwards, so the error message
  // prints the copied value.
  for (const auto &entry : options)
    if (parser.isSet(entry.Option))
      settings.*entry.Field = parser.value(entry.Option).toStdString();
  if (parser.isSet("port")) {
    bool numeric = false;
    const int port = parser.value("port").toInt(&numeric);
    // Port numbers run from 1 to 65535; a value such as abc or 70000 ends the program with exit
    // code 2 before any window appears.
    if (!numeric || port < 1 || port > 65535) {
      std::fprintf(stderr, "kelm: --port needs a port number, not '%s'\n", settings.Port.c_str());
      std::exit(2);
    }
  }
  if (parser.isSet(lockTimeout)) {
    bool numeric = false;
    const int seconds = parser.value(lockTimeout).toInt(&numeric);
    if (!numeric || seconds < 0 || seconds > 86400) {
      std::fprintf(stderr, "kelm: --lock-timeout needs a number from 0 to 86400, not '%s'\n",
                   parser.value(lockTimeout).toStdString().c_str());
      std::exit(2);
    }
    // Without the option, LockTimeout keeps the value Defaults gave it.
    settings.LockTimeout = seconds;
  }
  if (parser.isSet("work-dir")) {
    // Only a folder given on the command line is normalised and searched for psql; the default
    // folder is left as Defaults built it.
    settings.WorkDir = kelm::WithTrailingSlash(settings.WorkDir);
    // The bundled psql is looked for beneath the work folder.
    settings.PsqlPath = settings.FindPsql();
  }
  return settings;
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("kelm");
  kelm::TKelmSettings settings = SettingsFromArguments(app);

  // A missing style only shows an error box; the dialog still opens in the default look.
  kelm::ApplyVisualStyle();
  kelm::TKelmForm form(std::move(settings));
  form.show();
  // Runs the event loop until the dialog, the only window, is closed.
  return app.exec();
}
