// What the window needs of X11 beyond SDL, in one place: the display watch
// (display_watch.h), where Xlib's handlers record the loss of the display in
// a flag and return, and whether a window manager runs (window_manager.h).
// Both start from SDL's account of the window's X connection, x11_info.
// Start at watch_display.
#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>

#include "window/display_watch.h"
#include "window/window_manager.h"

namespace {

// What Xlib's handlers record; a handler can reach nothing else.
bool lost = false;
Window watched_window = 0;   // the X window id, for the error handler
XErrorHandler sdl_error_handler = nullptr;

// The connection broke: Xlib calls this, then the exit handler below, which
// returns instead of ending the program; every later Xlib call does nothing.
int on_x_io_error(Display* /*display*/) {
  lost = true;
  return 0;
}
void on_x_io_exit(Display* /*display*/, void* /*data*/) { lost = true; }

// Requests on a window that another client destroyed fail. The window may go
// in the middle of a call of SDL's that makes several requests: SDL moves a
// window by asking for its parent, which fails, and then translating
// coordinates from whatever id the failed request left behind. So once the
// window is known gone, every error is the aftermath of that call. Any other
// error goes to the handler that was there before.
int on_x_error(Display* display, XErrorEvent* error) {
  if (error->resourceid == watched_window && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    lost = true;
  }
  if (lost) return 0;
  return sdl_error_handler != nullptr ? sdl_error_handler(display, error) : 0;
}

// SDL's account of the window's connection; false when it is not on X11.
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void watch_display(SDL_Window* window) {
  SDL_SysWMinfo info{};
  if (!x11_info(window, info)) return;
  watched_window = info.info.x11.window;
  XSetIOErrorHandler(on_x_io_error);
  XSetIOErrorExitHandler(info.info.x11.display, on_x_io_exit, nullptr);
  sdl_error_handler = XSetErrorHandler(on_x_error);
  // The window's DestroyNotify comes to us as an SDL_SYSWMEVENT.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool display_lost() { return lost; }

void take_window_system_message(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  const XEvent& x_event = event.syswm.msg->msg.x11.event;
  if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == watched_window) lost = true;
}

int x11_connection_fd(SDL_Window* window) {
  SDL_SysWMinfo info{};
  return x11_info(window, info) ? ConnectionNumber(info.info.x11.display) : -1;
}

// A window manager that follows the desktop conventions SDL's full screen
// uses (_NET_WM_STATE) says so with the _NET_SUPPORTING_WM_CHECK property of
// the root window. A window not on X11 has its desktop's.
bool window_manager_runs(SDL_Window* window) {
  SDL_SysWMinfo info{};
  if (!x11_info(window, info)) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long bytes_after = 0;
  unsigned char* value = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &bytes_after, &value);
  const bool runs = status == Success && type == XA_WINDOW && count == 1;
  if (value != nullptr) XFree(value);
  return runs;
}
