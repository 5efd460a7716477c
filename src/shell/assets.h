// The page's files, built into the executable: a fixed table from asset path to the file's
// brotli-compressed bytes, and the lookup that the asset scheme serves from. Read-only after
// start; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sk {

// One file of the page. `path` is absolute inside the web root ("/index.html"); the bytes
// are blob[offset, offset + size) of the table's blob, one brotli stream.
struct AssetEntry {
  std::string_view path;
  size_t offset = 0;
  size_t size = 0;
};

// The whole table: entries sorted by path (byte order), the blob they point into, and the
// "'sha256-…'" texts of every script file, ascending. The pointed-to data lives for the
// whole process (it is static data of the executable, or a test's fixture).
struct AssetTable {
  std::span<const AssetEntry> entries;
  const unsigned char* blob = nullptr;
  std::span<const std::string_view> script_hashes;
};

// The table the build embedded (defined by the generated assets source).
const AssetTable& embedded_assets();

// The decompressed bytes of the asset at exactly `path`, or none when the table has no such
// entry or its bytes do not decompress. Decompresses afresh on every call.
std::optional<std::string> asset_get(const AssetTable& table, std::string_view path);

// The asset path that a request path of the application scheme names: "/" and "" name
// "/index.html"; every other path names itself.
std::string_view asset_path_for_request(std::string_view request_path);

// The media type that the scheme sends with the file at `path`, chosen by its extension;
// "application/octet-stream" for an extension the page does not use.
std::string_view media_type_for(std::string_view path);

}  // namespace sk
