// Reading the port out of PASV replies and writing the PORT/EPRT arguments.
#include "ftp/address_text.h"

#include <gtest/gtest.h>

namespace sk {
namespace {

// Checks both directions of FTP's port notation, in which a port is sent as two numbers, high byte
// first: pasv_port reads 195,80 as 195 * 256 + 80 = 50000, and active_command writes 50000 back as
// 195,80. Replies without a complete, valid group give no port.
TEST(PasvPort, TableOfReplies) {
  struct Case {
    const char* reply;
    std::optional<uint16_t> port;
    const char* why;
  } cases[] = {
      {"227 Entering Passive Mode (127,0,0,1,195,80).\r\n", 50000, "usual form"},
      {"227 Entering Passive Mode (10,1,2,3,0,21)\r\n", 21, "host numbers are not used"},
      {"227 =(1,2,3,4,255,255)", 65535, "highest port"},
      {"227 (1,2) then (127,0,0,1,4,1)\r\n", 1025, "first complete group wins"},
      {"227 (127,0,0,1,256,1)\r\n", std::nullopt, "number out of range"},
      {"227 (127,0,0,1,0001,0002)\r\n", 258, "leading zeros"},
      {"227 (127,0,0,1,99999999999999999999,1)\r\n", std::nullopt, "huge number"},
      {"227 (127, 0,0,1,4,1)\r\n", std::nullopt, "blank inside the group"},
      {"227 Entering Passive Mode 127,0,0,1,4,1\r\n", std::nullopt, "no parentheses"},
      {"227 ok\r\n", std::nullopt, "no group at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(pasv_port(c.reply), c.port) << c.why;
}

TEST(ActiveCommand, Ipv4GivesPortWithCommas) {
  auto a = parse_ip_literal("192.168.1.20", 50000);
  ASSERT_TRUE(a);
  EXPECT_EQ(active_command(*a), "PORT 192,168,1,20,195,80");
}

// IPv6 addresses do not fit PORT's four numbers. EPRT names the address family, where 2 means
// IPv6, and gives the port in plain decimal.
TEST(ActiveCommand, Ipv6GivesEprt) {
  auto a = parse_ip_literal("::1", 40001);
  ASSERT_TRUE(a);
  EXPECT_EQ(active_command(*a), "EPRT |2|::1|40001|");
}

}  // namespace
}  // namespace sk
