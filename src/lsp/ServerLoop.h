#pragma once

#include <cstddef>

namespace tw::lsp {

/// The largest message body the server reads by default; larger ones are skipped.
inline constexpr std::size_t kDefaultMessageLimit = 64 * 1024 * 1024;

/// Serves one client over two file descriptors until exit or the end of input, logging to
/// standard error. Gives the exit status: 0 after shutdown and exit, 1 otherwise.
int serve(int input, int output, std::size_t messageLimit);

} // namespace tw::lsp
