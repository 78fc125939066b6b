// What a user sees, measured alike in the page and its floor: injected into
// a visit before any of its scripts (page.evaluateOnNewDocument), so it must
// stand alone. Used by web_page.mjs and web_visits.mjs.
// What a user sees, measured alike in the page and in every floor, from
// before any script of theirs runs: a frame shows a change made before its
// rendering step begins (requestAnimationFrame), and it has been painted when
// a task posted from that step runs. window.seen.firstPaintedAt is the time
// from the start of the visit to the paint of the first frame with the chart
// drawn (`drawn` names how the page tells: 'page' or 'floor');
// window.seen.keyToPaintMs, for each key, from its event to the paint of the
// next frame.
export function seenOnScreen(drawn) {
  const isDrawn = drawn === 'page' ? () => (window.Module?.page?.timing?.firstFrameAt ?? 0) > 0
    : () => window.paintedAt > 0;
  window.seen = { firstPaintedAt: 0, keyToPaintMs: [] };
  const afterNextPaint = (callback) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => callback(performance.now());
    channel.port2.postMessage(0);
  });
  const watch = () => requestAnimationFrame(() => {
    if (!isDrawn()) {
      watch();
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { window.seen.firstPaintedAt = performance.now(); };
    channel.port2.postMessage(0);
  });
  watch();
  window.addEventListener('keydown', (event) => {
    afterNextPaint((paintedAt) => window.seen.keyToPaintMs.push(paintedAt - event.timeStamp));
  }, true);
}
