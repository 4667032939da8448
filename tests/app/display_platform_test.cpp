// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display_platform.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace varnel {
namespace {

TEST(DisplayPlatform, AWaylandSessionWithXWaylandRunsOnX11UnlessTheUserChose) {
  const struct {
    const char* name;
    std::map<std::string, QString> environment;
    QString plugin;
  } cases[] = {
      {"an X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, ""},
      {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "xcb"},
      {"a Wayland session type only", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb"},
      {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
      {"an empty DISPLAY is none", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}}, ""},
      {"the user's platform",
       {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}},
       ""},
      {"no display at all", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString chosen = preferredPlatformPlugin([&](const char* name) {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? QString() : found->second;
    });
    EXPECT_EQ(chosen, c.plugin);
  }
}

}  // namespace
}  // namespace varnel
