/*
 * Looks up brotli-compressed page files in a table and checks the two helpers that turn a request
 * into a file path and a path into a media type. The fixture compresses two texts, joins them with
 * some junk into one blob and describes each piece by path, offset and length. asset_get then has
 * to find the entry by its exact path and decompress that slice, or give nothing.
 */
#include "shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <vector>

namespace sk {
namespace {

std::string compress(const std::string& raw) {
  // Goes in as the room available in out and comes back as the length really written, which the
  // resize below cuts to.
  size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A table of three files; the last one's bytes are no brotli stream.
class AssetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string index = compress("<!doctype html>");
    // 200000 equal bytes shrink to very few, so the unpacked size cannot be guessed from the
    // packed one.
    std::string script = compress(std::string(200000, 'x'));
    blob_ = index + script + "garbage";
    // The entries stand in byte order of their paths, while the blob starts with the index page;
    // only the offsets link the two.
    entries_ = {{"/_app/start.js", index.size(), script.size()},
                {"/broken.css", index.size() + script.size(), 7},
                {"/index.html", 0, index.size()}};
    table_.entries = entries_;
    // A bare pointer into blob_, which must therefore stay unchanged while the table is in use.
    table_.blob = reinterpret_cast<const unsigned char*>(blob_.data());
  }
  std::string blob_;
  std::vector<AssetEntry> entries_;
  AssetTable table_;
};

TEST_F(AssetTableTest, AnswersTheDecompressedFileOfExactlyThatPath) {
  EXPECT_EQ(asset_get(table_, "/index.html"), "<!doctype html>");
  EXPECT_EQ(asset_get(table_, "/_app/start.js"), std::string(200000, 'x'));
  EXPECT_FALSE(asset_get(table_, "/INDEX.html")) << "paths are case-sensitive";
  EXPECT_FALSE(asset_get(table_, "index.html"));
  EXPECT_FALSE(asset_get(table_, "/missing.png"));
}

TEST_F(AssetTableTest, BytesThatDoNotDecompressAreNoFile) {
  // The path is in the table, yet the result is the same as for an unknown path.
  EXPECT_FALSE(asset_get(table_, "/broken.css"));
}

TEST(AssetRequests, RootNamesTheIndexPage) {
  EXPECT_EQ(asset_path_for_request("/"), "/index.html");
  EXPECT_EQ(asset_path_for_request(""), "/index.html");
  EXPECT_EQ(asset_path_for_request("/splash.html"), "/splash.html");
}

TEST(AssetRequests, EveryFileKindOfThePageHasItsMediaType) {
  // A dot in a folder name, as in "/a.dir/noextension", does not count as an extension.
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/_app/immutable/workers/ts.worker.js", "text/javascript; charset=utf-8"},
      {"/x.mjs", "text/javascript; charset=utf-8"},
      {"/_app/immutable/assets/app.css", "text/css; charset=utf-8"},
      {"/_app/version.json", "application/json"},
      {"/favicon.png", "image/png"},
      {"/_app/immutable/assets/codicon.ttf", "font/ttf"},
      {"/a.dir/noextension", "application/octet-stream"},
      {"/strange.xyz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace sk
