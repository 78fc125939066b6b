#!/usr/bin/env python3
"""What other X clients do to the program's window, through libX11 by ctypes
(xdotool 3.2016 has no windowquit).

Usage: x_client.py close WINDOW    sends the close request a window manager
                                   sends (WM_PROTOCOLS, WM_DELETE_WINDOW)
       x_client.py destroy WINDOW  destroys the window, as a client may

WINDOW is the X window id. Exit status 0 once the X server has the request.
"""
import ctypes
import sys

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def close(display, window):
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
        sys.exit("XSendEvent failed")


def destroy(display, window):
    xlib.XDestroyWindow(display, window)


requests = {"close": close, "destroy": destroy}
if len(sys.argv) != 3 or sys.argv[1] not in requests:
    sys.exit("usage: x_client.py close|destroy WINDOW")
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
requests[sys.argv[1]](display, int(sys.argv[2]))
xlib.XSync(display, 0)
xlib.XCloseDisplay(display)
