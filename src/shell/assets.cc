/*
 * Finds a page file in the sorted table and unpacks it, and maps request paths to asset paths and
 * asset paths to media types. The functions keep no state between calls, and the two path
 * functions return views into their argument or into literals, so a caller must keep the argument
 * alive.
 */
#include "shell/assets.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <brotli/decode.h>

namespace sk {

// The binary search relies on entries sorted by path in byte order. It yields the first entry not
// less than `path`, so equality is still checked.
std::optional<std::string> asset_get(const AssetTable& table, std::string_view path) {
  auto it = std::lower_bound(table.entries.begin(), table.entries.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == table.entries.end() || it->path != path) return std::nullopt;

  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  const uint8_t* next_in = table.blob + it->offset;
  size_t avail_in = it->size;
  std::string out;
  std::array<uint8_t, 64 * 1024> chunk;
  for (;;) {
    // Only the output window restarts each round; next_in and avail_in carry on where the decoder
    // stopped. A file of 150,000 bytes comes out as 65,536, 65,536 and 18,928.
    uint8_t* next_out = chunk.data();
    size_t avail_out = chunk.size();
    auto rc = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out,
                                            nullptr);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - avail_out);
    // Input left over after the stream's end means the entry's size does not fit its stream, which
    // counts as a failure.
    if (rc == BROTLI_DECODER_RESULT_SUCCESS)
      return avail_in == 0 ? std::optional(out) : std::nullopt;
    if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or a stream that ends early
  }
}

std::string_view asset_path_for_request(std::string_view request_path) {
  if (request_path.empty() || request_path == "/") return "/index.html";
  return request_path;
}

std::string_view media_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ttf", "font/ttf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  };
  auto slash = path.rfind('/');
  // Cutting at the last slash first keeps dots in directories out: "/v1.2/readme" has no
  // extension, and "/js/app.min.js" gives ".js". The comparison is case-sensitive, so ".PNG" finds
  // no match.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  auto ext = name.substr(dot);
  for (const auto& [suffix, type] : kTypes) {
    if (ext == suffix) return type;
  }
  return "application/octet-stream";
}

}  // namespace sk
