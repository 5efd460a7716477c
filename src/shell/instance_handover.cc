/*
 * Decides whether a start keeps running or passes its request to the process that already holds
 * the data folder, over a Unix stream socket with one line each way. The later start alternates
 * between claiming the folder and a blocking exchange until one succeeds or its deadline passes.
 * The owner works from GLib sources without blocking: each accepted connection gets a
 * heap-allocated peer with a read watch and a timer, and whichever finishes first removes the
 * other and frees the peer.
 */
#include "shell/instance_handover.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <thread>

#include "core/debug_log.h"
#include "core/file_write.h"
#include "core/os_error.h"
#include "core/unique_fd.h"

namespace sk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kRaiseRequest = "raise";
constexpr const char* kRaiseAnswer = "ok";
constexpr size_t kMaxRequest = 4096;
// How long the running application gives a start that connected to send its request.
constexpr guint kRequestTimeoutMs = 2000;
constexpr auto kRetryPause = std::chrono::milliseconds(100);

// The socket's address. A folder path too long for an address is reached through a
// descriptor of the folder in /proc, which `dir` keeps open.
struct SocketAddress {
  sockaddr_un addr{};
  socklen_t len = 0;
  UniqueFd dir;
};

// The path must leave room for the closing NUL: with a 108-byte sun_path, 107 characters go in
// directly and 108 take the /proc route. The result has to live until connect or bind is done,
// because closing `dir` invalidates its /proc path.
Result<SocketAddress> socket_address(const std::filesystem::path& data_dir) {
  SocketAddress a;
  a.addr.sun_family = AF_UNIX;
  std::string path = (data_dir / kInstanceSocketFileName).string();
  if (path.size() >= sizeof a.addr.sun_path) {
    a.dir = UniqueFd(::open(data_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!a.dir.valid()) return last_os_error();
    path = "/proc/self/fd/" + std::to_string(a.dir.get()) + "/" + kInstanceSocketFileName;
  }
  std::memcpy(a.addr.sun_path, path.c_str(), path.size() + 1);
  a.len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return a;
}

void set_timeouts(int fd, std::chrono::milliseconds timeout) {
  // A zero timeval would mean waiting without limit, so at least 1 ms is set; 1500 ms becomes 1 s
  // and 500000 microseconds. The limits apply to each socket call separately.
  const auto ms = std::max<long>(1, timeout.count());
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
    const int error = errno;
    debug_log([&] { return "instance socket without time-outs: " + os_error_text(error); });
  }
}

// One request to the running application: "raise [<startup id>]\n", answered "ok\n".
Status ask_to_raise(const std::filesystem::path& data_dir, const std::string& startup_id,
                    std::chrono::milliseconds timeout) {
  auto address = socket_address(data_dir);
  if (!address) return std::move(address).take_error();
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return last_os_error();
  set_timeouts(fd.get(), timeout);
  const auto* addr = reinterpret_cast<const sockaddr*>(&address->addr);
  if (retry_eintr([&] { return ::connect(fd.get(), addr, address->len); }) != 0)
    return last_os_error();
  std::string request = kRaiseRequest;
  if (!startup_id.empty()) request += " " + startup_id;
  request += "\n";
  // send may take only part of the request. MSG_NOSIGNAL turns a vanished peer into an error
  // instead of a SIGPIPE that would end this process.
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = retry_eintr([&] {
      return ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    });
    if (n < 0) return last_os_error();
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buf[64];
  // A stream may deliver the answer in pieces, so reading goes on until a newline, 64 bytes or the
  // end of the stream. A close without an answer leaves the string empty and counts as a failure.
  while (answer.find('\n') == std::string::npos && answer.size() < sizeof buf) {
    ssize_t n = retry_eintr([&] { return ::recv(fd.get(), buf, sizeof buf, 0); });
    if (n < 0) return last_os_error();
    if (n == 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  if (answer.substr(0, answer.find('\n')) != kRaiseAnswer)
    return fail("die laufende Anwendung hat die Anfrage nicht angenommen");
  return {};
}

// A start that connected, until its request is in or its time is up.
struct Peer {
  UniqueFd fd;
  std::string got;
  guint watch = 0;
  guint timer = 0;
  const std::function<void(const std::string&)>* raise = nullptr;
};

struct Listener {
  UniqueFd fd;
  std::function<void(const std::string&)> raise;
};

// For "raise abc" the verb is the first 5 characters and the id starts at index 6; a bare "raise"
// gives an empty id. Another verb gets no answer. The callback runs before "ok" is sent, so the
// answer tells the other start that it has returned.
void answer_peer(Peer& peer) {
  const std::string line = peer.got.substr(0, peer.got.find('\n'));
  const std::string verb = line.substr(0, line.find(' '));
  if (verb != kRaiseRequest) return;
  std::string startup_id = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
  (*peer.raise)(startup_id);
  const std::string ok = std::string(kRaiseAnswer) + "\n";
  if (::send(peer.fd.get(), ok.data(), ok.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    const int error = errno;
    debug_log([&] { return "raise request not answered: " + os_error_text(error); });
  }
}

// Returning G_SOURCE_REMOVE drops the timer itself, so only the watch is removed by hand; left in
// place, it would fire with a freed peer.
gboolean on_peer_timeout(gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  g_source_remove(peer->watch);
  delete peer;
  return G_SOURCE_REMOVE;
}

gboolean on_peer_readable(gint fd, GIOCondition, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  char buf[512];
  for (;;) {
    ssize_t n = retry_eintr([&] { return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT); });
    // Nothing more to read for now: the peer keeps its partial line until the next wake-up or the
    // timer.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    if (n <= 0) break;
    peer->got.append(buf, static_cast<size_t>(n));
    if (peer->got.find('\n') != std::string::npos || peer->got.size() > kMaxRequest) {
      answer_peer(*peer);
      break;
    }
  }
  g_source_remove(peer->timer);
  delete peer;
  return G_SOURCE_REMOVE;
}

gboolean on_connection(gint fd, GIOCondition, gpointer data) {
  auto* listener = static_cast<Listener*>(data);
  for (;;) {
    // The listening socket is non-blocking, so one wake-up takes all waiting connections and the
    // loop ends when accept4 yields none.
    int conn = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (conn < 0) break;
    // `raise` points into the listener, which must therefore outlive its peers.
    auto* peer = new Peer{UniqueFd(conn), {}, 0, 0, &listener->raise};
    peer->watch =
        g_unix_fd_add(conn, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_peer_readable, peer);
    peer->timer = g_timeout_add(kRequestTimeoutMs, on_peer_timeout, peer);
  }
  return G_SOURCE_CONTINUE;
}

// The time a startup-notification id carries after "_TIME", or GDK_CURRENT_TIME.
guint32 startup_time(const std::string& startup_id) {
  // "abc_TIME123" gives 123, the 5 skipping "_TIME" itself. Text after the digits, no digits or a
  // value of 0 give GDK_CURRENT_TIME.
  const size_t at = startup_id.rfind("_TIME");
  if (at == std::string::npos) return GDK_CURRENT_TIME;
  char* end = nullptr;
  const unsigned long t = std::strtoul(startup_id.c_str() + at + 5, &end, 10);
  return end && *end == '\0' && t > 0 ? static_cast<guint32>(t) : GDK_CURRENT_TIME;
}

}  // namespace

Result<DataDirClaim> claim_or_hand_over(const std::filesystem::path& data_dir,
                                        const std::string& startup_id,
                                        std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // Claiming again in each round lets this start take the folder itself once the previous owner
    // has let go.
    auto claim = claim_data_dir(data_dir);
    if (!claim || !claim->in_use) return claim;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    auto handed = ask_to_raise(data_dir, startup_id, std::max(left, std::chrono::milliseconds(1)));
    if (handed) return claim;
    // The owner may still be starting (not listening yet) or just ending (the lock is free
    // on the next try).
    if (Clock::now() + kRetryPause >= deadline)
      return fail(data_dir_in_use_text(data_dir) + ", antwortet aber nicht: " + handed.error());
    std::this_thread::sleep_for(kRetryPause);
  }
}

Status listen_for_hand_over(const std::filesystem::path& data_dir,
                            std::function<void(const std::string& startup_id)> raise) {
  auto address = socket_address(data_dir);
  if (!address) return std::move(address).take_error();
  // bind refuses a name that exists, so a socket file left behind is removed first; a missing one
  // is fine.
  const auto path = data_dir / kInstanceSocketFileName;
  // Whoever listened here before has ended: this process owns the folder now.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_os_error();
  auto* listener = new Listener{
      UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)), std::move(raise)};
  const int fd = listener->fd.get();
  const auto* addr = reinterpret_cast<const sockaddr*>(&address->addr);
  // The order matters: the file exists only after bind, and no connection succeeds before listen,
  // so the mode is already set when the first one arrives.
  if (fd < 0 || ::bind(fd, addr, address->len) != 0 ||
      ::chmod(path.c_str(), kPrivateFileMode) != 0 || ::listen(fd, 8) != 0) {
    Error error = last_os_error();
    delete listener;
    return error;
  }
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, on_connection, listener,
                     [](gpointer data) { delete static_cast<Listener*>(data); });
  return {};
}

void raise_for_hand_over(ShellWindows& windows, const std::string& startup_id) {
  GtkWindow* window = windows.window("main");
  if (!window || !gtk_widget_get_visible(GTK_WIDGET(window))) window = windows.window("splash");
  // A hidden window is not shown by a hand-over; with both hidden, the request has no effect.
  if (!window || !gtk_widget_get_visible(GTK_WIDGET(window))) return;
  if (!startup_id.empty()) gtk_window_set_startup_id(window, startup_id.c_str());
  gtk_window_present_with_time(window, startup_time(startup_id));
}

}  // namespace sk
