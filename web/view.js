// The canvas view: the program's screen on the canvas, coloured in the
// palette chosen on the page, at the largest whole zoom that fits ("sharp")
// or filling the space ("fit"), and full screen.
import {
  colourRect, memoryBytes, memoryWords, release, reserve,
} from './bridge.js';
import { showMessage } from './messages.js';
import { storage } from './storage.js';

const screenWidthPx = 640;
const screenHeightPx = 480;
const sizeStorageKey = 'morvilka.size';

export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const stage = document.getElementById('stage');
const sizeChoice = document.getElementById('size');

// The size of the chart on the page: "sharp" is the largest whole zoom, in
// device pixels, at which the screen fits; "fit" fills the room, smoothed.
// Until the user chooses, the page takes "fit" when the whole zoom would
// leave more than a quarter of the room empty.
const sizes = {
  chosen: null,                        // 'sharp', 'fit', or null for the default

  // The room for the chart in CSS pixels: the stage less its padding.
  room() {
    const style = getComputedStyle(stage);
    return {
      widthPx: stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
      heightPx: stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
    };
  },

  // The sharp size, or null when not even zoom 1 fits.
  sharp({ widthPx, heightPx }) {
    const ratio = window.devicePixelRatio || 1;
    const zoom = Math.floor(Math.min(widthPx * ratio / screenWidthPx, heightPx * ratio / screenHeightPx));
    return zoom >= 1 ? { widthPx: screenWidthPx * zoom / ratio, heightPx: screenHeightPx * zoom / ratio } : null;
  },

  fit({ widthPx, heightPx }) {
    const scale = Math.max(0, Math.min(widthPx / screenWidthPx, heightPx / screenHeightPx));
    return { widthPx: Math.floor(screenWidthPx * scale), heightPx: Math.floor(screenHeightPx * scale) };
  },

  choose(name) {
    this.chosen = name;
    storage.set(sizeStorageKey, name);
    fitCanvas();
  },
};

function fitCanvas() {
  const room = sizes.room();
  const sharp = sizes.sharp(room);
  const emptyShare = sharp ? 1 - sharp.widthPx * sharp.heightPx / (room.widthPx * room.heightPx) : 1;
  const mode = sizes.chosen ?? (emptyShare > 1 / 4 ? 'fit' : 'sharp');
  const size = mode === 'sharp' && sharp ? sharp : sizes.fit(room);
  sizeChoice.value = mode;
  // Below zoom 1 nearest pixels would drop rows and columns of the chart.
  canvas.classList.toggle('smooth', mode === 'fit' || !sharp);
  canvas.style.width = `${size.widthPx}px`;
  canvas.style.height = `${size.heightPx}px`;
}

// What the canvas is drawn from: the palette's colour number -> RGBA word,
// and screen, where the canvas's pixels are in the program's memory
// (holdScreen).
const shown = { palette: null, screen: null };

// The program's memory the canvas is drawn from, for a screen of the given
// size: the shown colour numbers, the palette's 16 RGBA words and the RGBA
// pixels of the whole screen.
function holdScreen(widthPx, heightPx) {
  if (shown.screen) release(shown.screen.shownAt);
  const pixelCount = widthPx * heightPx;
  const shownAt = reserve(pixelCount + 4 * 16 + 4 * pixelCount);
  const paletteAt = shownAt + pixelCount + (4 - pixelCount % 4) % 4;
  const rgbaAt = paletteAt + 4 * 16;
  const image = new ImageData(new Uint8ClampedArray(memoryBytes().buffer, rgbaAt, 4 * pixelCount), widthPx, heightPx);
  shown.screen = { shownAt, paletteAt, rgbaAt, image };
  if (shown.palette) memoryWords().set(shown.palette, paletteAt / 4);
}

// The shown colour numbers onto the canvas, for the rectangle given by its
// edges, coloured by the program in its memory: the screen's RGBA pixels
// are one ImageData, of which only the rectangle goes to the canvas.
function draw(leftPx, topPx, rightPx, bottomPx) {
  const w = rightPx - leftPx + 1;
  const h = bottomPx - topPx + 1;
  if (w <= 0 || h <= 0) return;
  const { shownAt, paletteAt, rgbaAt, image } = shown.screen;
  colourRect(shownAt, canvas.width, leftPx, topPx, w, h, paletteAt, rgbaAt);
  context.putImageData(image, 0, 0, leftPx, topPx, w, h);
}

// A changed rectangle of the program's screen (`pixels` in `heap`) onto the canvas.
export function present(heap, pixels, widthPx, heightPx, leftPx, topPx, rightPx, bottomPx) {
  if (!shown.screen || canvas.width !== widthPx || canvas.height !== heightPx) {
    canvas.width = widthPx;
    canvas.height = heightPx;
    holdScreen(widthPx, heightPx);
  }
  const { shownAt } = shown.screen;
  for (let y = topPx; y <= bottomPx; ++y) {
    const row = y * widthPx;
    heap.copyWithin(shownAt + row + leftPx, pixels + row + leftPx, pixels + row + rightPx + 1);
  }
  draw(leftPx, topPx, rightPx, bottomPx);
}

// Shows the screen in the palette `words` from now on, the canvas at once
// once it shows a frame (the first frame paints it all anyway).
export function showInPalette(words) {
  shown.palette = words;
  if (!shown.screen) return;
  memoryWords().set(words, shown.screen.paletteAt / 4);
  draw(0, 0, canvas.width - 1, canvas.height - 1);
}

// In full screen a browser takes Esc to leave it. Where it lets a page keep
// Esc (the keyboard lock), Esc still saves and a long press leaves; where
// not, the page says, once full screen is over, that Esc did not save.
const fullscreen = { leavingOnRequest: false, escapeKept: false };
export function toggleFullscreen() {
  if (document.fullscreenElement) {
    fullscreen.leavingOnRequest = true;
    document.exitFullscreen();
  } else {
    document.documentElement.requestFullscreen().then(() => {
      navigator.keyboard?.lock?.(['Escape']).then(() => { fullscreen.escapeKept = true; }, () => {});
    }, (error) => showMessage(`No full screen: ${error.message}`));
  }
}

function fullscreenChanged() {
  const isShown = document.fullscreenElement !== null;
  document.body.classList.toggle('fullscreen', isShown);
  if (isShown) return;
  if (!fullscreen.leavingOnRequest && !fullscreen.escapeKept) {
    showMessage('Full screen is over: in this browser Esc leaves full screen and does not save. ' +
      'Press Esc again to save.');
  }
  fullscreen.leavingOnRequest = false;
  fullscreen.escapeKept = false;
}

// The size the user chose on an earlier visit, and from now on the chart
// sized to its room.
export function startView() {
  const storedSize = storage.get(sizeStorageKey);
  if (storedSize === 'sharp' || storedSize === 'fit') sizes.chosen = storedSize;
  sizeChoice.addEventListener('change', () => sizes.choose(sizeChoice.value));
  // The room for the chart changes with the window, and with the lines of
  // the bar above it; the observer also sizes the chart at first, once the
  // page is laid out anyway.
  new ResizeObserver(fitCanvas).observe(stage);
  document.addEventListener('fullscreenchange', fullscreenChanged);
}
