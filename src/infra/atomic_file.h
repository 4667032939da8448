#pragma once

#include <string>
#include <string_view>

namespace varnel {

// Replaces the file's whole content with the bytes: writes a temporary file beside it,
// flushes and fsyncs it, and renames it over the target. On any failure the target stays
// byte for byte as it was, the temporary file is removed, and VarnelError names the file
// and the reason.
void writeFileAtomically(const std::string& fileName, std::string_view bytes);

}  // namespace varnel
