// The receive buffer of data sockets: asked for before the connection is made (connect) or
// inherited from the listener (accept), only where the system grants all of it, and never on
// a socket that asks for none. Real sockets on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "ftp/socket.h"

namespace sk {
namespace {

int ReceiveBuffer(const Socket& s) {
  int value = 0;
  socklen_t length = sizeof value;
  EXPECT_EQ(::getsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &value, &length), 0);
  return value;
}

long SystemLimit() {
  long value = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> value;
  return value;
}

SocketAddress Loopback() {
  return *parse_ip_literal("127.0.0.1", 0);
}

// A connected pair through listen_tcp and connect_tcp, each asking for `asked` bytes; the
// connecting side, then the accepted side.
std::pair<Socket, Socket> Pair(int asked) {
  auto listener = listen_tcp(Loopback(), asked);
  EXPECT_TRUE(listener.ok());
  auto bound = listener->local_address();
  EXPECT_TRUE(bound.ok());
  auto client = connect_tcp(*bound, std::chrono::milliseconds(5000), nullptr, asked);
  EXPECT_TRUE(client.ok());
  Socket accepted;
  for (int i = 0; i < 500 && !accepted.is_open(); ++i) {  // the listener does not block
    accepted = Socket(::accept4(listener->fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.is_open()) ::usleep(10000);
  }
  EXPECT_TRUE(accepted.is_open());
  return {std::move(client).value(), std::move(accepted)};
}

TEST(DataReceiveBuffer, BothEndsTakeTheFixedBufferWhereTheSystemGrantsItElseKeepTheirOwn) {
  auto [plain_client, plain_accepted] = Pair(0);
  const int own = ReceiveBuffer(plain_client);
  if (own >= kDataReceiveBuffer) GTEST_SKIP() << "this system starts sockets that large";
  EXPECT_EQ(ReceiveBuffer(plain_accepted), own);

  auto [client, accepted] = Pair(kDataReceiveBuffer);
  if (SystemLimit() >= kDataReceiveBuffer) {
    // Linux keeps twice what was asked for, the other half for its own bookkeeping.
    EXPECT_GE(ReceiveBuffer(client), kDataReceiveBuffer);
    EXPECT_GE(ReceiveBuffer(accepted), kDataReceiveBuffer);
  } else {
    EXPECT_EQ(ReceiveBuffer(client), own);
    EXPECT_EQ(ReceiveBuffer(accepted), own);
  }
}

}  // namespace
}  // namespace sk
