// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "infra/autostart.h"
#include "infra/varnel_error.h"
#include "support/fail_fs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Reads an Exec value back the way a desktop reads it: first the key file's string
// escapes, then the quoting of arguments, then the field codes.
std::vector<std::string> decodeExec(const std::string& value) {
  // First pass, over the whole value. A backslash before an argument's reserved character is
  // itself escaped in the file, so a dollar sign stands there as two backslashes and the dollar,
  // leaves this pass as one backslash and the dollar, and becomes the bare dollar in the second. A
  // single backslash in a path takes four in the file.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      unescaped += value[i];
      continue;
    }
    // Steps onto the escaped character before the switch reads it; a value that ends in a
    // backslash has none.
    if (++i == value.size()) {
      throw std::runtime_error("dangling backslash");
    }
    switch (value[i]) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      case '\\':
        unescaped += '\\';
        break;
      // Strict on purpose of the check: an escape outside these five means the writer produced
      // something a key file doesn't define, so the test fails by the exception.
      default:
        throw std::runtime_error("unknown string escape");
    }
  }
  std::vector<std::string> arguments;
  std::size_t i = 0;
  // Second pass: each round takes one argument, and i is left just behind it. Blanks between
  // arguments are skipped, however many there are.
  while (i < unescaped.size()) {
    if (unescaped[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    // A quote counts only at the start of an argument. Inside an unquoted one it is an ordinary
    // character.
    if (unescaped[i] == '"') {
      // The loop has no end condition of its own: it leaves at the closing quote, after stepping
      // over it, or by an exception. Blanks in here belong to the argument, which is how a path
      // with spaces stays in one piece.
      for (++i;; ++i) {
        if (i == unescaped.size()) {
          throw std::runtime_error("unterminated quote");
        }
        const char c = unescaped[i];
        if (c == '"') {
          ++i;
          break;
        }
        if (c == '\\') {
          // at() throws std::out_of_range when the backslash is the last character, so the read
          // can't run past the end.
          const char next = unescaped.at(++i);
          if (next != '"' && next != '`' && next != '$' && next != '\\') {
            throw std::runtime_error("backslash before an unreserved character");
          }
          argument += next;
        } else if (c == '`' || c == '$') {
          throw std::runtime_error("reserved character left unescaped");
        } else {
          argument += c;
        }
      }
    } else {
      while (i < unescaped.size() && unescaped[i] != ' ') {
        argument += unescaped[i++];
      }
    }
    std::string expanded;
    // Third pass, on each argument once its quotes are gone. A doubled percent sign gives one, so
    // 100%% becomes 100%, and %%%% becomes %%. A single one, as in %f, would be replaced by the
    // desktop and so is an error in a path.
    for (std::size_t k = 0; k < argument.size(); ++k) {
      if (argument[k] == '%') {
        if (k + 1 == argument.size() || argument[k + 1] != '%') {
          throw std::runtime_error("field code in a path");
        }
        ++k;
      }
      expanded += argument[k];
    }
    // An empty pair of quotes still counts as an argument, an empty one.
    arguments.push_back(expanded);
  }
  return arguments;
}

// A plain string value of the key file (TryExec): its escapes alone.
std::string decodeString(const std::string& value) {
  // More lenient than decodeExec: an unknown escape yields the character itself, and a backslash
  // at the very end is kept. One pass from left to right keeps pairs together, so two backslashes
  // and an s give a backslash and an s, not a backslash and a blank.
  std::string decoded;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      decoded += value[i];
      continue;
    }
    const char escaped = value[++i];
    decoded += escaped == 's'   ? ' '
               : escaped == 'n' ? '\n'
               : escaped == 't' ? '\t'
               : escaped == 'r' ? '\r'
                                : escaped;
  }
  return decoded;
}

// An executable file, made with its folders.
void makeProgram(const std::string& path) {
  // Existing folders are no error, so several programs can share a parent.
  fs::create_directories(fs::path(path).parent_path());
  test::writeFile(path, "");
  // Replaces the permissions writeFile left with 0700, which includes the right to execute.
  fs::permissions(path, fs::perms::owner_all);
}

// Gives every test a configuration folder of its own through XDG_CONFIG_HOME, so the entry under
// test is config/autostart/VRN.desktop inside a TempDir. The config folder is not created here: a
// test that writes the entry by hand has to see to its parent folders first, while
// updateAutostartEntry makes them itself.
class AutostartTest : public ::testing::Test {
 protected:
  std::string entry() const { return config_.file("config/autostart/VRN.desktop"); }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(test::readFile(entry()));
    // Splits at line feeds alone and reads the file anew on each call, so a test sees the entry as
    // it is after its latest update. A carriage return would stay at the end of its line.
    for (std::string line; std::getline(in, line);) {
      result.push_back(line);
    }
    return result;
  }
  std::string value(const std::string& key) const {
    for (const std::string& line : lines()) {
      // The key must stand at the very start of the line with the equals sign right behind it. So
      // "Exec" does not match the TryExec line, and a line with blanks around the sign is not
      // found. The first match wins.
      if (line.rfind(key + "=", 0) == 0) {
        return line.substr(key.size() + 1);
      }
    }
    throw std::runtime_error("no " + key + " line");
  }
  std::string execValue() const { return value("Exec"); }

  // Must come before configHome_: members are initialised in the order they are declared, and the
  // variable's value is built from this folder.
  TempDir config_;
  test::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.file("config")};
};

TEST_F(AutostartTest, EnablingWritesADesktopEntryAndMakesTheFolder) {
  // Both config and config/autostart have to be made by the call, not just the last one.
  ASSERT_FALSE(fs::exists(config_.file("config")));
  updateAutostartEntry(true, "/opt/varnel/varnel");

  const std::vector<std::string> content = lines();
  // Stops the test here when the entry is too short, since content[0] below would be out of range
  // on an empty one.
  ASSERT_GE(content.size(), 4u);
  EXPECT_EQ(content[0], "[Desktop Entry]");
  EXPECT_NE(std::find(content.begin(), content.end(), "Type=Application"), content.end());
  EXPECT_NE(std::find(content.begin(), content.end(), "Name=Варнел"), content.end());
  EXPECT_NE(std::find(content.begin(), content.end(), "Icon=" VARNEL_APP_ID), content.end());
  // The path is quoted even though nothing in it needs quoting.
  EXPECT_NE(std::find(content.begin(), content.end(), "Exec=\"/opt/varnel/varnel\""),
            content.end());
  // Nothing but the entry itself is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(config_.file("config/autostart")),
                          fs::directory_iterator()),
            1);
}

TEST_F(AutostartTest, NastyPathsComeBackUnchangedFromTheExecLine) {
  const std::vector<std::string> paths = {
      "/home/user/My Programs/varnel",
      "/opt/\"quoted\"/var`nel`",
      "/opt/$HOME/${x}/varnel",
      "/opt/back\\slash\\\\double/varnel",
      "/opt/100%/%f %u %%/varnel",
      "/home/пользователь/Варнел 1.0/varnel",
      "/opt/it's; a=b #not-a-comment/varnel",
      "/opt/tab\there/line\nbreak/cr\rend",
      "/opt/all \"`$\\% at once",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    updateAutostartEntry(true, path);
    const std::string exec = execValue();
    EXPECT_EQ(exec.find('\n'), std::string::npos);
    // The whole path must come back as one argument. A raw line feed in it would end the Exec line
    // early, and decodeExec would then throw for the quote that is never closed.
    EXPECT_EQ(decodeExec(exec), std::vector<std::string>{path});
    // The session skips the entry when this file is gone.
    EXPECT_EQ(decodeString(value("TryExec")), path);
  }
}

TEST_F(AutostartTest, DisablingRemovesTheEntryAndAMissingOneIsNoError) {
  updateAutostartEntry(true, "/opt/varnel/varnel");
  ASSERT_TRUE(fs::exists(entry()));
  updateAutostartEntry(false, "/opt/varnel/varnel");
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_NO_THROW(updateAutostartEntry(false, "/opt/varnel/varnel"));

  // Now the folders are missing as well. Disabling must accept that and must not create them on
  // the way.
  fs::remove_all(config_.file("config"));
  EXPECT_NO_THROW(updateAutostartEntry(false, "/opt/varnel/varnel"));
  EXPECT_FALSE(fs::exists(config_.file("config/autostart")));
}

TEST_F(AutostartTest, FailuresThrowAndNameTheFile) {
  fs::create_directories(config_.file("config"));
  // A plain file takes the folder's name, so neither the folder nor an entry in it can be made.
  test::writeFile(config_.file("config/autostart"), "a file where the folder should be");
  try {
    updateAutostartEntry(true, "/opt/varnel/varnel");
    FAIL() << "no error";
  } catch (const VarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("autostart"), std::string::npos) << error.what();
  }

  // This copy's entry where nothing can be removed.
  fs::remove(config_.file("config/autostart"));
  fs::create_directories(config_.file("config/autostart"));
  test::SmallTmpfs readOnly(config_.file("config/autostart"), 65536);
  if (!readOnly.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << readOnly.failure();
  // The entry has to be written while the file system still takes writes. Once it is read-only,
  // the removal has something to remove and must fail.
  updateAutostartEntry(true, "/opt/varnel/varnel");
  ASSERT_TRUE(readOnly.makeReadOnly()) << readOnly.failure();
  try {
    updateAutostartEntry(false, "/opt/varnel/varnel");
    FAIL() << "no error";
  } catch (const VarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("VRN.desktop"), std::string::npos) << error.what();
  }
}

TEST_F(AutostartTest, DisablingRemovesOnlyAnEntryThatStartsThisVeryCopy) {
  TempDir programs;
  const std::string program = programs.file("varnel");
  makeProgram(program);
  makeProgram(programs.file("another copy/varnel"));
  // A symbolic link, so the two paths differ as text but lead to the same file.
  fs::create_symlink(program, programs.file("another name"));
  // Each case starts from an entry and then disables autostart as `program`. The entry goes if its
  // program is this file, under whatever path, or no longer exists; it stays if it starts a
  // different program that is there, or names none.
  const struct {
    const char* name;
    std::string entry;  // empty: written by this copy
    bool removed;
  } cases[] = {
      {"written by this copy", "", true},
      {"written by another copy",
       "[Desktop Entry]\nExec=\"" + programs.file("another copy/varnel") + "\"\n", false},
      // It would only fail at login.
      {"written by a copy that is gone", "[Desktop Entry]\nExec=\"/elsewhere/varnel\"\n", true},
      {"the same file by another name",
       "[Desktop Entry]\nExec=\"" + programs.file("another name") + "\"\n", true},
      {"unquoted, blanks around the key, an argument",
       "[Desktop Entry]\r\nExec = " + program + " %U\r\n", true},
      {"no Exec line", "[Desktop Entry]\nName=Варнел\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.entry.empty()) {
      // The first case takes this way, and its call also makes the autostart folder that the later
      // cases write into.
      updateAutostartEntry(true, program);
    } else {
      test::writeFile(entry(), c.entry);
    }
    updateAutostartEntry(false, program);
    EXPECT_EQ(!fs::exists(entry()), c.removed);
  }
  // The nasty paths read back from the entry this copy wrote.
  for (const std::string& path :
       {programs.file("all \"`$\\% at once/var nel"), programs.file("tab\there/line\nbreak")}) {
    SCOPED_TRACE(path);
    // The program must really exist. Otherwise its entry would count as one of a copy that is
    // gone, and the call for the other program just below would remove it.
    makeProgram(path);
    updateAutostartEntry(true, path);
    updateAutostartEntry(false, program);
    EXPECT_TRUE(fs::exists(entry()));
    // Removed only if the path read back from the entry, escapes undone, is this very one.
    updateAutostartEntry(false, path);
    EXPECT_FALSE(fs::exists(entry()));
  }
}

TEST_F(AutostartTest, AtStartAnEntryForAProgramThatIsGoneIsHealed) {
  TempDir programs;
  const std::string program = programs.file("new/varnel");
  const std::string other = programs.file("other/varnel");
  makeProgram(program);
  makeProgram(other);
  // Never created, so an entry for it points to a program that is gone.
  const std::string gone = programs.file("old/varnel");
  // Builds an entry without a TryExec line. The path goes in unescaped, which is enough for the
  // plain names used here.
  const auto entryFor = [](const std::string& path) {
    return "[Desktop Entry]\nType=Application\nName=Варнел\nExec=\"" + path + "\"\n";
  };
  fs::create_directories(config_.file("config/autostart"));
  // Ours: the entry now starts `program`. Unchanged: the same text as before, or still no entry.
  // Removed: the file is gone.
  enum Outcome { Ours, Unchanged, Removed };
  const struct {
    const char* name;
    std::string entry;  // empty: none
    // No value stands for settings that could not be read. A stale entry is then repaired as if
    // autostart were on, since removal needs a clear false.
    std::optional<bool> autoRun;
    Outcome outcome;
  } cases[] = {
      {"moved: the old path is gone", entryFor(gone), true, Ours},
      {"moved, and the settings can't be read", entryFor(gone), std::nullopt, Ours},
      {"gone, and no start at login wanted", entryFor(gone), false, Removed},
      {"another copy that is there", entryFor(other), true, Unchanged},
      {"... also without a start at login", entryFor(other), false, Unchanged},
      {"this program's own, from before TryExec", entryFor(program), true, Ours},
      {"this program's own, to be removed at exit", entryFor(program), false, Unchanged},
      {"no Exec line", "[Desktop Entry]\nName=Варнел\n", true, Unchanged},
      {"no entry", "", true, Unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, which matters for the one that starts without an entry;
    // removing a missing file is no error.
    fs::remove(entry());
    if (!c.entry.empty()) test::writeFile(entry(), c.entry);
    healAutostartEntry(c.autoRun, program);
    switch (c.outcome) {
      case Ours:
        EXPECT_EQ(decodeExec(execValue()), std::vector<std::string>{program});
        // The entries written by entryFor have no such line, so value() would throw here unless
        // the entry was really rewritten.
        EXPECT_EQ(decodeString(value("TryExec")), program);
        break;
      case Unchanged:
        // A missing file is compared as empty text, which matches the case that starts with no
        // entry.
        EXPECT_EQ(fs::exists(entry()) ? test::readFile(entry()) : std::string(), c.entry);
        break;
      case Removed:
        EXPECT_FALSE(fs::exists(entry()));
        break;
    }
  }
  // An entry that is up to date is not written again.
  updateAutostartEntry(true, program);
  const auto written = fs::last_write_time(entry());
  // Sets the time an hour back, so that a rewrite would show clearly even where file times are
  // coarse or both writes fall into the same moment.
  fs::last_write_time(entry(), written - std::chrono::hours(1));
  healAutostartEntry(true, program);
  EXPECT_EQ(fs::last_write_time(entry()), written - std::chrono::hours(1));
}

}  // namespace
}  // namespace varnel
