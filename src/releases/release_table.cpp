// SPDX-License-Identifier: GPL-3.0-or-later
#include "releases/release_table.h"

#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "infra/atomic_file.h"
#include "infra/file_io.h"
#include "infra/varnel_error.h"

namespace varnel {

namespace {

using nlohmann::json;

constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kVersionKey = "version";
constexpr std::string_view kColumnsKey = "columns";
constexpr std::string_view kRowsKey = "rows";
constexpr std::string_view kFormatName = "varnel-release-table";
constexpr int kFormatVersion = 1;
// The object, the rows array, a row, a cell: anything deeper is not a state file, and
// refusing it early keeps a hostile file from building a huge tree.
constexpr int kMaxDepth = 3;
// Far above any real table (the page lists a few hundred products); a larger file is not
// read at all, so that a stray file can't take the memory and the minutes to parse.
constexpr std::size_t kMaxStateFileBytes = 64 * 1024 * 1024;

// Content that is not a state file of this table.
struct UnreadableContent {
  std::string reason;
};

std::vector<ReleaseRow> parseState(const std::string& bytes, std::size_t columns) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    // The JSON library would skip it silently; our files never carry one.
    throw UnreadableContent{"starts with a byte-order mark"};
  }

  std::set<std::string> topKeys;
  const json::parser_callback_t guard = [&topKeys](int depth, json::parse_event_t event,
                                                   json& parsed) {
    if (depth > kMaxDepth) {
      throw UnreadableContent{"nested too deeply"};
    }
    if (event == json::parse_event_t::key && depth == 1 &&
        !topKeys.insert(parsed.get<std::string>()).second) {
      throw UnreadableContent{"the key \"" + parsed.get<std::string>() + "\" occurs twice"};
    }
    return true;
  };

  json document;
  try {
    document = json::parse(bytes, guard);
  } catch (const json::exception& error) {
    throw UnreadableContent{error.what()};
  }

  if (!document.is_object()) {
    throw UnreadableContent{"not a JSON object"};
  }
  if (document.size() != 4) {
    throw UnreadableContent{"expected exactly the keys format, version, columns and rows"};
  }
  const auto format = document.find(kFormatKey);
  if (format == document.end() || !format->is_string() ||
      format->get_ref<const std::string&>() != kFormatName) {
    throw UnreadableContent{"not a release table file"};
  }
  const auto version = document.find(kVersionKey);
  if (version == document.end() || !version->is_number_integer() || *version != kFormatVersion) {
    throw UnreadableContent{"unknown version"};
  }
  const auto columnsValue = document.find(kColumnsKey);
  if (columnsValue == document.end() || !columnsValue->is_number_integer() ||
      *columnsValue != columns) {
    throw UnreadableContent{"the number of columns does not match the table"};
  }
  const auto rowsValue = document.find(kRowsKey);
  if (rowsValue == document.end() || !rowsValue->is_array()) {
    throw UnreadableContent{"no rows array"};
  }

  std::vector<ReleaseRow> rows;
  rows.reserve(rowsValue->size());
  for (std::size_t r = 0; r < rowsValue->size(); ++r) {
    json& stored = (*rowsValue)[r];
    if (!stored.is_array() || stored.size() != columns) {
      throw UnreadableContent{"row " + std::to_string(r) + " does not have " +
                              std::to_string(columns) + " cells"};
    }
    ReleaseRow& row = rows.emplace_back(columns);
    for (std::size_t c = 0; c < columns; ++c) {
      json& cell = stored[c];
      if (cell.is_string()) {
        row.setCell(c, std::move(cell.get_ref<std::string&>()));
      } else if (!cell.is_null()) {
        throw UnreadableContent{"row " + std::to_string(r) + ", cell " + std::to_string(c) +
                                " is neither text nor null"};
      }
    }
  }
  return rows;
}

void appendCell(std::string& out, const Cell& cell) {
  if (!cell) {
    out += "null";
    return;
  }
  // Raw UTF-8 rather than \u escapes keeps Cyrillic readable in the file.
  out += json(*cell).dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace

ReleaseTable::ReleaseTable(TableLayout layout) : layout_(layout) {}

std::size_t ReleaseTable::columnCount() const noexcept { return varnel::columnCount(layout_); }

void ReleaseTable::removeAllRows() {
  // Rows from elsewhere (a reader's) take the place of whatever the file gave.
  stateFile_.reset();
  if (observer_ != nullptr) {
    observer_->beginReset();
  }
  rows_.clear();
  if (observer_ != nullptr) {
    observer_->endReset();
  }
}

std::size_t ReleaseTable::appendRow() {
  const std::size_t index = rows_.size();
  if (observer_ != nullptr) {
    observer_->beginAppendRow(index);
  }
  rows_.emplace_back(columnCount());
  if (observer_ != nullptr) {
    observer_->endAppendRow();
  }
  return index;
}

const Cell& ReleaseTable::getCell(std::size_t row, std::size_t column) const {
  return rows_.at(row).cell(column);
}

void ReleaseTable::setCell(std::size_t row, std::size_t column, std::string text) {
  rows_.at(row).setCell(column, std::move(text));
  if (observer_ != nullptr) {
    observer_->cellChanged(row, column);
  }
}

void ReleaseTable::assignCell(std::size_t row, std::size_t column, const Cell& value) {
  if (value) {
    rows_.at(row).setCell(column, *value);
  } else {
    rows_.at(row).clearCell(column);
  }
  if (observer_ != nullptr) {
    observer_->cellChanged(row, column);
  }
}

void ReleaseTable::removeRow(std::size_t row) {
  if (row >= rows_.size()) {
    throw std::out_of_range("ReleaseTable::removeRow: no row " + std::to_string(row));
  }
  if (observer_ != nullptr) {
    observer_->beginRemoveRow(row);
  }
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  if (observer_ != nullptr) {
    observer_->endRemoveRow();
  }
}

void ReleaseTable::LoadState(const std::string& fileName) {
  // Whatever happens below, the rows no longer stand for the file until it has been read.
  stateFile_.reset();
  std::vector<ReleaseRow> loaded;
  std::string failure;
  try {
    // A file that can't be opened or read throws from here and leaves the table as it was.
    loaded =
        parseState(readWholeFile(fileName, FileKind::Regular, kMaxStateFileBytes), columnCount());
  } catch (const FileTooLarge& error) {
    failure = error.reason();
  } catch (const UnreadableContent& error) {
    failure = error.reason;
  }

  if (observer_ != nullptr) {
    observer_->beginReset();
  }
  rows_ = std::move(loaded);
  if (observer_ != nullptr) {
    observer_->endReset();
  }
  if (!failure.empty()) {
    throw VarnelError(fileName, "not a readable release table: " + failure);
  }
  stateFile_ = fileName;
}

bool ReleaseTable::holdsStateOf(const std::string& fileName) const {
  return stateFile_ == fileName;
}

void ReleaseTable::SaveState(const std::string& fileName) {
  std::string out;
  out += "{\n  \"format\": \"";
  out += kFormatName;
  out += "\",\n  \"version\": ";
  out += std::to_string(kFormatVersion);
  out += ",\n  \"columns\": ";
  out += std::to_string(columnCount());
  out += ",\n  \"rows\": [";
  try {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      out += r == 0 ? "\n    [" : ",\n    [";
      const ReleaseRow& row = rows_[r];
      for (std::size_t c = 0; c < row.columnCount(); ++c) {
        if (c != 0) {
          out += ", ";
        }
        appendCell(out, row.cell(c));
      }
      out += ']';
    }
  } catch (const json::exception& error) {
    // Nothing has been written yet, so the old file stays as it was.
    throw VarnelError(fileName, std::string("a cell is not valid UTF-8: ") + error.what());
  }
  out += rows_.empty() ? "]\n}\n" : "\n  ]\n}\n";
  writeFileAtomically(fileName, out);
  stateFile_ = fileName;
}

}  // namespace varnel
