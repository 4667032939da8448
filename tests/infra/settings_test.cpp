// SPDX-License-Identifier: GPL-3.0-or-later
#include "infra/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "infra/varnel_error.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

TEST(Settings, WithoutAFileTheDefaultsApplyAndNothingIsCreated) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  {
    TSettings settings(ini);
    EXPECT_EQ(settings.FileName, ini);
    EXPECT_EQ(settings.Section, "SETTINGS");
    EXPECT_EQ(settings.SkinName, "BlueGauze (internal)");
    EXPECT_TRUE(settings.AutoRun);
    EXPECT_TRUE(settings.StartMinimized);
    EXPECT_TRUE(settings.AutoMode);
    settings.AutoRun = false;
  }
  // Neither loading nor destruction writes: only an explicit Save() does.
  EXPECT_FALSE(fs::exists(ini));

  // A fresh object is needed here: the one above had AutoRun switched off, while the text below
  // expects the defaults.
  TSettings settings(ini);
  settings.Save();
  EXPECT_EQ(readFile(ini),
            "[SETTINGS]\r\nSkinName=BlueGauze (internal)\r\nAutoRun=1\r\nStartMinimized=1\r\n"
            "AutoMode=1\r\n");
}

TEST(Settings, SavedValuesComeBack) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  {
    TSettings settings(ini);
    settings.SkinName = "Офис 2007 (internal)";
    settings.AutoRun = false;
    settings.StartMinimized = true;
    settings.AutoMode = false;
    settings.Save();
  }
  EXPECT_EQ(readFile(ini),
            "[SETTINGS]\r\nSkinName=Офис 2007 (internal)\r\nAutoRun=0\r\nStartMinimized=1\r\n"
            "AutoMode=0\r\n");
  TSettings settings(ini);
  EXPECT_EQ(settings.SkinName, "Офис 2007 (internal)");
  EXPECT_FALSE(settings.AutoRun);
  EXPECT_TRUE(settings.StartMinimized);
  EXPECT_FALSE(settings.AutoMode);
}

// Zero in any accepted notation is false and other numbers are true: "$0" and "0x0" are
// hexadecimal zeros, and surrounding blanks or quotes do not count. Text that is no number, such
// as "false", "no" or nothing, gives true, which is also AutoRun's default.
TEST(Settings, BooleansAreReadAsWholeNumbers) {
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {
      {"0", false},         {"1", true},           {"-1", true},     {"2", true},    {"0x10", true},
      {"$10", true},        {"0x0", false},        {"0X0", false},   {"$0", false},  {" 7", true},
      {"+3", true},         {"-0", false},         {"false", true},  {"no", true},   {"", true},
      {"2147483648", true}, {"-2147483649", true}, {"\"0\"", false}, {" 0 ", false},
  };
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  for (const Case& c : cases) {
    // The neighbours hold 0, so a mix-up between keys shows.
    writeFile(ini, std::string("[SETTINGS]\r\nStartMinimized=0\r\nAutoRun=") + c.text +
                       "\r\nAutoMode=0\r\n");
    TSettings settings(ini);
    EXPECT_EQ(settings.AutoRun, c.value) << '"' << c.text << '"';
    EXPECT_FALSE(settings.StartMinimized);
    EXPECT_FALSE(settings.AutoMode);
  }
}

TEST(Settings, SkinNameRules) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");

  // Section and key names match whatever their ASCII case. An empty value counts as a value, so
  // SkinName becomes "" and not the default skin.
  writeFile(ini, "[settings]\nskinname=\nautomode=0\n");
  {
    TSettings settings(ini);
    EXPECT_EQ(settings.SkinName, "");
    EXPECT_FALSE(settings.AutoMode);
  }

  // The limit counts characters, not bytes: this letter takes two bytes in UTF-8, so 2100 of them
  // are 4200 bytes, and reading keeps 2047 letters or 4094 bytes.
  const std::string longName = repeat("Ж", 2100);
  writeFile(ini, "[SETTINGS]\r\nSkinName=" + longName + "\r\n");
  {
    TSettings settings(ini);
    EXPECT_EQ(settings.SkinName, repeat("Ж", 2047));
    // The whole name is written; only reading cuts it.
    settings.SkinName = longName;
    settings.Save();
  }
  EXPECT_NE(readFile(ini).find("SkinName=" + longName + "\r\n"), std::string::npos);
  EXPECT_EQ(TSettings(ini).SkinName, repeat("Ж", 2047));
}

// Save() edits the file in place. A key that exists gets a new value behind its own spelling and
// spacing, so "autorun = 1" turns into "autorun = 0". Missing keys go after the section's last
// filled line, before the blank line that parts it from [Last], and they take the LF line ends of
// the file. The AutoMode under [Last] belongs to another section and stays 1.
TEST(Settings, SaveKeepsEverythingElseOfTheFile) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  writeFile(ini,
            "; written by hand\n"
            "[Window]\n"
            "Left=10\n"
            "\n"
            "[Settings]\n"
            "autorun = 1\n"
            "Extra=kept\n"
            "\n"
            "[Last]\n"
            "AutoMode=1\n");
  TSettings settings(ini);
  settings.SkinName = "Golden (internal)";
  settings.AutoRun = false;
  settings.StartMinimized = false;
  settings.AutoMode = false;
  settings.Save();
  EXPECT_EQ(readFile(ini),
            "; written by hand\n"
            "[Window]\n"
            "Left=10\n"
            "\n"
            "[Settings]\n"
            "autorun = 0\n"
            "Extra=kept\n"
            "SkinName=Golden (internal)\n"
            "StartMinimized=0\n"
            "AutoMode=0\n"
            "\n"
            "[Last]\n"
            "AutoMode=1\n");
}

TEST(Settings, AMissingSectionIsAppended) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  // The last line has no line end, so Save() must add one first; otherwise the section header
  // would run on from "value".
  writeFile(ini, "[Other]\r\nKey=value");
  TSettings settings(ini);
  settings.Save();
  EXPECT_EQ(readFile(ini),
            "[Other]\r\nKey=value\r\n[SETTINGS]\r\nSkinName=BlueGauze (internal)\r\nAutoRun=1\r\n"
            "StartMinimized=1\r\nAutoMode=1\r\n");
}

TEST(Settings, AFolderThatDoesNotExistIsRefusedWithThePath) {
  TempDir dir;
  const std::string ini = dir.file("gone/varnel.ini");
  // Construction gets through although the folder is missing; the error comes with Save().
  TSettings settings(ini);
  try {
    settings.Save();
    ADD_FAILURE() << "Save did not fail";
  } catch (const VarnelError& error) {
    EXPECT_STREQ(error.what(), ("Unable to write to " + ini).c_str());
  }
}

TEST(Settings, ACrOnlyFileIsReadAndKeepsItsLineEnds) {
  TempDir dir;
  const std::string ini = dir.file("varnel.ini");
  // Were a lone CR not taken as a line end, the whole file would be one line and the defaults
  // would apply. The key added by Save() ends in CR too.
  writeFile(ini, "[SETTINGS]\rAutoRun=0\rStartMinimized=0\rSkinName=Golden (internal)\r");
  TSettings settings(ini);
  EXPECT_FALSE(settings.AutoRun);
  EXPECT_FALSE(settings.StartMinimized);
  EXPECT_EQ(settings.SkinName, "Golden (internal)");
  settings.Save();
  EXPECT_EQ(readFile(ini),
            "[SETTINGS]\rAutoRun=0\rStartMinimized=0\rSkinName=Golden (internal)\rAutoMode=1\r");
}

// An extension is looked for in the last path component alone, so the dot in "app.d" is left as it
// is. Of several extensions just the last is replaced: "varnel.tar.gz" gives "varnel.tar.ini".
TEST(SettingsFileName, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(settingsFileNameFor("/opt/varnel/varnel"), "/opt/varnel/varnel.ini");
  EXPECT_EQ(settingsFileNameFor("/opt/varnel/varnel.exe"), "/opt/varnel/varnel.ini");
  EXPECT_EQ(settingsFileNameFor("/opt/app.d/varnel"), "/opt/app.d/varnel.ini");
  EXPECT_EQ(settingsFileNameFor("/opt/app.d/varnel.bin"), "/opt/app.d/varnel.ini");
  EXPECT_EQ(settingsFileNameFor("/opt/varnel.tar.gz"), "/opt/varnel.tar.ini");
  EXPECT_EQ(settingsFileNameFor("/home/u/Варнел"), "/home/u/Варнел.ini");
}

}  // namespace
}  // namespace varnel
