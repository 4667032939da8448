// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel {

// INI text read and written the way the Windows profile functions treat it:
// - CR LF, LF and a lone CR each end a line;
// - a line "[name]" opens a section; "key=value" lines belong to the section above them;
//   lines starting with ";" and lines without "=" are ignored, as are lines before the
//   first section;
// - section and key names match without regard to ASCII letter case;
// - a value ends at a NUL, then loses the blanks (spaces, tabs) on both sides, then one pair
//   of matching surrounding quotes (" or ');
// - when a key occurs more than once, the first occurrence counts.

// The value of the key, or nullopt when the section or the key is missing.
std::optional<std::string> iniValue(std::string_view content, std::string_view section,
                                    std::string_view key);

// The content with that one key set to the value: an existing key's value is replaced where
// it stands, a missing key is added at the end of its section, a missing section is
// appended at the end. Every other byte stays as it was. New lines end as the file's lines
// already do (as its first line ends: LF, CR or CR LF; CR LF in a file of one line). Line breaks
// inside the value are dropped: they would turn the rest of it into lines of their own.
std::string withIniValue(std::string_view content, std::string_view section, std::string_view key,
                         std::string_view value);

// The whole-number reading of a value: "0x"/"0X" at the front of a text longer than two
// characters stands for "$"; then blanks, an optional sign, and decimal digits or "$" and
// hexadecimal digits, nothing else. nullopt when that does not give a signed 32-bit number.
std::optional<std::int32_t> iniWholeNumber(std::string_view text);

// At most the first `count` characters (UTF-8 code points) of the text.
std::string firstCharacters(std::string text, std::size_t count);

}  // namespace varnel
