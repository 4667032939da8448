// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "infra/varnel_error.h"

namespace varnel {

// File names travel through the program as UTF-8 text. std::filesystem would read a narrow
// string in the ANSI code page on Windows, so the conversions go through char8_t.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// The text of an errno value, the same on every system ("No such file or directory").
std::string errnoText(int error);

// Which files a whole-file read accepts.
enum class FileKind {
  Regular,  // a state or settings file: anything else (a FIFO, a device) would block or never end
  Any,      // a tool's input, which may well be a pipe
};

// A file larger than the reader's limit: it was not read whole.
class FileTooLarge : public VarnelError {
 public:
  using VarnelError::VarnelError;
};

// The whole content of the file. Throws VarnelError naming the file, with the reason
// "cannot open: ..." when it can't be opened or is not of the kind asked for, and
// "cannot read: ..." when reading fails; FileTooLarge when it holds more than maxBytes. A
// regular file is opened without waiting, so that a FIFO in its place can't block.
std::string readWholeFile(const std::string& fileName, FileKind kind = FileKind::Regular,
                          std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// Appends the pieces to the file, creating it when it is missing, in one write where the
// system allows, so that a line of another writer never lands inside them. False when the
// file can't be opened or not everything was written; the file is closed either way.
// Never throws.
bool appendToFile(const std::string& fileName,
                  std::initializer_list<std::string_view> pieces) noexcept;

}  // namespace varnel
