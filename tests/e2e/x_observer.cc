/*
 * Keeps one connection to the X server and answers a test's questions about its top-level windows.
 * The constructor subscribes to events of the root window's children; wait() later pulls them from
 * the connection, and record_event() turns each map event into an entry of maps_, which the test's
 * predicate then examines. Nothing is recorded between calls of wait(), so the time in a record is
 * when the event was read. The other queries ask the server directly and leave maps_ alone. Apart
 * from the destructor, they use display_ unchecked, so a test has to see connected() return true
 * first.
 */
#include "e2e/x_observer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>

namespace sk::e2e {

namespace {

// Windows come and go while the observer looks at them; a request about a window that is
// already gone is no failure of the test (Xlib's default would end the process).
int ignore_error(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

XObserver::XObserver(const std::string& display) {
  // Xlib keeps one error handler for the whole process, so this also covers other displays opened
  // in it. It is installed before the connection exists, so that no request runs under the default
  // handler.
  XSetErrorHandler(ignore_error);
  display_ = XOpenDisplay(display.c_str());
  if (!display_) return;
  // The server sends these events from this request on; a window mapped earlier gets no record,
  // though viewable() can still find it.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Xlib buffers requests, so without the flush the subscription could still sit in the client
  // when the application maps its first window.
  XFlush(display_);
}

XObserver::~XObserver() {
  if (display_) XCloseDisplay(display_);
}

// XNextEvent blocks on an empty queue, so the caller checks XPending first. The geometry is asked
// for after the event, and a window destroyed in between leaves no record.
void XObserver::record_event() {
  XEvent event;
  XNextEvent(display_, &event);
  if (event.type != MapNotify) return;
  XWindowAttributes a;
  if (!XGetWindowAttributes(display_, event.xmap.window, &a)) return;
  maps_.push_back(
      {{event.xmap.window, a.x, a.y, a.width, a.height, true}, std::chrono::steady_clock::now()});
}

bool XObserver::wait(const std::function<bool(const std::vector<MapRecord>&)>& done,
                     std::chrono::milliseconds timeout) {
  // Queued events are drained before the predicate runs, and the predicate runs before the
  // deadline is checked, so even a timeout of 0 tests the current state once.
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (XPending(display_) > 0) record_event();
    if (done(maps_)) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    // Sleeps until the server sends something, but at most 100 ms: with 250 ms left it wakes after
    // 100 and asks the predicate again.
    poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
  }
}

std::vector<TopWindow> XObserver::viewable(int width, int height) {
  std::vector<TopWindow> out;
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) {
    return out;
  }
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
    if (a.width == width && a.height == height) {
      out.push_back({children[i], a.x, a.y, a.width, a.height, true});
    }
  }
  if (children) XFree(children);
  return out;
}

bool XObserver::has_frame(unsigned long window) {
  Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, hints, 0, 5, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      !data) {
    return true;  // no hints: the window manager frames it
  }
  auto* fields = reinterpret_cast<unsigned long*>(data);
  // With flags 2 and decorations 0 the window is frameless; with flags 1 the decorations field
  // does not count and the result is true. Xlib returns 32-bit property items as longs, hence the
  // cast above.
  bool framed = count < 3 || !(fields[0] & 2) || fields[2] != 0;  // flags bit 1: decorations
  XFree(data);
  return framed;
}

std::vector<std::string> XObserver::net_wm_state(unsigned long window) {
  std::vector<std::string> out;
  Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) != Success ||
      !data) {
    return out;
  }
  auto* atoms = reinterpret_cast<Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(display_, atoms[i]);
    if (name) out.emplace_back(name);
    XFree(name);
  }
  XFree(data);
  return out;
}

std::optional<std::pair<int, int>> XObserver::min_size(unsigned long window) {
  XSizeHints hints;
  long supplied = 0;
  // The call can succeed with other hints present, so the flag decides whether the minimum fields
  // hold anything.
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) {
    return std::nullopt;
  }
  return std::make_pair(hints.min_width, hints.min_height);
}

std::optional<std::pair<int, int>> XObserver::max_size(unsigned long window) {
  XSizeHints hints;
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMaxSize)) {
    return std::nullopt;
  }
  return std::make_pair(hints.max_width, hints.max_height);
}

bool XObserver::screenshot(const std::filesystem::path& png) {
  Window root = DefaultRootWindow(display_);
  XWindowAttributes a;
  XGetWindowAttributes(display_, root, &a);
  XImage* image = XGetImage(display_, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, a.width, a.height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(image, x, y);
      // Rows are addressed by stride, since a pixbuf may pad them beyond width * 3 bytes. The
      // shifts expect red in bits 16 to 23: 0x336699 gives 0x33, 0x66, 0x99.
      guchar* out = pixels + y * stride + x * 3;
      out[0] = (p >> 16) & 0xff;
      out[1] = (p >> 8) & 0xff;
      out[2] = p & 0xff;
    }
  }
  XDestroyImage(image);
  bool ok = gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return ok;
}

}  // namespace sk::e2e
