// FakeSessionTest: a test with one logged-in session on the scripted fake server, and the
// commands the test itself sent on it (the login is left out).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/ftp_server_fake.h"
#include "ftp/connect.h"
#include "secrets/credential_store.h"

namespace sk::test {

class FakeSessionTest : public ::testing::Test {
 protected:
  using Lines = std::vector<std::string>;

  void SetUp() override {
    Site site = fake_.site();
    auto conn = ftp_connect(site, std::string("pw"), *store_);
    ASSERT_TRUE(conn.ok()) << conn.error();
    conn_ = std::move(conn).value();
    skip_ = fake_.transcript().size();
  }
  // What the fake server received after the login.
  Lines Commands() const {
    Lines all = fake_.transcript();
    return Lines(all.begin() + static_cast<long>(skip_), all.end());
  }

  // The folders that the commands after the login listed, in order: the path of "LIST -a
  // <path>", else the folder of the last CWD. A folder listed twice in a row (a listing by path
  // checked after a CWD, or a LIST after a refused "LIST -a") counts once.
  Lines ListedFolders() const {
    Lines folders;
    std::string cwd = "/";
    for (const std::string& line : Commands()) {
      if (line.starts_with("CWD ")) cwd = line.substr(4);
      if (!line.starts_with("LIST")) continue;
      const bool by_path = line.starts_with("LIST -a /");
      const std::string folder = by_path ? line.substr(8) : cwd;
      if (folders.empty() || folders.back() != folder) folders.push_back(folder);
    }
    return folders;
  }

  FakeFtpServer fake_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  PooledConn conn_;
  size_t skip_ = 0;
};

}  // namespace sk::test
