// Without X11 the box's font is not known here: the width is estimated from
// the characters (message_text_width.h).
#include "window/message_text_width.h"

LineWidth box_line_width() { return estimated_width_px; }
