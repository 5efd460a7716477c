// The texts under which FTP failures reach the page, and which failures break a session.
#include "ftp/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace sk {
namespace {

TEST(FtpErrorText, EachKindHasItsText) {
  struct Case {
    FtpError error;
    std::string text;
  } cases[] = {
      // The whole reply, all lines, white space around it removed.
      {unexpected_reply(550, "550-No such folder\r\n550 really\r\n"),
       "Server meldet: 550-No such folder\r\n550 really"},
      // Bytes outside UTF-8 in a reply are read as Windows-1252, not passed on.
      {unexpected_reply(530, "530 Kein Zugang \xff\r\n"),
       "Server meldet: 530 Kein Zugang \xC3\xBF"},
      {connection_error("connection timed out"), "Connection error: connection timed out"},
      {os_connection_error(ECONNREFUSED), "Connection error: Connection refused (os error 111)"},
      {malformed_reply(), "Response contains an invalid syntax"},
      {invalid_address("bad port"), "Invalid address: bad port"},
      {data_connection_open(), "Data connection is already open"},
      {local_error(ENOSPC, "/site/a.bin"),
       "Lokaler Dateifehler: /site/a.bin: No space left on device (os error 28)"},
      {local_error(ENAMETOOLONG), "Lokaler Dateifehler: File name too long (os error 36)"},
      {with_local_path(local_error(EACCES), "/site/b"),
       "Lokaler Dateifehler: /site/b: Permission denied (os error 13)"},
      {with_local_path(local_error(EACCES, "/site/c"), "/site/b"),
       "Lokaler Dateifehler: /site/c: Permission denied (os error 13)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ftp_error_text(c.error), c.text);
}

TEST(FtpErrorText, OnlySoundRefusalsKeepTheSession) {
  EXPECT_FALSE(breaks_connection(unexpected_reply(550, "550 no\r\n")));
  EXPECT_FALSE(breaks_connection(invalid_address("x")));
  EXPECT_FALSE(breaks_connection(local_error(ENOSPC, "/site/a.bin")));  // the disk, not the server
  EXPECT_TRUE(breaks_connection(unexpected_reply(421, "421 bye\r\n")));
  EXPECT_TRUE(breaks_connection(connection_error("x")));
  EXPECT_TRUE(breaks_connection(malformed_reply()));
  EXPECT_TRUE(breaks_connection(data_connection_open()));
}

TEST(FtpErrorText, RefusalsOfMoreConnectionsAre421AndRefusedConnects) {
  EXPECT_TRUE(refuses_more_connections(unexpected_reply(421, "421 too many\r\n")));
  EXPECT_TRUE(refuses_more_connections(os_connection_error(ECONNREFUSED)));
  EXPECT_FALSE(refuses_more_connections(os_connection_error(ECONNRESET)));
  EXPECT_FALSE(refuses_more_connections(unexpected_reply(530, "530 no\r\n")));
}

}  // namespace
}  // namespace sk
