// A window manager on X11 (window_manager.h): one that follows the desktop
// conventions SDL's full screen uses (_NET_WM_STATE) says so with the
// _NET_SUPPORTING_WM_CHECK property of the root window.
#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xatom.h>

#include "window/window_manager.h"

bool window_manager_runs(SDL_Window* window) {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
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
