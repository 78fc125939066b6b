// Zoom and pan of the chart, for touch screens, where a finger covers
// several markers of the inner rings: a pinch zooms around its middle, the
// pad's magnifier zooms in around the chart's centre, one finger drags the
// chart while it is zoomed, and the pad's Whole button gives the whole chart
// back. The canvas keeps its size on the page; a CSS transform scales it
// inside the stage, which clips it, and input.js maps taps through the
// transformed box, so a tap still hits the pixel under the finger.
import { canvas } from './view.js';

const maxScale = 8;
const magnifierStep = 2;

// The transform: scale, then the offset of the canvas's top left corner in
// CSS pixels (never into the chart, so that it always fills its box).
const zoom = { scale: 1, x: 0, y: 0 };

export const zoomed = () => zoom.scale > 1;

function apply() {
  const widthPx = canvas.offsetWidth;
  const heightPx = canvas.offsetHeight;
  zoom.x = Math.min(0, Math.max(widthPx - widthPx * zoom.scale, zoom.x));
  zoom.y = Math.min(0, Math.max(heightPx - heightPx * zoom.scale, zoom.y));
  canvas.style.transform = zoomed() ? `translate(${zoom.x}px, ${zoom.y}px) scale(${zoom.scale})` : '';
}

// Scales by `factor` (within 1 to maxScale) so that the page point
// (clientX, clientY) stays where it is.
export function zoomAround(clientX, clientY, factor) {
  const box = canvas.getBoundingClientRect();
  const atX = clientX - (box.left - zoom.x);
  const atY = clientY - (box.top - zoom.y);
  const scale = Math.min(maxScale, Math.max(1, zoom.scale * factor));
  zoom.x = atX - (atX - zoom.x) * scale / zoom.scale;
  zoom.y = atY - (atY - zoom.y) * scale / zoom.scale;
  zoom.scale = scale;
  apply();
}

export function panBy(dxPx, dyPx) {
  zoom.x += dxPx;
  zoom.y += dyPx;
  apply();
}

// The magnifier: one step in, around the middle of the chart's box.
export function magnify() {
  const box = canvas.getBoundingClientRect();
  zoomAround(box.left + box.width / 2, box.top + box.height / 2, magnifierStep);
}

export function showWhole() {
  zoom.scale = 1;
  apply();
}
