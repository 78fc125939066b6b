// Figures and palettes: the palette menu, with the program's palettes and
// the choice kept for the next visit, and the Picture and Table buttons,
// which download the program's own chart (SVG, with the canvas as PNG) and
// table (CSV) of the codes being edited.
import { pictureBytes, programPalettes, tableBytes } from './bridge.js';
import { download } from './files.js';
import { showMessage } from './messages.js';
import { showLegendPalette } from './notes.js';
import { session } from './session.js';
import { storage } from './storage.js';
import { canvas, showInPalette } from './view.js';

const paletteStorageKey = 'morvilka.palette';
const paletteChoice = document.getElementById('palette');

// The program's palettes ({ name: RGBA words }) once it runs, and the name
// of the one shown.
export const palettes = { known: null, shown: null };

// The screen in the palette chosen last (or the default), from the start.
export function startPalettes() {
  palettes.known = programPalettes();
  const stored = storage.get(paletteStorageKey);
  palettes.shown = palettes.known.has(stored) ? stored : palettes.known.keys().next().value;
  showInPalette(palettes.known.get(palettes.shown));
}

// The palette menu, which the first chart does not wait for.
export function offerPaletteMenu() {
  for (const name of palettes.known.keys()) paletteChoice.add(new Option(name, name));
  paletteChoice.value = palettes.shown;
  storage.set(paletteStorageKey, palettes.shown);
}

function choosePalette(name) {
  palettes.shown = name;
  paletteChoice.value = name;
  showInPalette(palettes.known.get(name));
  showLegendPalette(palettes.known.get(name));
  storage.set(paletteStorageKey, name);
}

// `name` with its extension (after the last dot of the last part) replaced
// by `extension`, or with `extension` added when it has none.
function withExtension(name, extension) {
  const dot = name.lastIndexOf('.');
  return `${dot > 0 && dot > name.lastIndexOf('/') ? name.slice(0, dot) : name}.${extension}`;
}

// The Picture button: the chart of the codes being edited as the program's
// own SVG (what --render=NAME.svg writes for them), in the chosen palette,
// and the canvas as it shows now as a PNG.
function downloadPicture() {
  const { name } = session.run;
  const svgName = withExtension(name, 'svg');
  const paletteIndex = [...palettes.known.keys()].indexOf(palettes.shown);
  const svg = pictureBytes(name, svgName, paletteIndex);
  if (!svg) {
    showMessage('There is no chart to save yet.');
    return;
  }
  download(svg, svgName);
  const pngName = withExtension(name, 'png');
  canvas.toBlob((png) => download(png, pngName), 'image/png');
  showMessage(`Saved the picture as ${svgName} and the screen as ${pngName}; the browser downloads them.`);
}

// The Table button: what --export=NAME.csv writes for the codes being edited.
function downloadTable() {
  const csvName = withExtension(session.run.name, 'csv');
  const csv = tableBytes();
  if (!csv) {
    showMessage('There is no table to save yet.');
    return;
  }
  download(csv, csvName);
  showMessage(`Saved the table as ${csvName}; the browser downloads it.`);
}

export function listenForFigures() {
  paletteChoice.addEventListener('change', () => choosePalette(paletteChoice.value));
  document.getElementById('picture').addEventListener('click', () => {
    canvas.focus();
    downloadPicture();
  });
  document.getElementById('table').addEventListener('click', () => {
    canvas.focus();
    downloadTable();
  });
}
