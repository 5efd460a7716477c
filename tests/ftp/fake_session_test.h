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

  FakeFtpServer fake_;
  std::shared_ptr<CredentialStore> store_ = make_memory_store();
  PooledConn conn_;
  size_t skip_ = 0;
};

}  // namespace sk::test
