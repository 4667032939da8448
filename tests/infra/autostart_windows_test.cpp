// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "infra/autostart.h"
#include "infra/file_io.h"
#include "infra/varnel_error.h"

namespace varnel {
namespace {

// Checks autostart on Windows, where it is a value named VRN under the current user's Run key. The
// tests call updateAutostartEntry and then look into the registry themselves through runValue and
// runKeyExists, so the stored type and characters are checked, not a reading by the same code. The
// key is shared by the tests, which is why the fixture demands it at the start and restores it at
// the end, even after a test that deletes it.
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct RegistryValue {
  DWORD type = REG_NONE;
  std::wstring data;  // with its terminating zero, as stored
};

// Asks twice: first without a buffer for the size, then for the data. No value comes back if the
// key or the name is missing or either query fails.
std::optional<RegistryValue> runValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryValue value;
  DWORD bytes = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &bytes);
  if (status == ERROR_SUCCESS) {
    // The size is in bytes and counts the stored zero: D:\varnel.exe has 13 characters, so 28
    // bytes give 14 elements.
    value.data.resize(bytes / sizeof(wchar_t));
    status = RegQueryValueExW(key, name, nullptr, &value.type,
                              reinterpret_cast<BYTE*>(value.data.data()), &bytes);
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::optional<RegistryValue>(value) : std::nullopt;
}

bool runKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// The tests run in a wine prefix of their own, so the Run key is theirs to change; each
// leaves it as the prefix had it, without "VRN".
class AutostartOnWindows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runKeyExists()); }
  void TearDown() override {
    HKEY key = nullptr;
    // Opens the key, or creates it again after the test that deleted it; without that the next
    // SetUp would fail.
    RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    // Often there is nothing left to delete; the error for that is ignored.
    RegDeleteValueW(key, L"VRN");
    RegCloseKey(key);
  }
};

TEST_F(AutostartOnWindows, EnablingWritesTheFullPathAsAStringWithoutQuotes) {
  const std::string path = "C:\\Program Files\\Варнел 1.0\\varnel.exe";
  updateAutostartEntry(true, path);
  const std::optional<RegistryValue> value = runValue(L"VRN");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  // The zero is added as a character of its own, since a literal's final zero is not taken into a
  // wstring.
  EXPECT_EQ(value->data, L"C:\\Program Files\\Варнел 1.0\\varnel.exe" + std::wstring(1, L'\0'));

  // Written again, it is replaced, not doubled.
  updateAutostartEntry(true, "D:\\varnel.exe");
  EXPECT_EQ(runValue(L"VRN")->data, std::wstring(L"D:\\varnel.exe") + L'\0');
}

TEST_F(AutostartOnWindows, DisablingRemovesTheValueAndAMissingOneIsNoError) {
  updateAutostartEntry(true, "C:\\varnel\\varnel.exe");
  ASSERT_TRUE(runValue(L"VRN"));
  updateAutostartEntry(false, "C:\\varnel\\varnel.exe");
  EXPECT_FALSE(runValue(L"VRN"));
  EXPECT_NO_THROW(updateAutostartEntry(false, "C:\\varnel\\varnel.exe"));
  EXPECT_TRUE(runKeyExists());
}

TEST_F(AutostartOnWindows, AMissingRunKeyIsNeverCreated) {
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kRunKey), ERROR_SUCCESS);

  EXPECT_NO_THROW(updateAutostartEntry(false, "C:\\varnel\\varnel.exe"));
  EXPECT_FALSE(runKeyExists());
  try {
    updateAutostartEntry(true, "C:\\varnel\\varnel.exe");
    // Unlike FAIL, this does not leave the test, so the last check for the key still runs.
    ADD_FAILURE() << "no error without the Run key";
  } catch (const VarnelError& error) {
    EXPECT_NE(error.subject().find("CurrentVersion\\Run"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(runKeyExists());
}

}  // namespace
}  // namespace varnel
