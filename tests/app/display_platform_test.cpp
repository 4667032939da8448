// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_platform.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/command_line.h"

namespace varnel {
namespace {

// Each case replaces the environment and the three probes with its own answers, so the result does
// not depend on the display the tests run on. What is checked is the platform chosen and whether a
// failure is reported.
TEST(DisplayPlatform, WaylandWithItsPluginElseX11AndWithNeitherOneLine) {
  using Environment = std::map<std::string, QString>;
  const Environment wayland0 = {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/u"}};
  // Works on a copy, and a name given twice takes the later value: wayland0 with WAYLAND_DISPLAY
  // set to "wayland-5" keeps its XDG_RUNTIME_DIR, so the socket looked for is /run/u/wayland-5.
  const auto with = [](Environment environment, const Environment& more) {
    for (const auto& [name, value] : more) environment[name] = value;
    return environment;
  };
  const struct {
    const char* name;
    Environment environment;
    // Filled by position in the cases: the second value stands for -platform, the third for
    // -display. Reordering the members of CommandLine would change what these cases test.
    CommandLine commandLine;
    // X names and socket paths can share one set because they look different, ":0" against
    // "/run/u/wayland-0". A socket must be listed by its full path, as that is what the probe is
    // asked for.
    std::set<QString> answering;  // X displays and Wayland sockets that answer
    bool plugin;                  // Qt's wayland plugin is installed
    // Qt reads "wayland;xcb" as a list to try in that order. Empty stands both for a failure and
    // for a platform the user has chosen; failureNames tells the two apart.
    QString platform;
    const char* failureNames;  // what the failure line names; nullptr: no failure
  } cases[] = {
      {"an X11 session",
       {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}},
       {},
       {":0"},
       true,
       "xcb",
       nullptr},
      {"Wayland, its plugin and XWayland",
       with(wayland0, {{"DISPLAY", ":0"}}),
       {},
       {":0", "/run/u/wayland-0"},
       true,
       "wayland;xcb",
       nullptr},
      {"Wayland and its plugin alone",
       wayland0,
       {},
       {"/run/u/wayland-0"},
       true,
       "wayland",
       nullptr},
      {"Wayland without the plugin, with XWayland",
       with(wayland0, {{"DISPLAY", ":0"}}),
       {},
       {":0", "/run/u/wayland-0"},
       false,
       "xcb",
       nullptr},
      {"Wayland without the plugin nor XWayland",
       wayland0,
       {},
       {"/run/u/wayland-0"},
       false,
       "",
       "qt6-wayland"},
      {"the session type alone: libwayland's default socket",
       {{"XDG_SESSION_TYPE", "wayland"}, {"XDG_RUNTIME_DIR", "/run/u"}},
       {},
       {"/run/u/wayland-0"},
       true,
       "wayland",
       nullptr},
      {"a socket by its full path",
       {{"WAYLAND_DISPLAY", "/tmp/w"}},
       {},
       {"/tmp/w"},
       true,
       "wayland",
       nullptr},
      {"a stale WAYLAND_DISPLAY and no DISPLAY",
       with(wayland0, {{"WAYLAND_DISPLAY", "wayland-5"}}),
       {},
       {},
       true,
       "",
       "wayland-5"},
      {"a stale WAYLAND_DISPLAY beside an X server",
       with(wayland0, {{"WAYLAND_DISPLAY", "wayland-5"}, {"DISPLAY", ":0"}}),
       {},
       {":0"},
       true,
       "xcb",
       nullptr},
      {"an X server that does not answer", {{"DISPLAY", ":9"}}, {}, {}, true, "", ":9"},
      {"neither answers", with(wayland0, {{"DISPLAY", ":9"}}), {}, {}, true, "", "«:9»"},
      {"nothing set", {}, {}, {}, true, "", "WAYLAND_DISPLAY"},
      {"-display is the user's choice of X11",
       with(wayland0, {{"DISPLAY", ":0"}}),
       {std::nullopt, "", ":1"},
       {":1", "/run/u/wayland-0"},
       true,
       "xcb",
       nullptr},
      // The user's platform is neither replaced nor checked.
      {"QT_QPA_PLATFORM", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, {}, false, "", nullptr},
      {"-platform",
       {{"WAYLAND_DISPLAY", "wayland-5"}},
       {std::nullopt, "offscreen", ""},
       {},
       false,
       "",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayProbes probes;
    // The probes capture the case by reference, which holds because chooseDisplay() is called
    // within the same turn of the loop.
    probes.xServerAnswers = [&](const QString& name) { return c.answering.count(name) > 0; };
    probes.waylandSocketAnswers = [&](const QString& path) { return c.answering.count(path) > 0; };
    probes.waylandPluginInstalled = [&] { return c.plugin; };
    const DisplayChoice choice = chooseDisplay(
        c.commandLine,
        [&](const char* name) {
          const auto found = c.environment.find(name);
          // A variable missing from the case reads as a null QString, so the lookup never falls
          // back to the real environment.
          return found == c.environment.end() ? QString() : found->second;
        },
        probes);
    EXPECT_EQ(choice.platform, c.platform);
    if (c.failureNames == nullptr) {
      EXPECT_TRUE(choice.failure.isEmpty()) << choice.failure.toStdString();
    } else {
      EXPECT_TRUE(choice.failure.contains(QString::fromUtf8(c.failureNames)))
          << choice.failure.toStdString();
      // The message must be a single line without even a newline at its end.
      EXPECT_FALSE(choice.failure.contains(QLatin1Char('\n')));
    }
  }
}

}  // namespace
}  // namespace varnel
